// Calendar periods in UTC (or in local time) for grouping records: hours, days, ISO weeks
// (Monday to Sunday) and calendar months, each possibly a multiple.
//
// A period of N units is one of the consecutive runs of N units counted from
// a fixed origin: hours and days from 1970-01-01 00:00, weeks from Monday
// 1969-12-29, months from January 1970. So 6h cuts a day at 00, 06, 12 and
// 18 h, 3mo gives calendar quarters and 12mo calendar years. Times before
// 1970 fall into periods of the same grid (floor division, no fold at 0).
#ifndef VLM_DUMP_PERIOD_BUCKETS_H
#define VLM_DUMP_PERIOD_BUCKETS_H

#include <cstdint>
#include <string>

enum dump_period_unit {
    DUMP_PERIOD_HOUR,
    DUMP_PERIOD_DAY,
    DUMP_PERIOD_WEEK,
    DUMP_PERIOD_MONTH,
};

struct dump_period {
    dump_period_unit unit = DUMP_PERIOD_DAY;
    int units = 1;  // 1 to 999
};

// Reads "Nh", "Nd", "Nw" or "Nmo" (N a decimal from 1 to 999 without a
// leading zero; "h", "d", "w" and "mo" alone mean N = 1). False for any
// other text, leaving *out untouched.
bool dump_parse_period(const char *text, dump_period *out);

// The period as dump_parse_period reads it: "6h", "1d", "1w", "1mo".
std::string dump_period_text(const dump_period &period);

// The first second of the period that holds the time t (seconds since
// 1970-01-01 00:00 UTC).
int64_t dump_period_start(const dump_period &period, int64_t t);

// The first second of the period after the one that starts at start (a
// value returned by dump_period_start).
int64_t dump_period_next(const dump_period &period, int64_t start);

// The first second of the period that holds t, and of the next period. With
// local, the periods are those of the local calendar (TZ): the same grid
// laid over local wall-clock time, so that a day runs from local midnight to
// local midnight and lasts 23 or 25 hours across a change of offset. Every
// t of one period gets the same start (a start skipped by a change of
// offset may then lie after some of them).
void dump_period_bounds(const dump_period &period, int64_t t, bool local, int64_t *start, int64_t *next);

#endif
