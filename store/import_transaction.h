// The import's transaction: a new store made whole from records read
// elsewhere (vlm_dump --import), beside the add's transaction
// (transaction.cpp), with which it shares the lock file (store_lock.h) and
// the resolution of the user part of the store's names (transaction.h).
//
// In two steps, so that the caller can speak between them:
// - vlm_import_prepare, before the lock: the store's names under the root,
//   and a look at whether any of its files exists already;
// - vlm_import_publish, under the lock, taken without waiting: the look
//   again, the files written under temporary names and published
//   (import_files.h), the lock let go. SIGINT, SIGTERM, SIGHUP and SIGQUIT
//   are caught from before the lock until it is let go; the lock holds them
//   back, and the writing looks for them between records: a stop before the
//   store is published removes the import's own temporaries, nothing more.
//
// Both return 0 or 1. What the store says everywhere (the root, the user
// name, the directories, the lock's notices, a failed unlock) they report
// here, noting its kind (store_outcome.h); another run's lock is noted as
// busy. Why the import was refused or ended without a store (a store that
// exists, the lock held, the writing stopped or failed) they tell the caller
// in vlm_import_outcome, for the message that names the caller's input:
// those they do not report.
#ifndef VLM_STORE_IMPORT_TRANSACTION_H
#define VLM_STORE_IMPORT_TRANSACTION_H

#include <string>

#include "store/import_files.h"

// The store an import makes: its name and its files' names.
struct vlm_import_target {
    std::string store_name;  // "<metric>.<user>.<count>", as messages name the store
    std::string index_name, db_name, names_name, labels_name, lock_name;
};

// The names of target's files for import_files.h; they point into target.
vlm_new_store_names vlm_import_file_names(const vlm_import_target &target);

// How an import's transaction ended.
enum vlm_import_end {
    VLM_IMPORT_PUBLISHED,      // the store's files are published (status 1 only when the unlock failed)
    VLM_IMPORT_NOT_STARTED,    // a failure reported here (root, user, directories, the lock, memory)
    VLM_IMPORT_OUTSIDE_ROOT,   // the store's name would lead out of the root
    VLM_IMPORT_EXISTS,         // a file of the store exists already
    VLM_IMPORT_BUSY,           // another run holds the store's lock, or may: nothing is reported
    VLM_IMPORT_NOT_WRITTEN,    // the writing ended before the store was published
};

struct vlm_import_outcome {
    vlm_import_end end = VLM_IMPORT_NOT_STARTED;
    const char *user = nullptr;      // the user part of the store's names, once resolved
    const char *existing = nullptr;  // VLM_IMPORT_EXISTS: the first of the target's files that exists
    vlm_new_store_outcome made;      // VLM_IMPORT_NOT_WRITTEN and VLM_IMPORT_PUBLISHED: how the writing ended
};

// Sets user (not null) as the user part of store names (vlm_set_user), then
// fills *target with the names of the store of metric, the user and count
// values under the store's root, and looks whether one of its files exists
// (lstat: a dangling link counts). 0 when none does; 1 otherwise, with
// out->end saying why.
int vlm_import_prepare(const char *metric, const char *user, int count, vlm_import_target *target,
                       vlm_import_outcome *out);

// What an import writes: records held whole, or a source read one at a time.
struct vlm_import_content {
    const vlm_import_records *records = nullptr;  // one of the two, the other null
    const vlm_import_source *source = nullptr;
    std::string labels;  // the labels file's bytes; empty: no labels file
    // Not null: called under the lock, after the look, before anything is
    // written (the source read again from its start); false: the source
    // cannot give its records, and the import ends with
    // VLM_IMPORT_NOT_WRITTEN and VLM_IMPORT_UNREAD, nothing written.
    bool (*begin)(void *context) = nullptr;
    void *begin_context = nullptr;
};

// With target from vlm_import_prepare: takes the store's lock without
// waiting (a provably stale one is taken over, with its notice), looks again
// whether a file of the store exists, writes content's store
// (vlm_write_new_store or vlm_write_new_store_from) and publishes it, then
// lets the lock go. 0 when the store is published and the lock let go;
// otherwise 1, with out->end saying why (out->made: how the writing ended).
int vlm_import_publish(const vlm_import_target &target, const vlm_import_content &content,
                       vlm_import_outcome *out);

#endif
