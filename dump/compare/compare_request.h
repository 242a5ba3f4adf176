// What a comparison of two ranges of records is asked for
// (change_report.h): the ranges, the gap that ends a build (for ranges
// given as builds) and how many rows are shown.
#ifndef VLM_DUMP_COMPARE_REQUEST_H
#define VLM_DUMP_COMPARE_REQUEST_H

#include <cstdint>

#include "dump/text/time_range.h"

struct dump_compare_request {
    bool has_before = false;     // false: no comparison asked for
    dump_time_range before;      // the records of reference
    dump_time_range after;       // the records compared with them
    int64_t build_gap = 600;     // a quiet time longer than this ends a build, in seconds
    bool has_top = false;
    uint64_t top = 0;            // the rows shown; without has_top the command's own default
};

#endif
