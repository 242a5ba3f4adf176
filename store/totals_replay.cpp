/*
 * Replays records in order to check their running totals. Each key gets a rank the first time it
 * is seen, and `latest` keeps that key's sub-values in a row of `count` words. `sums` holds the
 * sum of every key's latest values, wrapping at 32 bits. Call `vlm_replay_start` first and
 * `vlm_replay_free` last. `vlm_replay_record` reports, for each record, the first total that
 * differs from `sums`. `vlm_find_wrong_totals` builds each record from parallel arrays and counts
 * the records that disagree.
 */
#include "store/totals_replay.h"

#include <cstdlib>
#include <vector>

#include "store/store_format.h"

int vlm_replay_start(vlm_totals_replay *replay, int count)
{
    *replay = vlm_totals_replay();
    replay->count = count;
    // The words are zeroed, so every sum starts at 0; an allocation failure returns 1.
    replay->sums = static_cast<uint32_t *>(calloc(static_cast<size_t>(count) + 1, sizeof(uint32_t)));
    return replay->sums == nullptr ? 1 : 0;
}

int vlm_replay_record(vlm_totals_replay *replay, const int32_t *record, vlm_replay_step *step)
{
    const size_t n = static_cast<size_t>(replay->count);
    const uint32_t key = vlm_record_key(record);
    const size_t next = replay->key_count;
    // Room for a new key first, so that a failure leaves the replay as it was.
    if (vlm_key_map_find(&replay->rank, key) == nullptr &&
        (vlm_reserve(reinterpret_cast<void **>(&replay->keys), &replay->keys_capacity, next + 1, sizeof(uint32_t)) != 0 ||
         vlm_reserve(reinterpret_cast<void **>(&replay->latest), &replay->latest_capacity, (next + 1) * n,
                     sizeof(int32_t)) != 0))
        return 1;
    uint32_t *rank = nullptr;
    bool added = false;
    // A known key keeps its rank and `added` stays false; a new key gets rank `next`, the row
    // reserved above.
    if (vlm_key_map_insert(&replay->rank, key, static_cast<uint32_t>(next), &rank, &added) != 0)
        return 1;
    step->rank = *rank;
    step->new_key = added;
    step->mismatch = -1;
    step->found = 0;
    step->expected = 0;
    if (added) {
        replay->keys[next] = key;
        for (size_t i = 0; i < n; ++i)
            replay->latest[next * n + i] = 0;
        ++replay->key_count;
    }
    int32_t *values = replay->latest + static_cast<size_t>(step->rank) * n;
    for (size_t i = 0; i < n; ++i) {
        const int32_t value = vlm_record_value(record, i);
        // Example: a sum of 10 where this key last had 3 and now has 5 becomes 10 + 5 - 3 = 12,
        // computed unsigned so it wraps.
        replay->sums[i] += static_cast<uint32_t>(value) - static_cast<uint32_t>(values[i]);
        values[i] = value;
        const int32_t total = vlm_record_total(record, i);
        // Only the first differing sub-value is kept, but the later sums are still brought
        // forward.
        if (step->mismatch < 0 && static_cast<uint32_t>(total) != replay->sums[i]) {
            step->mismatch = static_cast<int>(i);
            step->found = total;
            step->expected = static_cast<int32_t>(replay->sums[i]);
        }
    }
    return 0;
}

bool vlm_replay_find(const vlm_totals_replay &replay, uint32_t key, uint32_t *rank)
{
    const uint32_t *found = vlm_key_map_find(&replay.rank, key);
    if (found == nullptr)
        return false;
    *rank = *found;
    return true;
}

void vlm_replay_free(vlm_totals_replay *replay)
{
    vlm_key_map_free(&replay->rank);
    free(replay->keys);
    free(replay->latest);
    free(replay->sums);
    *replay = vlm_totals_replay();
}

int vlm_find_wrong_totals(int count, size_t record_count, const uint32_t *keys, const int32_t *values,
                          const int32_t *totals, size_t *first, uint64_t *differing)
{
    const size_t n = static_cast<size_t>(count);
    *first = record_count;
    *differing = 0;
    vlm_totals_replay replay;
    int status = vlm_replay_start(&replay, count);
    std::vector<int32_t> record(vlm_record_words(count), 0);
    for (size_t r = 0; status == 0 && r < record_count; ++r) {
        // Only the key, value and total words are filled; the other words stay 0.
        record[1] = static_cast<int32_t>(keys[r]);
        for (size_t i = 0; i < n; ++i) {
            record[vlm_value_word(i)] = values[r * n + i];
            record[vlm_total_word(i)] = totals[r * n + i];
        }
        vlm_replay_step step;
        status = vlm_replay_record(&replay, record.data(), &step);
        // Every disagreeing record is counted, but `first` is set only for the earliest one and
        // otherwise stays `record_count`.
        if (status == 0 && step.mismatch >= 0 && (*differing)++ == 0)
            *first = r;
    }
    vlm_replay_free(&replay);
    return status;
}
