// Finding stores: the one a command line names, and every store under a
// directory.
//
// A store is named as vlm_add names it, "<root>/<metric>.<user>.<count>"
// with the endings ".idx", ".vlm" and ".lck"; it exists when its index or its
// database file exists.
#ifndef VLM_DUMP_STORE_SELECTION_H
#define VLM_DUMP_STORE_SELECTION_H

#include <cstdint>
#include <string>
#include <vector>

#include "dump/text/dump_status.h"
#include "store/store_list.h"

// The files of one store.
struct store_file_names {
    std::string db_name;     // ".vlm"
    std::string index_name;  // ".idx"
    std::string lock_name;   // ".lck"
    std::string label;       // "<metric>.<user>.<count>", the base name without its directory
    int count = 0;           // sub-values per record
};

// A store found in a directory (store/store_list.h).
typedef vlm_store_entry store_entry;

// Every store in directory dir whose name begins with prefix (which may be
// empty), as the store lists them (vlm_list_stores: by name, then by count
// as a number; FIFOs and other files that hold no records left out).
// Returns false, with errno set, when the directory cannot be read.
bool dump_scan_stores(const std::string &dir, const std::string &prefix, std::vector<store_entry> *stores);

// A store as a command line names it: by the path of its .vlm or .idx file,
// or by metric and user (null: the store's own user resolution) under
// OBRAN_VLM_ROOT; count -1 when not given. The texts are not owned.
struct dump_store_name {
    const char *store_path = nullptr;
    const char *metric = nullptr;
    const char *user = nullptr;
    int count = -1;
};

// How the search for the store a name names ended.
enum dump_store_search_end {
    DUMP_STORE_FOUND,
    DUMP_STORE_REPORTED,               // no root: the store has said so
    DUMP_STORE_NO_USER,                // no user given, and no login name
    DUMP_STORE_PATH_WITHOUT_COUNT,     // a path whose name tells no count, and no -count=
    DUMP_STORE_PATH_OTHER_COUNT,       // a path whose name tells another count than -count=
    DUMP_STORE_PATH_MISSING,           // a path at which neither file exists
    DUMP_STORE_UNREADABLE_DIRECTORY,   // the directory of the metric's stores cannot be read
    DUMP_STORE_NONE,                   // no store of the metric and user (with that count)
    DUMP_STORE_SEVERAL,                // several counts to choose from
};

// A count there is for a metric and user, and its records.
struct dump_store_choice {
    int count = 0;
    uint64_t records = 0;
};

// What the search found. The texts metric, user and root are the name's or
// the store library's (not owned).
struct dump_store_search {
    dump_store_search_end end = DUMP_STORE_REPORTED;
    store_file_names files;                  // FOUND; PATH_MISSING: the names looked at
    std::string path;                        // a path's cases: the path given
    int count = -1;                          // the count asked for (a path's: the count taken)
    const char *metric = nullptr;
    const char *user = nullptr;
    const char *root = nullptr;
    std::string dir;                         // the directory of the metric's stores
    int error_number = 0;                    // UNREADABLE_DIRECTORY: why
    std::vector<dump_store_choice> choices;  // NONE: the counts there are; SEVERAL: those to choose from
};

// Looks for the store that name names: the given .vlm or .idx path, or the
// metric and user (default: the store's own user resolution) under
// OBRAN_VLM_ROOT, with -count= or the only count found. Prints nothing but
// the store library's own report of a missing root.
dump_store_search dump_search_store(const dump_store_name &name);

// Reports how search ended, when it found no store, on the standard error
// stream (with the counts to choose from, when there are), and returns the
// status: DUMP_OK when it found one, DUMP_USAGE when the command line must
// say more (a count), else DUMP_FAILURE.
dump_status dump_report_store_search(const dump_store_search &search);

// Both: DUMP_OK with *out filled, or the reported failure's status.
dump_status dump_select_store(const dump_store_name &name, store_file_names *out);

// For the commands that write a store (--repair, --set-labels): a store
// named by metric and user whose directories below OBRAN_VLM_ROOT pass
// through a symbolic link is refused (store/directory_links.h), DUMP_FAILURE
// after the store's report. A store named by its path is the caller's own
// choice and is not looked at.
dump_status dump_check_store_directories(const dump_store_name &name);

// The store files of an entry found by dump_scan_stores.
store_file_names dump_store_files(const store_entry &entry);

#endif
