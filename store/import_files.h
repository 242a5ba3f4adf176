// The files of a new store made from records read elsewhere (vlm_dump
// --import), written exactly as the store's writer would have written them
// had each record been added in turn to a new store: the same database words
// with the replayed running totals (totals_replay.h), the same index (keys
// in the order they entered, each pointing at its latest record) and the
// same names catalogue lines (a line for each name of a key, written at the
// first record that gives that name, as vlm_add writes the line of a name
// new to its key); and their writing beside the store's names and
// publishing under the store's lock.
#ifndef VLM_STORE_IMPORT_FILES_H
#define VLM_STORE_IMPORT_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The records to import, oldest first; the arrays are the caller's.
struct vlm_import_records {
    int count = 0;                   // values per record
    size_t record_count = 0;
    const int32_t *times = nullptr;  // per record
    const uint32_t *keys = nullptr;  // per record
    const int32_t *values = nullptr; // count per record
    const int32_t *totals = nullptr; // count per record, as given (the replay's are stored)
    const std::unordered_map<uint32_t, std::string> *names = nullptr;  // key -> name; null: none
    // Per record: the names of its key that it gives (an entry may be null:
    // none), as vlm_import_record::names; null: none, names is used instead.
    const std::vector<std::string> *const *record_names = nullptr;
};

// One record handed to the writer; values and totals are count each, the
// source's.
struct vlm_import_record {
    int32_t time = 0;
    uint32_t key = 0;
    const int32_t *values = nullptr;
    const int32_t *totals = nullptr;  // as given (the replay's are stored)
    // The names of key that the record gives, in catalogue order (null:
    // none; then the source's names map, if any, names a new key). Each name
    // not yet catalogued for key gets its line now: the first name of a key
    // whatever it is, a later one when it is keyed to key (as catalogue
    // readers take a later line). Key 0 is never named.
    const std::vector<std::string> *names = nullptr;
};

// Records given one at a time, oldest first, so that they need not all be
// in memory at once.
struct vlm_import_source {
    int count = 0;  // values per record
    const std::unordered_map<uint32_t, std::string> *names = nullptr;  // key -> name; null: none
    // Gives the next record into *record: 1, or 0 after the last, or -1
    // when it cannot (the source says why, to its caller).
    int (*next)(void *context, vlm_import_record *record) = nullptr;
    void *context = nullptr;
};

// Bytes the database's stream holds before it writes them: a failed write
// is found up to this many bytes after the record that reached the stream.
inline constexpr size_t VLM_IMPORT_STREAM_BUFFER_SIZE = 1 << 16;

// What writing the database gives besides the file itself.
struct vlm_import_files {
    std::string index;         // the index's bytes
    std::string names;         // the catalogue's bytes (empty: no catalogue)
    size_t written = 0;        // records handed to the database's stream
    int error_number = 0;      // after VLM_IMPORT_FAILED: the system's error, or 0 for a full store
};

enum vlm_import_write {
    VLM_IMPORT_WRITTEN,  // every record is in the database, the index and names are complete
    VLM_IMPORT_FAILED,   // a write failed, or a record would start beyond 4 GiB
    VLM_IMPORT_STOPPED,  // stop() asked to stop (checked every few thousand records)
    VLM_IMPORT_UNREAD,   // the source could not give a record
};

// Writes the database of records onto db_fd (an empty file open for writing,
// owned by the caller, flushed but not synced) and fills out->index and
// out->names. stop, called between records, ends the writing early when it
// returns true. After a failure out->written counts the records whose bytes
// reached the file whole: the first one missing is the one that failed.
// Reports nothing.
vlm_import_write vlm_write_import_files(const vlm_import_records &records, int db_fd, bool (*stop)(),
                                        vlm_import_files *out);

// As vlm_write_import_files, with the records taken from source one at a
// time: VLM_IMPORT_UNREAD when it cannot give one (out->written then counts
// the records before it).
vlm_import_write vlm_write_import_source(const vlm_import_source &source, int db_fd, bool (*stop)(),
                                         vlm_import_files *out);

// The names of a new store's files.
struct vlm_new_store_names {
    const char *index;
    const char *db;
    const char *names;   // the names catalogue
    const char *labels;  // the value labels file
};

// The first of the store's files (index, database, catalogue, labels, in
// that order) that exists (lstat: a dangling link counts), or null.
const char *vlm_first_existing_store_file(const vlm_new_store_names &names);

// How writing a new store ended.
struct vlm_new_store_outcome {
    vlm_import_write written = VLM_IMPORT_FAILED;
    size_t records_written = 0;      // as vlm_import_files::written (VLM_IMPORT_UNREAD: records read before)
    const char *failed_file = nullptr;  // VLM_IMPORT_FAILED: the name (one of names') that could not be written
    int error_number = 0;            // ... and the system's error; 0 with names.db: the database would pass 4 GiB
};

// With the store's lock held by the caller: removes the temporaries of ended
// runs beside the database (store_leftovers.h), writes the database of
// records (vlm_write_import_files), then the index, the catalogue and the
// labels (labels: the labels file's bytes), each file only when it has
// bytes, under temporary names beside their targets, each synced; then,
// unless stop() asks to stop, renames them to their names: labels and
// catalogue first, then the database, and the index last, since an index is
// what tells an add that the store exists. After a failure or a stop every
// file made, renamed or not, is removed again. Reports nothing: *out says
// what happened.
void vlm_write_new_store(const vlm_new_store_names &names, const vlm_import_records &records,
                         const std::string &labels, bool (*stop)(), vlm_new_store_outcome *out);

// As vlm_write_new_store, with the records taken from source one at a time
// (vlm_write_import_source): the same files, byte for byte, and a source
// that cannot give a record ends the writing as a stop does, with
// VLM_IMPORT_UNREAD.
void vlm_write_new_store_from(const vlm_new_store_names &names, const vlm_import_source &source,
                              const std::string &labels, bool (*stop)(), vlm_new_store_outcome *out);

#endif
