// Reading the records of a store's database file.
//
// One reader serves every caller: the checker and the index rebuild, which
// read under the store's lock or not at all concurrently with a writer, and
// vlm_dump, which reads without the lock. Records are only ever appended,
// so a reader without the lock sees a consistent store by taking the file's
// size once, when it opens it, and reading the whole records below that
// size: records appended later, and a record being written at that moment,
// are left for the next reader. Reading streams the file through a fixed
// block: memory does not grow with the store.
//
// A record is handed over as vlm_record_words(count) host-order words, read
// through the accessors of store_format.h (vlm_record_time, vlm_record_key,
// vlm_record_value, vlm_record_total); the words are valid during the call
// only. The block readers hand over several records in a row at once, one
// after the other in one array, so that a caller can look ahead: fetch what
// the next records need while it handles the one before.
#ifndef VLM_STORE_RECORD_READER_H
#define VLM_STORE_RECORD_READER_H

#include <cstdint>
#include <cstdio>

// Called with each record read and its byte offset in the file.
typedef void (*vlm_placed_record_visitor)(void *context, uint64_t offset, const int32_t *record);

// Reads the whole records of stream, which stands at byte offset, a record
// boundary, up to byte end or the end of the file, whichever comes first,
// and calls visit for each. A partial record at the end is left out. False
// after a read error (errno set by the stream); nothing is reported. The
// stream stays open and owned by the caller.
bool vlm_read_records(FILE *stream, int count, uint64_t offset, uint64_t end, vlm_placed_record_visitor visit,
                      void *context);

// Called with n records in a row (n * vlm_record_words(count) words), the
// first at byte offset in the file; n is at least 1.
typedef void (*vlm_placed_block_visitor)(void *context, uint64_t offset, const int32_t *records, size_t n);

// As vlm_read_records, handing the records over a block at a time: every
// record read is in exactly one block, in file order.
bool vlm_read_record_blocks(FILE *stream, int count, uint64_t offset, uint64_t end, vlm_placed_block_visitor visit,
                            void *context);

// A database file open for reading without the lock.
struct vlm_record_file {
    FILE *stream = nullptr;  // owned; closed by vlm_close_records
    const char *name = nullptr;  // not owned; names the file in reports
    int count = 0;           // sub-values per record
    uint64_t size = 0;       // bytes, taken when the file was opened
    uint64_t records = 0;    // whole records below size
};

// Opens db_name, whose records hold count sub-values, and takes its size.
// 0 with *file filled; 1 after a reported failure. A missing file with
// missing_ok is a failure left unreported, with errno ENOENT. db_name must
// outlive the open file.
int vlm_open_records(const char *db_name, int count, bool missing_ok, vlm_record_file *file);

// Closes an open file (a closed one is left as it is).
void vlm_close_records(vlm_record_file *file);

// Reads the whole record at byte offset into words. False when the file
// ends before it or the read fails (errno tells which; 0 for a short file);
// nothing is reported.
bool vlm_read_record_at(vlm_record_file *file, uint64_t offset, int32_t *words);

// Which records a read keeps. The key and time tests come first; the last
// K of the records that pass them are kept when has_last is set.
struct vlm_record_selection {
    bool by_key = false;
    uint32_t key = 0;
    bool has_since = false;
    int64_t since = 0;  // inclusive
    bool has_until = false;
    int64_t until = 0;  // inclusive
    bool has_last = false;
    uint64_t last = 0;
};

// Called with each kept record, oldest first.
typedef void (*vlm_record_visitor)(void *context, const int32_t *record);

// Reads the database db_name, whose records hold count sub-values, and calls
// visit for each record that selection keeps. With has_last and a key or
// time test, the last K kept records are held until the end (memory for K
// records at most). 0, or 1 after a reported failure to open or read.
int vlm_for_each_record(const char *db_name, int count, const vlm_record_selection &selection,
                        vlm_record_visitor visit, void *context);

// Called with n kept records in a row, oldest first (n * vlm_record_words(count)
// words); n is at least 1.
typedef void (*vlm_record_block_visitor)(void *context, const int32_t *records, size_t n);

// As vlm_for_each_record, handing the kept records over in blocks: the same
// records in the same order, each in exactly one block. 0, or 1 after a
// reported failure.
int vlm_for_each_record_block(const char *db_name, int count, const vlm_record_selection &selection,
                              vlm_record_block_visitor visit, void *context);

// What a glance at a database file tells.
struct vlm_database_summary {
    bool exists = false;
    uint64_t size = 0;       // bytes
    uint64_t records = 0;    // whole records
    int32_t first_time = 0;  // of the first and last whole record, when records > 0
    int32_t last_time = 0;
};

// Fills *out from the file's size and its first and last records. A missing
// file is a summary with exists false, not a failure. 0, or 1 after a
// reported failure.
int vlm_summarize_database(const char *db_name, int count, vlm_database_summary *out);

#endif
