// The files of a store made by vlm_dump --import, written from CSV records
// (csv_records.h) exactly as the store's writer would have written them had
// each record been added in turn to a new store: the same database words
// with the replayed running totals, the same index (keys in the order they
// entered, each pointing at its latest record) and the same names catalogue
// lines (one for each named key, as it enters).
#ifndef VLM_DUMP_IMPORT_FILES_H
#define VLM_DUMP_IMPORT_FILES_H

#include <cstddef>
#include <string>

#include "dump/csv_records.h"

// What writing the database gives besides the file itself.
struct dump_import_files {
    std::string index;         // the index's bytes
    std::string names;         // the catalogue's bytes (empty: no catalogue)
    size_t written = 0;        // records handed to the database's stream
    int error_number = 0;      // after DUMP_IMPORT_WRITE_FAILED: the system's error, or 0 for a full store
};

enum dump_import_write {
    DUMP_IMPORT_WRITTEN,  // every record is in the database, the index and names are complete
    DUMP_IMPORT_FAILED,   // a write failed, or a record would start beyond 4 GiB
    DUMP_IMPORT_STOPPED,  // stop() asked to stop (checked every few thousand records)
};

// Writes the database of records onto db_fd (an empty file open for writing,
// owned by the caller, flushed but not synced) and fills out->index and
// out->names. stop, called between records, ends the writing early when it
// returns true. After a failure out->written counts the records whose bytes
// reached the file whole: the first one missing is the one that failed.
// Reports nothing.
dump_import_write dump_write_import_files(const dump_csv_records &records, int db_fd, bool (*stop)(),
                                          dump_import_files *out);

#endif
