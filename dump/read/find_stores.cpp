/*
 * Finds the store a command line names and explains, when none is chosen, why not.
 * dump_search_store takes one of two routes. A given path is checked against the count in its own
 * name and against whether its files exist. A metric and user are turned into a directory and a
 * name prefix, and that directory's listing is kept to exact "<prefix><count>" names and narrowed
 * by any asked count. The resulting dump_store_search carries an end that picks one message in
 * dump_report_store_search, and dump_select_store runs the two in turn, so a caller can also look
 * at the outcome before anything is reported.
 */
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
    // "/c" gives "/" and "c" rather than an empty directory, while "a/" gives "a" and an empty
    // name.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *dir = ".";
        *name = path;
    } else {
        *dir = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

// The three file names come from base plus each ending. Only the last path component is kept as
// the label, and count is stored as given, not checked against the name.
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

// A store found for a name, with its records as its database's size
// counts them (0 when it cannot be read), for the lists of counts.
dump_store_choice choice_of(const store_entry &s)
{
    struct stat st;
    const std::string db_name = vlm_store_name_with_ending(s.base, VLM_DB_ENDING);
    dump_store_choice choice;
    choice.count = s.count;
    // Records are the database size divided by the count's record size, truncated: 1000 bytes at
    // 96 bytes a record would give 10. A missing or unstattable .vlm gives 0 rather than an error.
    choice.records = stat(db_name.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) / vlm_record_size(s.count) : 0;
    return choice;
}

// Lists the counts a metric and user have, one line each, on the standard
// error stream.
void print_counts(const std::vector<dump_store_choice> &choices)
{
    for (const dump_store_choice &c : choices)
        print_to_stream(
            vlm_message_text(vlm_msg(VLM_TR("Dump", "  -count=%1  (records: %2)\n",
                                            "do not translate -count=; %1 is a number of sub-values"),
                                     {vlm_number_arg(c.count), vlm_number_arg(static_cast<int64_t>(c.records))})),
            stderr);
}

dump_store_search search_by_path(const dump_store_name &name)
{
    dump_store_search search;
    search.path = name.store_path;
    const std::string base = vlm_store_base_of(search.path);
    std::string dir, file;
    split_path(base, &dir, &file);
    // The count comes from the file's base name, so a name such as "m.u.4" gives 4 and a name that
    // ends in no count gives -1.
    const int named_count = count_of_name(file);
    // Without a count from either source the record size is unknown, so the search stops before
    // looking at any file.
    if (named_count < 0 && name.count < 0) {
        search.end = DUMP_STORE_PATH_WITHOUT_COUNT;
        return search;
    }
    // -count= wins when given; only a negative value means absent, so -count=0 counts as given.
    search.count = name.count >= 0 ? name.count : named_count;
    // A name saying 4 with -count=8 is refused rather than read with the wrong record size; a name
    // with no count accepts any -count=.
    if (named_count >= 0 && search.count != named_count) {
        search.end = DUMP_STORE_PATH_OTHER_COUNT;
        return search;
    }
    search.files = files_of_base(base, search.count);
    // Only existence is checked; neither file is opened here, so an unreadable one fails later,
    // when it is read.
    const bool exists = path_exists(search.files.db_name.c_str()) || path_exists(search.files.index_name.c_str());
    search.end = exists ? DUMP_STORE_FOUND : DUMP_STORE_PATH_MISSING;
    return search;
}

// The search's end for a metric and user's stores found: the one store, none
// (with the counts there are) or several to choose from.
void choose(const dump_store_name &name, const std::string &prefix, const std::vector<store_entry> &found,
            dump_store_search *search)
{
    // counts gathers every exact match for the NONE message, while stores keeps only the matches
    // that agree with an asked count.
    std::vector<store_entry> stores;
    std::vector<dump_store_choice> counts;
    for (const store_entry &s : found) {
        if (s.name != prefix + std::to_string(s.count))
            continue;  // another metric or user that shares the prefix
        counts.push_back(choice_of(s));
        if (name.count < 0 || s.count == name.count)
            stores.push_back(s);
    }
    // Without -count= a single store is taken whatever its count; two or more counts make the user
    // choose.
    if (stores.size() == 1) {
        search->end = DUMP_STORE_FOUND;
        search->files = dump_store_files(stores[0]);
    } else if (stores.empty()) {
        search->end = DUMP_STORE_NONE;
        search->choices = counts;
    } else {
        search->end = DUMP_STORE_SEVERAL;
        // Each choice is computed again from stores, so each one gets its own stat of its
        // database.
        for (const store_entry &s : stores)
            search->choices.push_back(choice_of(s));
    }
}

}  // namespace

// A nonzero result from vlm_list_stores is failure, and errno stays as the library left it for
// dump_search_store to inspect.
bool dump_scan_stores(const std::string &dir, const std::string &prefix, std::vector<store_entry> *stores)
{
    return vlm_list_stores(dir, prefix, stores) == 0;
}

dump_status dump_check_store_directories(const dump_store_name &name)
{
    if (name.store_path != nullptr)
        return DUMP_OK;
    const char *root = vlm_store_root();
    const char *user = name.user != nullptr ? name.user : vlm_resolve_user();
    if (root == nullptr || user == nullptr)
        return DUMP_OK;  // reported by the selection, which comes first
    return vlm_check_store_directories(root, name.metric, user) == 0 ? DUMP_OK : DUMP_FAILURE;
}

store_file_names dump_store_files(const store_entry &entry)
{
    return files_of_base(entry.base, entry.count);
}

