// Time stamps as text: ISO 8601 in UTC, both ways.
//
// Store time stamps are seconds since 1970-01-01 00:00 UTC. The conversions
// here use the proleptic Gregorian calendar and know nothing of time zones or
// leap seconds, so they give the same result on every machine.
#ifndef VLM_DUMP_TIME_TEXT_H
#define VLM_DUMP_TIME_TEXT_H

#include <cstddef>
#include <cstdint>

enum { DUMP_ISO_TIME_LENGTH = 20 };  // "2026-12-12T13:34:19Z"

// A calendar date and time of day in UTC.
struct dump_civil_time {
    int64_t year;
    int month;   // 1 to 12
    int day;     // 1 to 31
    int hour;    // 0 to 23
    int minute;  // 0 to 59
    int second;  // 0 to 59
};

// Days since 1970-01-01 of a valid date, and back. Dates before 1970 give
// negative day numbers.
int64_t dump_days_from_civil(int64_t year, int month, int day);
void dump_civil_from_days(int64_t days, int64_t *year, int *month, int *day);

// The calendar form of seconds, and back (fields must be in range).
dump_civil_time dump_civil_from_seconds(int64_t seconds);
int64_t dump_seconds_from_civil(const dump_civil_time &civil);

// Writes "YYYY-MM-DDTHH:MM:SSZ" for a 32-bit time stamp into out, which has
// room for DUMP_ISO_TIME_LENGTH characters (no terminating NUL is written).
void dump_format_iso_time(int32_t seconds, char *out);

// Reads a time given by a user:
//   seconds since the epoch:   1781271259, -5
//   a date, meaning 00:00 UTC: 2026-12-12
//   a UTC date-time:           2026-12-12T13:34, 2026-12-12T13:34:19,
//                              optionally ending in Z; 't' or a blank may
//                              stand for the T
// On success stores the seconds and whether the text was a date alone, and
// returns true; returns false for anything else (out-of-range fields, other
// time zones, trailing characters), leaving the outputs untouched.
bool dump_parse_time_text(const char *text, int64_t *seconds, bool *date_only);

#endif
