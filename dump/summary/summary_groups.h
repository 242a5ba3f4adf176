// The figures of vlm_dump's summaries as data: the selected records grouped
// per period (--every) or per file key (--by=file), and for each group and
// value position its count, lowest, highest, sum, last value and last
// running total, and its median, 90th and 99th percentiles
// (value_percentiles.h: linear interpolation between the closest ranks,
// exact). The writers (record_summary.h) and any other report take them
// from here.
//
// Memory: the records are read once, as a stream. The percentiles are
// exact, so every value of every selected record is kept until its group's
// percentiles are taken: 4 bytes per value and record (N records of V
// values: 4 x N x V bytes, up to twice that while the lists grow), beside
// a few dozen bytes per group and value. Without percentiles (the chart of
// the periods) memory grows with the number of groups alone. Sums are kept
// in 64 bits: a store's 32-bit offsets bound it to fewer than 2^28 records,
// so no sum can overflow.
#ifndef VLM_DUMP_SUMMARY_GROUPS_H
#define VLM_DUMP_SUMMARY_GROUPS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dump/read/find_stores.h"
#include "dump/summary/period_buckets.h"
#include "dump/summary/summary_sort.h"
#include "dump/text/dump_status.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// What the records of one group hold at one value position.
struct dump_value_summary {
    int64_t sum = 0;
    int32_t low = 0, high = 0, last = 0, last_total = 0;
    // Percentiles in hundredths (value_percentiles.h); 0 when not asked for.
    int64_t median = 0, p90 = 0, p99 = 0;
    // The spark cells: the group's values in store order cut into at most
    // dump_summary_request::spark_cells runs as equal as whole records
    // allow (run j of c over n values: from j * n / c to (j + 1) * n / c),
    // each run's mean; empty when not asked for.
    std::vector<double> spark;
};

struct dump_summary_group {
    int64_t id = 0;        // a period's first second, or a key
    uint64_t records = 0;  // at least 1
    std::vector<dump_value_summary> values;  // one per value position
};

struct dump_summary {
    int count = 0;  // value positions
    std::vector<dump_summary_group> groups;  // periods oldest first; keys in the order met
};

// What to compute beside the counts, extremes and sums.
struct dump_summary_request {
    bool percentiles = true;
    int spark_cells = 0;  // 0: no spark cells
};

// Groups the selected records of the store per period (local: of the local
// calendar, period_buckets.h), oldest first, into *out. DUMP_FAILURE after
// a reported read failure.
dump_status dump_summarise_periods(const store_file_names &files, const vlm_record_selection &selection,
                                   const dump_period &period, bool local, const dump_summary_request &request,
                                   dump_summary *out);

// Groups the selected records of the store per file key, in the order the
// keys are met, into *out. DUMP_FAILURE after a reported read failure.
dump_status dump_summarise_files(const store_file_names &files, const vlm_record_selection &selection,
                                 const dump_summary_request &request, dump_summary *out);

// The groups of summary (keys), heaviest first by the statistic sort of the
// value at position (from 0; a summary of no values: by count), ties in the
// order of the name shown (names may be null) and then of the key; at most
// top of them (0: all).
std::vector<size_t> dump_rank_files(const dump_summary &summary, const vlm_names *names, dump_sort_key sort,
                                    int position, uint64_t top);

#endif
