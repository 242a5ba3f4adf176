/*
 * Reads the entries of a directory once, keeping only index and database files whose names begin
 * with prefix, whose directory type may hold records and whose base parses as a store name. Both
 * files of one store fold into a single entry keyed by name, marking which files were seen. The
 * entries are then copied out and sorted by stem and numeric count.
 */
#include "store/store_list.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <map>

#include "store/store_names.h"

namespace {

// Whether a directory entry of type type may be a store file: a regular
// file, a link (opened later with its own checks) or an unknown type.
bool may_hold_records(unsigned char type)
{
    // DT_UNKNOWN comes from file systems that do not fill in d_type.
    return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
}

// The name without its count: "m.u.10" -> "m.u".
std::string stem_of(const std::string &name)
{
    // A name without a dot gives npos, so the whole name is kept.
    return name.substr(0, name.rfind('.'));
}

}  // namespace

int vlm_list_stores(const std::string &dir, const std::string &prefix, std::vector<vlm_store_entry> *stores)
{
    stores->clear();
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return 1;
    std::map<std::string, vlm_store_entry> found;
    // readdir returns null both at the end and on failure; only a changed errno tells them apart.
    errno = 0;
    while (const struct dirent *e = readdir(d)) {
        const std::string file = e->d_name;
        const vlm_store_file_kind kind = vlm_store_file_kind_of(e->d_name);
        const bool is_db = kind == VLM_DB_FILE;
        if ((!is_db && kind != VLM_INDEX_FILE) || file.compare(0, prefix.size(), prefix) != 0 ||
            !may_hold_records(e->d_type))
            continue;
        const std::string name = vlm_store_base_of(file);
        vlm_store_name parsed;
        if (!vlm_parse_store_name(name, &parsed))
            continue;
        // The first file of a store creates its entry; the second only sets its flag.
        vlm_store_entry &s = found[name];
        s.base = vlm_store_base_in(dir, name);
        s.name = name;
        s.count = parsed.count;
        (is_db ? s.has_db : s.has_index) = true;
    }
    const int read_errno = errno;
    closedir(d);
    if (read_errno != 0) {
        errno = read_errno;
        return 1;
    }
    for (auto &kv : found)
        stores->push_back(kv.second);
    // The map alone orders by text, putting ".10" before ".9".
    std::sort(stores->begin(), stores->end(), [](const vlm_store_entry &a, const vlm_store_entry &b) {
        const std::string stem_a = stem_of(a.name);
        const std::string stem_b = stem_of(b.name);
        return stem_a != stem_b ? stem_a < stem_b : a.count < b.count;
    });
    return 0;
}
