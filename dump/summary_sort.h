// The order of vlm_dump's per-file summary (--sort=max|mean|last|count) and
// its grouping (--by=file).
#ifndef VLM_DUMP_SUMMARY_SORT_H
#define VLM_DUMP_SUMMARY_SORT_H

#include <cstdint>

enum dump_sort_key {
    DUMP_SORT_MAX,    // highest value first (default)
    DUMP_SORT_MEAN,   // highest mean first
    DUMP_SORT_LAST,   // highest last value first
    DUMP_SORT_COUNT,  // most records first
};

// Reads "max", "mean", "last" or "count". False otherwise, leaving *out
// untouched.
bool dump_parse_sort(const char *text, dump_sort_key *out);

// Reads --by's grouping: "file" is the only one. False otherwise.
bool dump_parse_grouping(const char *text, bool *by_file);

#endif
