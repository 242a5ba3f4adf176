// Verification and repair of a store's files.
//
// The checker reads the database file as a stream through record_reader.h
// and replays its totals with totals_replay.h (memory grows with the number
// of keys, not of records) and reports each violation through a sink:
//   - the database or index file is not a whole number of records / entries;
//   - an index entry points past the end, or between records, or at a record
//     of another key, or at a record that is not the key's latest;
//   - a key of the database has no entry, or more than one;
//   - a record's running total differs from a replay of the records before
//     it (each key's latest value summed, wrapping at 32 bits).
// Neither checking nor describing takes the store's lock.
#ifndef VLM_STORE_CHECK_H
#define VLM_STORE_CHECK_H

#include "report/message_text.h"
#include <cstdint>

enum vlm_violation_kind {
    VLM_VIOLATION_PARTIAL_RECORD,   // position: where the partial record starts
    VLM_VIOLATION_PARTIAL_ENTRY,    // position: where the partial entry starts
    VLM_VIOLATION_ENTRY_PAST_END,   // position: entry offset; offset: the entry's record offset
    VLM_VIOLATION_ENTRY_MISALIGNED, // as above, offset not at a record boundary
    VLM_VIOLATION_ENTRY_WRONG_KEY,  // as above; found: the key the record carries
    VLM_VIOLATION_ENTRY_NOT_LATEST, // as above; expected: the key's latest record offset
    VLM_VIOLATION_KEY_WITHOUT_ENTRY,  // position: offset of the key's latest record
    VLM_VIOLATION_DUPLICATE_ENTRY,  // position: offset of the second entry
    VLM_VIOLATION_TOTAL_MISMATCH,   // position: record offset; value_index, found, expected
};

struct vlm_violation {
    vlm_violation_kind kind;
    uint64_t position;   // byte offset in the file concerned (see the kinds)
    uint32_t key;        // the file key concerned
    uint64_t offset;     // record offset held by an entry
    int value_index;     // sub-value position for a total mismatch
    int64_t found;
    int64_t expected;
};

// Called once per violation, in the order found; context is passed through.
typedef void (*vlm_violation_sink)(void *context, const vlm_violation *violation);

// Verifies the store made of db_name and index_name, whose records hold count
// sub-values. Returns the number of violations (0: sound), or -1 after a
// reported failure to open or read a file that exists. A missing file
// counts as an empty one: without an index every key of the records lacks
// its entry, without a database every entry points past the end, and with
// neither the store is a sound empty one.
long vlm_check_store(const char *db_name, const char *index_name, int count, vlm_violation_sink sink,
                     void *context);

// One line describing a violation (no line break), to be translated when
// printed.
vlm_message vlm_describe_violation(const vlm_violation &violation);

// Repairs, for a caller that holds the store's lock. Each returns 0 on
// success and 1 after a reported failure.
//
// Cuts a partial record off the end of the database file; stores the number
// of bytes removed through cut (0 when the file was whole).
int vlm_cut_partial_record(const char *db_name, int count, uint64_t *cut);
// Rewrites the index file from the database file: one entry per key, in the
// order in which keys first appear, each pointing at the key's latest record.
// Stores the number of entries written through entries.
int vlm_rebuild_index(const char *db_name, const char *index_name, int count, uint64_t *entries);

#endif
