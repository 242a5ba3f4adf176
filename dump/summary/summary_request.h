// What a summary of a store's records is asked for (record_summary.h):
// per period or per file, the order and number of files, the format.
#ifndef VLM_DUMP_SUMMARY_REQUEST_H
#define VLM_DUMP_SUMMARY_REQUEST_H

#include <cstdint>

#include "dump/summary/period_buckets.h"
#include "dump/summary/summary_sort.h"
#include "dump/text/dump_format.h"

struct dump_summary_request {
    dump_format format = DUMP_FORMAT_TABLE;
    bool has_every = false;
    dump_period every;                   // a line per period
    bool by_file = false;                // a line per file
    bool has_top = false;
    uint64_t top = 0;                    // the heaviest files shown
    dump_sort_key sort = DUMP_SORT_MAX;  // the statistic files are ranked by
    const char *sort_value = nullptr;    // of the value it names (summary_sort.h); null: the first
    bool spark = false;                  // a sparkline column in tables
};

#endif
