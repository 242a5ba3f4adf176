// Reading the records of a store's database file without its lock.
//
// Records are only ever appended, so a reader sees a consistent store by
// taking the file's size once, when it opens it, and reading the whole
// records below that size: records appended later, and a record being
// written at that moment, are left for the next reader. Reading streams the
// file through a fixed buffer: memory does not grow with the store.
//
// A record is handed over as host-order words: word 0 the time stamp, word 1
// the file key, word 2 + 2i sub-value i and word 3 + 2i its running total
// (store_format.h). Failures are reported through the store error display
// before 1 is returned.
#ifndef VLM_DUMP_RECORD_READER_H
#define VLM_DUMP_RECORD_READER_H

#include <cstdint>

// Which records a read keeps. The key and time tests come first; the last
// K of the records that pass them are kept when has_last is set.
struct record_selection {
    bool by_key = false;
    uint32_t key = 0;
    bool has_since = false;
    int64_t since = 0;  // inclusive
    bool has_until = false;
    int64_t until = 0;  // inclusive
    bool has_last = false;
    uint64_t last = 0;
};

// Called with each kept record, oldest first; the words are valid during the
// call only.
typedef void (*record_visitor)(void *context, const int32_t *record);

// Streams the database db_name, whose records hold count sub-values, and
// calls visit for each record that selection keeps. With has_last and a key
// or time test, the last K kept records are held until the end (memory for
// K records at most). 0, or 1 after a reported failure to open or read.
int dump_for_each_record(const char *db_name, int count, const record_selection &selection, record_visitor visit,
                         void *context);

// Reads the whole record at byte offset of the open database fd into words
// (vlm_record_words(count) of them). False when the file ends before it or
// the read fails (errno tells which; 0 for a short file).
bool dump_read_record_at(int fd, uint64_t offset, int count, int32_t *words);

// What a glance at a database file tells.
struct database_summary {
    bool exists = false;
    uint64_t size = 0;     // bytes
    uint64_t records = 0;  // whole records
    int32_t first_time = 0;  // of the first and last whole record, when records > 0
    int32_t last_time = 0;
};

// Fills *out from the file's size and its first and last records. A missing
// file is a summary with exists false, not a failure. 0, or 1 after a
// reported failure.
int dump_summarize_database(const char *db_name, int count, database_summary *out);

// Whether the database's first records (up to a handful) add up as records
// of count sub-values: the first record's totals equal its values, and each
// following total is the sum of each key's latest value. A file written with
// another count fails this at once. Stores the answer in *add_up; 0, or 1
// after a reported failure to read.
int dump_records_add_up(const char *db_name, int count, bool *add_up);

#endif
