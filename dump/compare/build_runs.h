// Builds in a store: runs of records separated by a quiet time.
//
// A build step records a measure per file as it goes, so that a build shows
// in a store as a burst of records; between two builds the store is quiet.
// The records, taken in time order (concurrent writers append them a little
// out of order), are cut wherever the time from one record to the next is
// longer than the gap (vlm_dump --gap, 10 minutes by default). The builds
// are numbered from 1, the oldest.
#ifndef VLM_DUMP_BUILD_RUNS_H
#define VLM_DUMP_BUILD_RUNS_H

#include <cstdint>
#include <vector>

#include "dump/read/find_stores.h"
#include "dump/text/dump_status.h"
#include "dump/text/time_range.h"
#include "store/record_reader.h"

// The default quiet time between two builds, in seconds.
const int64_t dump_default_build_gap = 600;

struct dump_build {
    int64_t number = 0;    // 1 for the oldest
    int64_t start = 0;     // the time of its first record
    int64_t end = 0;       // the time of its last record
    uint64_t records = 0;
    uint64_t files = 0;    // distinct file keys
};

// The builds of times and keys (one of each per record, in any order),
// oldest first, into *builds. Memory: a copy of the pairs.
void dump_split_builds(const std::vector<int64_t> &times, const std::vector<uint32_t> &keys, int64_t gap,
                       std::vector<dump_build> *builds);

// Reads the selected records of a store and splits them as above; memory
// for a time and a key per record. DUMP_FAILURE after a reported read
// failure.
dump_status dump_find_builds(const store_file_names &files, const vlm_record_selection &selection, int64_t gap,
                             std::vector<dump_build> *builds);

// The build of builds whose range is named by range (is_build set), or
// null when there is none.
const dump_build *dump_named_build(const std::vector<dump_build> &builds, const dump_time_range &range);

#endif
