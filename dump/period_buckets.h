// Calendar periods in UTC for grouping records: hours, days, ISO weeks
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

#endif
