// Which records a reading command reads, as the command line gives them:
// one file's (by its name, keyed as vlm_add keys it), a range of time, the
// last K. The record selection of store/record_reader.h is made from it
// when the command reads, so that a name that cannot be keyed is reported
// at the same point of every run.
#ifndef VLM_DUMP_RECORD_FILTER_H
#define VLM_DUMP_RECORD_FILTER_H

#include <cstdint>

#include "dump/text/dump_status.h"
#include "store/record_reader.h"

struct dump_record_filter {
    const char *file_name = nullptr;  // --file=NAME; null: every file
    bool has_since = false;
    int64_t since = 0;                // inclusive
    bool has_until = false;
    int64_t until = 0;                // inclusive
    bool has_last = false;
    uint64_t last = 0;                // the last K records
};

// The selection of filter in *selection: the file name's key (computed as
// vlm_add computes it), the times and the count. DUMP_FAILURE after a
// reported failure to compute the key (*selection then holds no key).
dump_status dump_select_records(const dump_record_filter &filter, vlm_record_selection *selection);

#endif
