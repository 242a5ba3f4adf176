/*
 * Parses and prints bucket periods such as 6h, 2d, 1w or 3mo, and places instants on their grid.
 * Hours, days and weeks are fixed-length steps counted from an origin, which is the epoch, or for
 * weeks the Monday before it. Floor division puts negative times in the bucket below them too.
 * Months are counted from January 1970 and step through the civil calendar. dump_period_bounds
 * gives the start of a bucket and of the next one, either in UTC or on the local wall clock.
 */
#include "dump/summary/period_buckets.h"

#include <cstring>

#include "dump/text/time_text.h"

namespace {

const int64_t seconds_per_hour = 3600;
const int64_t seconds_per_day = 86400;
// 1969-12-29, the Monday before the epoch (a Thursday), in days since 1970.
const int64_t first_monday = -3;

// The period's length in seconds, for the units of fixed length.
int64_t fixed_length(const dump_period &period)
{
    switch (period.unit) {
    case DUMP_PERIOD_HOUR:
        return seconds_per_hour * period.units;
    case DUMP_PERIOD_DAY:
        return seconds_per_day * period.units;
    case DUMP_PERIOD_WEEK:
        return 7 * seconds_per_day * period.units;
    case DUMP_PERIOD_MONTH:
        break;
    }
    // Months have no fixed length; callers handle them separately and never use this 0.
    return 0;
}

// The fixed-length grid's origin in seconds.
int64_t origin(const dump_period &period)
{
    return period.unit == DUMP_PERIOD_WEEK ? first_monday * seconds_per_day : 0;
}

// Months since January 1970 of the first day of a month, and back.
int64_t month_number(int64_t year, int month)
{
    return (year - 1970) * 12 + (month - 1);
}

int64_t month_start_seconds(int64_t months)
{
    const int64_t year = 1970 + dump_floor_div(months, 12);
    // For months = -1, the floor division gives year 1969, and -1 - (-12) + 1 gives month 12,
    // December 1969.
    const int month = static_cast<int>(months - dump_floor_div(months, 12) * 12) + 1;
    return dump_days_from_civil(year, month, 1) * seconds_per_day;
}

}  // namespace

bool dump_parse_period(const char *text, dump_period *out)
{
    int units = 0;
    const char *p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // A fourth digit or a leading zero is refused, so units runs from 1 to 999.
        if (p - text >= 3 || (p == text && *p == '0'))
            return false;
        units = units * 10 + (*p - '0');
    }
    if (p == text)
        units = 1;
    dump_period period;
    period.units = units;
    if (strcmp(p, "h") == 0)
        period.unit = DUMP_PERIOD_HOUR;
    else if (strcmp(p, "d") == 0)
        period.unit = DUMP_PERIOD_DAY;
    else if (strcmp(p, "w") == 0)
        period.unit = DUMP_PERIOD_WEEK;
    else if (strcmp(p, "mo") == 0)
        period.unit = DUMP_PERIOD_MONTH;
    else
        return false;
    *out = period;
    return true;
}

std::string dump_period_text(const dump_period &period)
{
    static const char *const suffixes[] = {"h", "d", "w", "mo"};
    // suffixes must follow the order of the unit values, hour, day, week, month, since they are
    // indexed by period.unit.
    return std::to_string(period.units) + suffixes[period.unit];
}

int64_t dump_period_start(const dump_period &period, int64_t t)
{
    if (period.unit != DUMP_PERIOD_MONTH) {
        const int64_t length = fixed_length(period);
        const int64_t from = origin(period);
        // For a week, the origin is -259200. t = 0 gives floor(259200 / 604800) = 0, so the bucket
        // starts at -259200, the Monday before the epoch.
        return from + dump_floor_div(t - from, length) * length;
    }
    int64_t year = 0;
    int month = 0, day = 0;
    dump_civil_from_days(dump_floor_div(t, seconds_per_day), &year, &month, &day);
    const int64_t months = month_number(year, month);
    // The month grid is anchored at January 1970. For 3mo, May 1970 is month 4, floor(4/3)*3 = 3,
    // so the bucket starts in April 1970.
    return month_start_seconds(dump_floor_div(months, period.units) * period.units);
}

int64_t dump_period_next(const dump_period &period, int64_t start)
{
    if (period.unit != DUMP_PERIOD_MONTH)
        return start + fixed_length(period);
    int64_t year = 0;
    int month = 0, day = 0;
    dump_civil_from_days(dump_floor_div(start, seconds_per_day), &year, &month, &day);
    // Steps from the month of start by units whole months, so buckets keep calendar months of
    // unequal length.
    return month_start_seconds(month_number(year, month) + period.units);
}

void dump_period_bounds(const dump_period &period, int64_t t, bool local, int64_t *start, int64_t *next)
{
    if (!local) {
        *start = dump_period_start(period, t);
        *next = dump_period_next(period, *start);
        return;
    }
    // The grid applies to wall-clock seconds; its lines are taken back to
    // the instants that show them.
    const int64_t wall_start = dump_period_start(period, t + dump_local_offset(t));
    *start = dump_seconds_from_wall(wall_start);
    *next = dump_seconds_from_wall(dump_period_next(period, wall_start));
}
