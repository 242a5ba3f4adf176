// vlm_key_census: how many of a list of file names share a file key.
//
//   find /usr/include -type f -printf '%P\n' | vlm_key_census [EXAMPLES]
//
// Reads names one per line from the standard input (empty lines skipped,
// a name given twice counted once), keys each as vlm_add keys a file name
// (store/file_key.cpp) and prints the number of names, of distinct keys, of
// names that share their key with another name, the largest group of names
// of one key, and up to EXAMPLES groups (default 5), largest first, then in
// the order of their first name. Names too long to be keyed are counted
// apart. Status 0, or 1 when the input cannot be read.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/vlm_store.h"

namespace {

// Names of this many bytes or more cannot be keyed (see vlm_file_key).
const size_t keyable_length_limit = 32764;

struct key_group {
    uint32_t key;
    std::vector<std::string> names;  // in input order
};

}  // namespace

int main(int argc, char **argv)
{
    unsigned long examples = 5;
    if (argc > 2 || (argc == 2 && (argv[1][0] < '0' || argv[1][0] > '9'))) {
        fprintf(stderr, "Usage: vlm_key_census [EXAMPLES] < names\n");
        return 1;
    }
    if (argc == 2)
        examples = strtoul(argv[1], nullptr, 10);

    std::unordered_set<std::string> seen;
    std::unordered_map<uint32_t, size_t> group_of;  // key -> index in groups
    std::vector<key_group> groups;
    size_t names = 0, too_long = 0;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, stdin)) >= 0) {
        if (length > 0 && line[length - 1] == '\n')
            line[--length] = '\0';
        if (length == 0 || memchr(line, '\0', static_cast<size_t>(length)) != nullptr)
            continue;
        if (!seen.insert(std::string(line, static_cast<size_t>(length))).second)
            continue;
        ++names;
        if (static_cast<size_t>(length) >= keyable_length_limit) {
            ++too_long;
            continue;
        }
        uint32_t key = 0;
        if (vlm_file_key(line, &key) != 0) {
            free(line);
            return 1;
        }
        const auto found = group_of.find(key);
        if (found == group_of.end()) {
            group_of.emplace(key, groups.size());
            groups.push_back({key, {line}});
        } else {
            groups[found->second].names.push_back(line);
        }
    }
    const bool read_failed = ferror(stdin) != 0;
    free(line);
    if (read_failed) {
        fprintf(stderr, "vlm_key_census: cannot read the standard input: %s\n", strerror(errno));
        return 1;
    }

    std::vector<const key_group *> shared;
    size_t sharing = 0;
    for (const key_group &group : groups) {
        if (group.names.size() > 1) {
            shared.push_back(&group);
            sharing += group.names.size();
        }
    }
    // Largest first; groups of one size stay in the order of their first name.
    std::stable_sort(shared.begin(), shared.end(),
                     [](const key_group *a, const key_group *b) { return a->names.size() > b->names.size(); });

    printf("names: %zu\n", names);
    if (too_long > 0)
        printf("names too long to be keyed: %zu\n", too_long);
    printf("distinct keys: %zu\n", groups.size());
    printf("names sharing a key with another: %zu\n", sharing);
    printf("keys of two names or more: %zu\n", shared.size());
    if (shared.empty())
        printf("largest group: 1 name a key\n");
    else
        printf("largest group: %zu names (key 0x%08x)\n", shared[0]->names.size(), shared[0]->key);
    for (size_t i = 0; i < shared.size() && i < examples; ++i) {
        printf("  0x%08x", shared[i]->key);
        for (size_t n = 0; n < shared[i]->names.size(); ++n)
            printf("%s%s", n == 0 ? "  " : " | ", shared[i]->names[n].c_str());
        printf("\n");
    }
    return 0;
}
