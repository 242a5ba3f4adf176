// A range of records named on the command line (--before=RANGE,
// --after=RANGE): two times, "TIME..TIME", either side in the forms that
// --since and --until take (time_text.h) and either side left empty for an
// open end, or a build of the store (build_runs.h): "build:-1" the last,
// "build:-2" the one before it, "build:1" the oldest.
#ifndef VLM_DUMP_TIME_RANGE_H
#define VLM_DUMP_TIME_RANGE_H

#include <cstdint>

struct dump_time_range {
    bool is_build = false;
    int64_t build = 0;      // with is_build: N > 0 the Nth from the oldest, N < 0 the -Nth from the newest
    bool has_from = false;  // without is_build: the first second, inclusive
    int64_t from = 0;
    bool has_to = false;    // without is_build: the last second, inclusive
    int64_t to = 0;
};

// Reads text as a RANGE, the times relative to now and, with local, dates
// and date-times without a zone in the local zone (dump_parse_time_bound).
// False for anything else, a range whose two ends are both empty or whose
// first end comes after its last, or build:0; *out then untouched.
bool dump_parse_time_range(const char *text, int64_t now, bool local, dump_time_range *out);

// Whether text is a range whose two ends are both left out (".."), which
// dump_parse_time_range refuses for that reason alone: the caller says so
// instead of describing the forms.
bool dump_time_range_has_no_end(const char *text);

#endif
