// Replaying the running totals of a database file's records.
//
// Every record carries, for each sub-value, the sum over all file keys of
// each key's latest value, wrapping at 32 bits. A replay takes the records
// oldest first, keeps each key's latest values and their sums, and says for
// each record whether its totals are the ones a replay gives. Memory grows
// with the number of keys, not of records; every allocation is checked.
#ifndef VLM_STORE_TOTALS_REPLAY_H
#define VLM_STORE_TOTALS_REPLAY_H

#include <cstddef>
#include <cstdint>

#include "store/key_map.h"

struct vlm_totals_replay {
    int count = 0;                 // sub-values per record
    vlm_key_map rank;            // key -> rank of its first record
    uint32_t *keys = nullptr;      // keys by rank: the order of first records
    size_t key_count = 0;
    size_t keys_capacity = 0;
    int32_t *latest = nullptr;     // count values per key, by rank
    size_t latest_capacity = 0;    // in values
    uint32_t *sums = nullptr;      // count sums
};

// What one record did to the replay.
struct vlm_replay_step {
    uint32_t rank;     // the record's key's rank
    bool new_key;      // the key's first record
    int mismatch;      // first sub-value whose total differs from the replay, or -1
    int32_t found;     // with a mismatch: the record's total ...
    int32_t expected;  // ... and the replay's
};

// Starts an empty replay of records of count sub-values. 0, or 1 when out
// of memory (nothing reported; vlm_replay_free is still due).
int vlm_replay_start(vlm_totals_replay *replay, int count);

// Takes record (vlm_record_words(count) host-order words) into the replay and
// describes it in *step. Every sum moves on, whether or not a total differs.
// 0, or 1 when a new key cannot be held for want of memory (the record is
// not taken; nothing reported).
int vlm_replay_record(vlm_totals_replay *replay, const int32_t *record, vlm_replay_step *step);

// The rank of key in *rank; false when no record of the replay carries it.
bool vlm_replay_find(const vlm_totals_replay &replay, uint32_t key, uint32_t *rank);

// Replays record_count records of count sub-values given field by field
// (keys: one per record; values and totals: count per record) and finds the
// records whose totals differ from the replay's: the first one in *first
// (record_count when none), their number in *differing. 0, or 1 when out of
// memory (nothing reported; *first and *differing then say nothing).
int vlm_find_wrong_totals(int count, size_t record_count, const uint32_t *keys, const int32_t *values,
                          const int32_t *totals, size_t *first, uint64_t *differing);

// Releases the replay's memory.
void vlm_replay_free(vlm_totals_replay *replay);

#endif
