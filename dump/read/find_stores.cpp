#include "dump/read/find_stores.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "common/util/file_status.h"
#include "dump/text/dump_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/directory_links.h"
#include "store/store_format.h"
#include "store/store_names.h"
#include "store/store_paths.h"

namespace {

// The count of a store name, or -1 when the name does not end in one.
int count_of_name(const std::string &name)
{
    vlm_store_name parsed;
    return vlm_parse_store_name(name, &parsed) ? parsed.count : -1;
}

// Splits a path at its last slash: "a/b/c" -> "a/b" and "c"; "c" -> "." and "c".
void split_path(const std::string &path, std::string *dir, std::string *name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *dir = ".";
        *name = path;
    } else {
        *dir = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

store_file_names files_of_base(const std::string &base, int count)
{
    store_file_names files;
    files.db_name = vlm_store_name_with_ending(base, VLM_DB_ENDING);
    files.index_name = vlm_store_name_with_ending(base, VLM_INDEX_ENDING);
    files.lock_name = vlm_store_name_with_ending(base, VLM_LOCK_ENDING);
    std::string dir;
    split_path(base, &dir, &files.label);
    files.count = count;
    return files;
}

// Lists the counts a metric and user have, one line each, on the standard
// error stream.
void print_counts(const std::vector<store_entry> &stores)
{
    for (const store_entry &s : stores) {
        struct stat st;
        const std::string db_name = vlm_store_name_with_ending(s.base, VLM_DB_ENDING);
        const unsigned long long records =
            stat(db_name.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) / vlm_record_size(s.count) : 0;
        print_to_stream(
            vlm_message_text(vlm_msg(VLM_TR("Dump", "  -count=%1  (records: %2)\n",
                                            "do not translate -count=; %1 is a number of sub-values"),
                                     {vlm_number_arg(s.count), vlm_number_arg(static_cast<int64_t>(records))})),
            stderr);
    }
}

dump_status select_by_path(const dump_store_name &options, store_file_names *out)
{
    const std::string path = options.store_path;
    const std::string base = vlm_store_base_of(path);
    std::string dir, name;
    split_path(base, &dir, &name);
    const int named_count = count_of_name(name);
    if (named_count < 0 && options.count < 0) {
        vlm_report_error(vlm_message_text(vlm_msg(VLM_TR("Dump",
                                                         "The name of %1 does not tell its number of sub-values: "
                                                         "give it with -count=N",
                                                         "%1 is a file name; do not translate -count=N"),
                                                  {vlm_bytes_arg(path.c_str())})));
        return DUMP_USAGE;
    }
    const int count = options.count >= 0 ? options.count : named_count;
    if (named_count >= 0 && count != named_count) {
        vlm_report_error(vlm_message_text(
            vlm_msg(VLM_TR("Dump", "%1 is not a store of %2 sub-values", "%1 is a file name; %2 a number"),
                    {vlm_bytes_arg(path.c_str()), vlm_number_arg(count)})));
        return DUMP_FAILURE;
    }
    *out = files_of_base(base, count);
    if (!path_exists(out->db_name.c_str()) && !path_exists(out->index_name.c_str())) {
        vlm_report_error(vlm_message_text(
            vlm_msg(VLM_TR("Dump", "No such store: neither %1 nor %2 exists", "%1 and %2 are file names"),
                    {vlm_bytes_arg(out->db_name.c_str()), vlm_bytes_arg(out->index_name.c_str())})));
        return DUMP_FAILURE;
    }
    return DUMP_OK;
}

}  // namespace

bool dump_scan_stores(const std::string &dir, const std::string &prefix, std::vector<store_entry> *stores)
{
    return vlm_list_stores(dir, prefix, stores) == 0;
}

dump_status dump_check_store_directories(const dump_store_name &options)
{
    if (options.store_path != nullptr)
        return DUMP_OK;
    const char *root = vlm_store_root();
    const char *user = options.user != nullptr ? options.user : vlm_resolve_user();
    if (root == nullptr || user == nullptr)
        return DUMP_OK;  // reported by the selection, which comes first
    return vlm_check_store_directories(root, options.metric, user) == 0 ? DUMP_OK : DUMP_FAILURE;
}

store_file_names dump_store_files(const store_entry &entry)
{
    return files_of_base(entry.base, entry.count);
}

dump_status dump_select_store(const dump_store_name &options, store_file_names *out)
{
    if (options.store_path != nullptr)
        return select_by_path(options, out);

    const char *root = vlm_store_root();
    if (root == nullptr)
        return DUMP_FAILURE;
    const char *user = options.user != nullptr ? options.user : vlm_resolve_user();
    if (user == nullptr) {
        vlm_report_error(vlm_translated(VLM_TR("Error", "Unable to get User name\n", "")));
        return DUMP_FAILURE;
    }

    // The stores of this metric and user, whatever their count. The metric
    // and the user may hold slashes and dots, as in vlm_add's names.
    const std::string stem = vlm_store_base_prefix(root, options.metric, user);
    std::string dir, prefix;
    split_path(stem, &dir, &prefix);
    std::vector<store_entry> found;
    if (!dump_scan_stores(dir, prefix, &found) && errno != ENOENT && errno != ENOTDIR) {
        vlm_report_error(vlm_message_text(vlm_msg(
            VLM_TR("Dump", "Unable to read the directory %1: %2", "%1 is a directory name; %2 a system message"),
            {vlm_bytes_arg(dir.c_str()), vlm_errno_arg(errno)})));
        return DUMP_FAILURE;
    }
    std::vector<store_entry> counts, stores;
    for (const store_entry &s : found) {
        if (s.name != prefix + std::to_string(s.count))
            continue;  // another metric or user that shares the prefix
        counts.push_back(s);
        if (options.count < 0 || s.count == options.count)
            stores.push_back(s);
    }

    if (stores.size() == 1) {
        *out = dump_store_files(stores[0]);
        return DUMP_OK;
    }
    if (stores.empty()) {
        vlm_report_error(vlm_message_text(
            options.count < 0 ? vlm_msg(VLM_TR("Dump", "No store for metric %1 and user %2 in %3",
                                               "%1 is a metric, %2 a user name, %3 a directory"),
                                        {vlm_bytes_arg(options.metric), vlm_bytes_arg(user), vlm_bytes_arg(root)})
                              : vlm_msg(VLM_TR("Dump", "No store for metric %1 and user %2 with %3 sub-values in %4",
                                               "%1 is a metric, %2 a user name, %3 a number, %4 a directory"),
                                        {vlm_bytes_arg(options.metric), vlm_bytes_arg(user),
                                         vlm_number_arg(options.count), vlm_bytes_arg(root)})));
        print_counts(counts);  // the counts there are, if any
        return DUMP_FAILURE;
    }
    vlm_report_error(
        vlm_message_text(vlm_msg(VLM_TR("Dump", "Several stores hold metric %1 for user %2; choose one with -count=N:",
                                        "%1 is a metric, %2 a user name; do not translate -count=N"),
                                 {vlm_bytes_arg(options.metric), vlm_bytes_arg(user)})));
    print_counts(stores);
    return DUMP_USAGE;
}
