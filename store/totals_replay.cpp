#include "store/totals_replay.h"

#include "store/store_format.h"

void vlm_replay_start(vlm_totals_replay *replay, int count)
{
    *replay = vlm_totals_replay();
    replay->count = count;
    replay->sums.assign(static_cast<size_t>(count), 0);
}

void vlm_replay_record(vlm_totals_replay *replay, const int32_t *record, vlm_replay_step *step)
{
    const size_t n = static_cast<size_t>(replay->count);
    const uint32_t key = vlm_record_key(record);
    const auto inserted = replay->rank.emplace(key, static_cast<uint32_t>(replay->keys.size()));
    step->rank = inserted.first->second;
    step->new_key = inserted.second;
    step->mismatch = -1;
    step->found = 0;
    step->expected = 0;
    if (step->new_key) {
        replay->keys.push_back(key);
        replay->latest.resize(replay->latest.size() + n, 0);
    }
    int32_t *values = replay->latest.data() + static_cast<size_t>(step->rank) * n;
    for (size_t i = 0; i < n; ++i) {
        const int32_t value = vlm_record_value(record, i);
        replay->sums[i] += static_cast<uint32_t>(value) - static_cast<uint32_t>(values[i]);
        values[i] = value;
        const int32_t total = vlm_record_total(record, i);
        if (step->mismatch < 0 && static_cast<uint32_t>(total) != replay->sums[i]) {
            step->mismatch = static_cast<int>(i);
            step->found = total;
            step->expected = static_cast<int32_t>(replay->sums[i]);
        }
    }
}

bool vlm_replay_find(const vlm_totals_replay &replay, uint32_t key, uint32_t *rank)
{
    const auto found = replay.rank.find(key);
    if (found == replay.rank.end())
        return false;
    *rank = found->second;
    return true;
}
