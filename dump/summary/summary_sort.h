// The order of vlm_dump's per-file summary (--sort=STAT[:VALUE]) and its
// grouping (--by=file).
//
// STAT is one statistic of a file's records (count, min, mean, median, p90,
// p99, max, sum, last), VALUE the value it is taken of: its position from 1
// or its name (a label, or value1, value2...). Without VALUE the first value
// is meant, so that --sort=max, mean, last and count keep their meaning.
#ifndef VLM_DUMP_SUMMARY_SORT_H
#define VLM_DUMP_SUMMARY_SORT_H

#include <cstdint>

#include "dump/read/value_labels.h"

enum dump_sort_key {
    DUMP_SORT_MAX,     // highest value first (default)
    DUMP_SORT_MEAN,    // highest mean first
    DUMP_SORT_LAST,    // highest last value first
    DUMP_SORT_COUNT,   // most records first
    DUMP_SORT_MIN,     // highest lowest value first
    DUMP_SORT_MEDIAN,  // highest median first
    DUMP_SORT_P90,     // highest 90th percentile first
    DUMP_SORT_P99,     // highest 99th percentile first
    DUMP_SORT_SUM,     // highest sum first
};

// Reads a statistic's name: "max", "mean", "last", "count", "min",
// "median", "p90", "p99" or "sum". False otherwise, leaving *out untouched.
bool dump_parse_sort(const char *text, dump_sort_key *out);

// Reads --sort's value "STAT" or "STAT:VALUE": *key the statistic, *value
// the text after the colon (null when there is none; it points into text).
// False for an unknown statistic or an empty VALUE, leaving both untouched.
bool dump_parse_sort_option(const char *text, dump_sort_key *key, const char **value);

// The position (from 0) of the value that value names among count values:
// a decimal from 1 to count without a leading zero, else a name of
// dump_value_name (labels may be null). 0 for a null value; -1 when value
// names none of them.
int dump_sort_value_position(const char *value, int count, const dump_value_labels *labels);

// Reads --by's grouping: "file" is the only one. False otherwise.
bool dump_parse_grouping(const char *text, bool *by_file);

#endif
