/*
 * Splits a store's records into builds: runs of records whose times, once sorted, are no more than
 * gap seconds apart. dump_find_builds collects one time and one key per record into time_key_pass
 * through vlm_for_each_record. dump_split_builds then sorts and cuts them into numbered builds,
 * and dump_named_build picks one build by a positive or negative number.
 */
#include "dump/compare/build_runs.h"

#include <algorithm>
#include <utility>

#include "store/store_format.h"

namespace {

// Two parallel vectors, filled by visit_time_key with one entry per record in read order.
struct time_key_pass {
    std::vector<int64_t> times;
    std::vector<uint32_t> keys;
};

void visit_time_key(void *context, const int32_t *record)
{
    time_key_pass &pass = *static_cast<time_key_pass *>(context);
    pass.times.push_back(vlm_record_time(record));
    pass.keys.push_back(vlm_record_key(record));
}

}  // namespace

void dump_split_builds(const std::vector<int64_t> &times, const std::vector<uint32_t> &keys, int64_t gap,
                       std::vector<dump_build> *builds)
{
    builds->clear();
    {
        // keys is indexed with the same positions as times. The pairs sort by time, then by key.
        std::vector<std::pair<int64_t, uint32_t>> records(times.size());
        for (size_t i = 0; i < times.size(); ++i)
            records[i] = {times[i], keys[i]};
        std::sort(records.begin(), records.end());
        std::vector<uint32_t> build_keys;
        for (size_t first = 0; first < records.size();) {
            size_t end = first + 1;
            // A run goes on while the step to the next record is at most gap. For example, with
            // gap 600 the times 0, 500 and 1200 give the builds {0, 500} and {1200}, because 1200
            // - 500 = 700 > 600.
            while (end < records.size() && records[end].first - records[end - 1].first <= gap)
                ++end;
            build_keys.clear();
            for (size_t i = first; i < end; ++i)
                build_keys.push_back(records[i].second);
            // The build's keys are sorted so that std::unique can count the distinct files.
            std::sort(build_keys.begin(), build_keys.end());
            dump_build build;
            build.number = static_cast<int64_t>(builds->size()) + 1;
            build.start = records[first].first;
            build.end = records[end - 1].first;
            build.records = end - first;
            build.files = static_cast<uint64_t>(std::unique(build_keys.begin(), build_keys.end()) - build_keys.begin());
            builds->push_back(build);
            first = end;
        }
    }
}

dump_status dump_find_builds(const store_file_names &files, const vlm_record_selection &selection, int64_t gap,
                             std::vector<dump_build> *builds)
{
    time_key_pass pass;
    if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit_time_key, &pass) != 0)
        return DUMP_FAILURE;
    dump_split_builds(pass.times, pass.keys, gap, builds);
    return DUMP_OK;
}

const dump_build *dump_named_build(const std::vector<dump_build> &builds, const dump_time_range &range)
{
    const int64_t count = static_cast<int64_t>(builds.size());
    const int64_t n = range.build;
    // Positive n counts from 1 at the oldest build and negative n counts back from the newest.
    // With 3 builds, 3 and -1 both give builds[2], while 0, 4 and -4 give null.
    if (!range.is_build || n == 0 || n > count || -n > count)
        return nullptr;
    return &builds[static_cast<size_t>(n > 0 ? n - 1 : count + n)];
}
