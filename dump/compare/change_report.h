// What changed between two ranges of a store's records (vlm_dump --before
// --after): per file key and value, the count, median and 90th percentile
// of each range's values (exact, interpolated between the closest ranks as
// the summaries' are: value_percentiles.h), the change of the median,
// absolute and relative, and whether it is more than noise.
//
// The flag rule: a change is flagged (slower when the median rose, faster
// when it fell) only when the Mann-Whitney rank-sum test of the two ranges'
// values gives a two-sided p below dump_change_significance and the median
// moved by at least dump_change_min_effect of the earlier median (any move
// when that median is 0). The test compares whole samples by rank, so a
// file's own spread is its noise: no assumption of normal times, and one
// outlier weighs as one rank. A side of fewer than dump_change_min_samples
// values is never flagged (one or two compiles cannot tell a change from a
// loaded machine); in practice the significance needs about 8 values on
// each side.
//
// Rows come slowest first: files present in both ranges with enough
// values to be tested, by the relative change of their median, largest
// rise first (a rise from a median of 0 before any finite one); then in the
// same order those with too few values, whose change is no evidence; then
// the files new in the after range, then those gone from it, each by name
// shown, key and value position.
//
// Memory: every value of the two ranges is kept (4 bytes each), since the
// medians and percentiles are exact; nothing else grows with the records.
// The computation prints nothing but its failures: the writers
// (change_writers.h) and the chart (chart/change_chart.h) take the report.
#ifndef VLM_DUMP_CHANGE_REPORT_H
#define VLM_DUMP_CHANGE_REPORT_H

#include <cstdint>
#include <vector>

#include "dump/compare/build_runs.h"
#include "dump/read/find_stores.h"
#include "dump/text/dump_status.h"
#include "dump/text/time_range.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

const double dump_change_significance = 0.001;
const double dump_change_min_effect = 0.05;
const uint64_t dump_change_min_samples = 3;

// The values of one file and value position in one range.
struct dump_side_stats {
    uint64_t count = 0;   // 0: the file has no record in the range
    int64_t median = 0;   // with count > 0, in hundredths (value_percentiles.h)
    int64_t p90 = 0;
};

enum dump_change_flag { DUMP_CHANGE_NONE, DUMP_CHANGE_SLOWER, DUMP_CHANGE_FASTER };
enum dump_presence { DUMP_PRESENT_BOTH, DUMP_PRESENT_NEW, DUMP_PRESENT_GONE };

struct dump_change_row {
    uint32_t key = 0;
    int value = 0;                 // position, 0 for the first
    dump_presence presence = DUMP_PRESENT_BOTH;
    dump_side_stats before, after;
    // Both present: after's median less before's (hundredths), and in
    // tenths of a per cent of |before's median| (rounded half away from
    // zero) when that is not 0.
    int64_t change = 0;
    bool has_percent = false;
    int64_t percent_tenths = 0;
    bool tested = false;           // both sides had dump_change_min_samples values
    double p_value = 1;            // with tested
    dump_change_flag flag = DUMP_CHANGE_NONE;
};

// A range as it was resolved against the store.
struct dump_change_side {
    int64_t build = 0;             // the build's number, 0 for a range of times
    bool has_from = false, has_to = false;
    int64_t from = 0, to = 0;      // inclusive
    uint64_t records = 0;          // records in the range
    uint64_t files = 0;            // distinct keys among them
};

struct dump_change_report {
    int count = 0;                 // values per record
    dump_change_side before, after;
    std::vector<dump_change_row> rows;
};

// Compares the records that selection keeps (its key filter; no time
// filters) in before and after, the builds of the whole store found with
// gap when a range names one. A build the store does not hold is reported: DUMP_FAILURE;
// so is a read failure. names (may be null) orders rows of equal change.
dump_status dump_compare_ranges(const store_file_names &files, const vlm_record_selection &selection,
                                const dump_time_range &before, const dump_time_range &after, int64_t gap,
                                const vlm_names *names, dump_change_report *report);

// The rows of report for a chart: at most top of those present in both
// ranges, flagged ones first, each group by the size of the relative
// change (either way), largest first. Indices into report.rows.
std::vector<size_t> dump_most_changed(const dump_change_report &report, size_t top);

#endif