dump_store_search dump_search_store(const dump_store_name &name)
{
    if (name.store_path != nullptr)
        return search_by_path(name);
    dump_store_search search;
    search.metric = name.metric;
    search.count = name.count;
    // A null root has already been reported by the store library, so the end is REPORTED and no
    // message is added later.
    search.root = vlm_store_root();
    if (search.root == nullptr) {
        search.end = DUMP_STORE_REPORTED;
        return search;
    }
    search.user = name.user != nullptr ? name.user : vlm_resolve_user();
    if (search.user == nullptr) {
        search.end = DUMP_STORE_NO_USER;
        return search;
    }
    // The stores of this metric and user, whatever their count. The metric
    // and the user may hold slashes and dots, as in vlm_add's names.
    const std::string stem = vlm_store_base_prefix(search.root, name.metric, search.user);
    std::string prefix;
    // The stem's last component becomes the name prefix and everything before it the directory to
    // list, so a metric holding slashes moves the listed directory deeper.
    split_path(stem, &search.dir, &prefix);
    std::vector<store_entry> found;
    // A missing directory (ENOENT, or ENOTDIR when a part of it is a file) leaves found empty, so
    // choose ends in NONE with no counts. errno must be read right after the scan, before any
    // other call changes it.
    if (!dump_scan_stores(search.dir, prefix, &found) && errno != ENOENT && errno != ENOTDIR) {
        search.error_number = errno;
        search.end = DUMP_STORE_UNREADABLE_DIRECTORY;
        return search;
    }
    // metric, count, root and user are filled before this, so every end that choose picks finds
    // the texts its message names.
    choose(name, prefix, found, &search);
    return search;
}

dump_status dump_report_store_search(const dump_store_search &search)
{
    switch (search.end) {
    case DUMP_STORE_FOUND:
        return DUMP_OK;
    // Failure without a message: the store library has already printed one.
    case DUMP_STORE_REPORTED:
        return DUMP_FAILURE;
    case DUMP_STORE_NO_USER:
        vlm_report_error(vlm_translated(VLM_TR("Error", "Unable to get User name\n", "")));
        return DUMP_FAILURE;
    case DUMP_STORE_PATH_WITHOUT_COUNT:
        vlm_report_error(vlm_message_text(vlm_msg(VLM_TR("Dump",
                                                         "The name of %1 does not tell its number of sub-values: "
                                                         "give it with -count=N",
                                                         "%1 is a file name; do not translate -count=N"),
                                                  {vlm_bytes_arg(search.path.c_str())})));
        // A usage status, because adding -count=N to the command line resolves it.
        return DUMP_USAGE;
    case DUMP_STORE_PATH_OTHER_COUNT:
        vlm_report_error(vlm_message_text(
            vlm_msg(VLM_TR("Dump", "%1 is not a store of %2 sub-values", "%1 is a file name; %2 a number"),
                    {vlm_bytes_arg(search.path.c_str()), vlm_number_arg(search.count)})));
        return DUMP_FAILURE;
    case DUMP_STORE_PATH_MISSING:
        vlm_report_error(vlm_message_text(
            vlm_msg(VLM_TR("Dump", "No such store: neither %1 nor %2 exists", "%1 and %2 are file names"),
                    {vlm_bytes_arg(search.files.db_name.c_str()), vlm_bytes_arg(search.files.index_name.c_str())})));
        return DUMP_FAILURE;
    case DUMP_STORE_UNREADABLE_DIRECTORY:
        vlm_report_error(vlm_message_text(vlm_msg(
            VLM_TR("Dump", "Unable to read the directory %1: %2", "%1 is a directory name; %2 a system message"),
            {vlm_bytes_arg(search.dir.c_str()), vlm_errno_arg(search.error_number)})));
        return DUMP_FAILURE;
    case DUMP_STORE_NONE:
        vlm_report_error(vlm_message_text(
            search.count < 0
                ? vlm_msg(VLM_TR("Dump", "No store for metric %1 and user %2 in %3",
                                 "%1 is a metric, %2 a user name, %3 a directory"),
                          {vlm_bytes_arg(search.metric), vlm_bytes_arg(search.user), vlm_bytes_arg(search.root)})
                : vlm_msg(VLM_TR("Dump", "No store for metric %1 and user %2 with %3 sub-values in %4",
                                 "%1 is a metric, %2 a user name, %3 a number, %4 a directory"),
                          {vlm_bytes_arg(search.metric), vlm_bytes_arg(search.user), vlm_number_arg(search.count),
                           vlm_bytes_arg(search.root)})));
        print_counts(search.choices);  // the counts there are, if any
        return DUMP_FAILURE;
    case DUMP_STORE_SEVERAL:
        break;
    }
    vlm_report_error(
        vlm_message_text(vlm_msg(VLM_TR("Dump", "Several stores hold metric %1 for user %2; choose one with -count=N:",
                                        "%1 is a metric, %2 a user name; do not translate -count=N"),
                                 {vlm_bytes_arg(search.metric), vlm_bytes_arg(search.user)})));
    print_counts(search.choices);
    // A usage status: running again with one of the listed counts selects a single store.
    return DUMP_USAGE;
}

dump_status dump_select_store(const dump_store_name &name, store_file_names *out)
{
    const dump_store_search search = dump_search_store(name);
    // *out is untouched unless a store was found, so a caller must check the returned status
    // before using it.
    if (search.end == DUMP_STORE_FOUND)
        *out = search.files;
    return dump_report_store_search(search);
}
