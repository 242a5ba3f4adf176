/*
 * Builds and takes apart the names of a store's files, "<root>/<metric>.<user>.<count>" followed
 * by a four-character ending. The C-string builders return malloc'd buffers of exactly the needed
 * size, and most std::string builders start from vlm_store_name_prefix so that prefixes and full
 * names agree. Finding a file's kind and stripping its ending both depend on all endings having
 * one length. Parsing reads the count after the last dot and splits metric from user at the dot
 * before it.
 */
#include "store/store_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/store_format.h"

namespace {

// sizeof counts the terminating NUL, so equal sizes mean equal lengths. One ENDING_LENGTH then
// serves every ending; without that, vlm_store_file_kind_of would compare the wrong tail of a
// name.
static_assert(sizeof VLM_INDEX_ENDING == sizeof VLM_DB_ENDING && sizeof VLM_DB_ENDING == sizeof VLM_LOCK_ENDING,
              "every ending has the same length");
const size_t ENDING_LENGTH = sizeof VLM_DB_ENDING - 1;

}  // namespace

char *vlm_store_file_name(const char *root, const char *metric, const char *user, int count, const char *ending)
{
    char count_text[16];
    // Sixteen bytes hold any int, whose longest form is "-2147483648" (11 characters).
    snprintf(count_text, sizeof count_text, "%d", count);
    // The slash, the two dots, the ending and the terminating NUL.
    const size_t size = strlen(root) + strlen(metric) + strlen(user) + strlen(count_text) + strlen(ending) + 4;
    char *name = static_cast<char *>(malloc(size));
    if (name == nullptr)
        return nullptr;
    char *p = name;
    // The cast gives every element the type const char *. Otherwise count_text decays to char *
    // and the braced list cannot deduce one element type.
    for (const char *part : {root, "/", metric, ".", user, ".", static_cast<const char *>(count_text), ending}) {
        const size_t length = strlen(part);
        memcpy(p, part, length);
        p += length;
    }
    *p = '\0';
    return name;
}

std::string vlm_store_base_name(const char *root, const char *metric, const char *user, int count)
{
    return vlm_store_base_prefix(root, metric, user) + std::to_string(count);
}

std::string vlm_store_base_prefix(const char *root, const char *metric, const char *user)
{
    return std::string(root) + "/" + vlm_store_name_prefix(metric, user);
}

std::string vlm_store_base_in(const std::string &directory, const std::string &name)
{
    // Without this check the root directory would give "//name".
    return (directory == "/" ? std::string() : directory) + "/" + name;
}

std::string vlm_store_name_with_ending(const std::string &base, const char *ending)
{
    return base + ending;
}

std::string vlm_store_sibling_name(const std::string &store_file, const char *ending)
{
    return vlm_store_name_with_ending(vlm_store_base_of(store_file), ending);
}

char *vlm_temporary_name_template(const char *directory, size_t length)
{
    static const char pattern[] = "XXXXXX";
    const size_t prefix_length = sizeof VLM_REPLACEMENT_PREFIX - 1;
    // Only length bytes of directory are used, so it need not end there. For example, "/a/b/c"
    // with length 4 gives "/a/b/.vlm-XXXXXX".
    const size_t dir_length = directory == nullptr ? 0 : length + 1;  // with its slash
    char *name = static_cast<char *>(malloc(dir_length + prefix_length + sizeof pattern));
    if (name == nullptr)
        return nullptr;
    if (directory != nullptr) {
        memcpy(name, directory, length);
        name[length] = '/';
    }
    memcpy(name + dir_length, VLM_REPLACEMENT_PREFIX, prefix_length);
    // sizeof pattern also copies the NUL that ends the name.
    memcpy(name + dir_length + prefix_length, pattern, sizeof pattern);
    return name;
}

bool vlm_store_name_stays_below_root(const char *metric, const char *user)
{
    if (metric[0] == '/')
        return false;
    // The last component always goes on with ".<count><ending>", so only a
    // component closed by a slash can be "..".
    const std::string name = std::string(metric) + "." + user + ".";
    size_t start = 0;
    // The loop runs to i == size so that the last component is checked too. For example, metric
    // "a/../b" with user "u" gives "a/../b.u.", whose second component is "..", so the result is
    // false.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            if (name.compare(start, i - start, "..") == 0)
                return false;
            start = i + 1;
        }
    }
    return true;
}

std::string vlm_store_name_prefix(const char *metric, const char *user)
{
    return std::string(metric) + "." + user + ".";
}

vlm_store_file_kind vlm_store_file_kind_of(const char *name)
{
    const size_t length = strlen(name);
    // A bare ending such as ".vlm" is not a store file.
    if (length <= ENDING_LENGTH)
        return VLM_NOT_A_STORE_FILE;
    const char *ending = name + length - ENDING_LENGTH;
    if (strcmp(ending, VLM_INDEX_ENDING) == 0)
        return VLM_INDEX_FILE;
    if (strcmp(ending, VLM_DB_ENDING) == 0)
        return VLM_DB_FILE;
    if (strcmp(ending, VLM_LOCK_ENDING) == 0)
        return VLM_LOCK_FILE;
    return VLM_NOT_A_STORE_FILE;
}

std::string vlm_store_base_of(const std::string &name)
{
    return name.substr(0, name.size() - ENDING_LENGTH);
}

bool vlm_parse_store_name(const std::string &name, vlm_store_name *out)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string digits = name.substr(dot + 1);
    // This rejects an empty count, "12345" and "007". "cpu.bob.12" passes with digits "12".
    if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    int count = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        count = count * 10 + (c - '0');
    }
    // A count of up to four digits is still rejected above VLM_MAX_SUB_VALUES.
    if (count > static_cast<int>(VLM_MAX_SUB_VALUES))
        return false;

    const std::string stem = name.substr(0, dot);
    const size_t user_dot = stem.rfind('.');
    // out is written only on success. For example, "a.b.c.3" gives metric "a.b", user "c" and
    // count 3, while "cpu.3" gives metric "cpu" and an empty user.
    out->metric = user_dot == std::string::npos ? stem : stem.substr(0, user_dot);
    out->user = user_dot == std::string::npos ? std::string() : stem.substr(user_dot + 1);
    out->count = count;
    return true;
}
