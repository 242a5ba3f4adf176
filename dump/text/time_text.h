// Time stamps as text: ISO 8601, both ways, and times relative to now.
//
// Store time stamps are seconds since 1970-01-01 00:00 UTC. The calendar
// conversions here use the proleptic Gregorian calendar and know nothing of
// leap seconds, so they give the same result on every machine; only the
// local-time writers consult the C library's time zone (TZ).
#ifndef VLM_DUMP_TIME_TEXT_H
#define VLM_DUMP_TIME_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

enum {
    DUMP_ISO_TIME_LENGTH = 20,    // "2026-12-12T13:34:19Z"
    DUMP_LOCAL_TIME_LENGTH = 25,  // "2026-03-29T03:00:00+02:00"
};

// A calendar date and time of day in UTC.
struct dump_civil_time {
    int64_t year;
    int month;   // 1 to 12
    int day;     // 1 to 31
    int hour;    // 0 to 23
    int minute;  // 0 to 59
    int second;  // 0 to 59
};

// The floor of a / b (b not 0), also when a or b is negative.
int64_t dump_floor_div(int64_t a, int64_t b);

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

// The same text as a string.
std::string dump_iso_time_text(int64_t seconds);

// Writes the local time of a 32-bit time stamp in the zone of the C library
// (TZ), with its offset from UTC: "YYYY-MM-DDTHH:MM:SS+HH:MM" into out, which
// has room for DUMP_LOCAL_TIME_LENGTH characters (no NUL). UTC itself shows
// as "+00:00". An offset that is not a whole number of minutes (local mean
// times of the early 1900s) shows its minutes only.
void dump_format_local_time(int32_t seconds, char *out);

// The offset from UTC, in seconds, of local time (TZ) at seconds; 0 when
// the C library knows no local time for it.
int64_t dump_local_offset(int64_t seconds);
// The time stamp of a local wall-clock time, given as the seconds that time
// would have if it were UTC: an instant whose local time it is. A wall time
// that occurs twice (offset falling back) gives one of its two instants; one
// that never occurs (skipped by a change of offset) gives an instant whose
// local time is another: callers tell by converting back.
int64_t dump_seconds_from_wall(int64_t wall);

// The zone vlm_dump shows times in, for the whole run: UTC unless
// dump_show_local_times(true) was called (--local) before any output.
void dump_show_local_times(bool local);
// DUMP_LOCAL_TIME_LENGTH when times are shown in local time, else
// DUMP_ISO_TIME_LENGTH.
int dump_shown_time_length();
// Writes seconds in the zone chosen above (dump_shown_time_length()
// characters, no NUL).
void dump_format_shown_time(int32_t seconds, char *out);

// Reads a date (00:00 UTC) or a date-time with its zone, in the forms
// dump_parse_time_text takes (below); false for anything else, the outputs
// then untouched. The day must exist in its month.
bool dump_read_iso_time(const char *text, int64_t *seconds, bool *date_only);

// What dump_parse_time_text made of a text.
enum dump_time_parse {
    DUMP_TIME_OK,
    DUMP_TIME_BARE_NUMBER,  // digits alone, with or without a sign
    DUMP_TIME_INVALID,      // any other text that is not a time
};

// Reads a time given by a user:
//   a date, meaning 00:00 UTC:  2026-12-12
//   a date-time:                2026-12-12T13:34, 2026-12-12T13:34:19, in UTC,
//                               or ending in Z (UTC) or an offset from UTC:
//                               +01:00, +0100, +01, -05:30; 't' or a blank may
//                               stand for the T
//   seconds since the epoch:    @1781271259, @-5
//   a time relative to now:     now, now-7d, now+1h, -36h (now-36h), +1h
//                               (now+1h), 2w (two weeks ago: a duration alone
//                               means that long ago); a duration is one or
//                               more numbers with a unit each, as in 1d12h:
//                               s, m or min, h, d, w
// now is the current time in seconds since the epoch (a parameter, so that
// callers can fix it). On DUMP_TIME_OK stores the seconds and whether the
// text was a date alone. Digits alone (20260630, 1781271259, -5) are
// DUMP_TIME_BARE_NUMBER: a date without its dashes and seconds since the
// epoch look alike. Anything else (out-of-range fields, trailing characters)
// is DUMP_TIME_INVALID. The outputs are untouched unless DUMP_TIME_OK.
dump_time_parse dump_parse_time_text(const char *text, int64_t now, int64_t *seconds, bool *date_only);

// Which end of a range of times a text gives: its first second (--since)
// or its last (--until, where a date reaches to the end of its day).
enum dump_time_bound { DUMP_TIME_FROM, DUMP_TIME_TO };

// Reads a time as --since (DUMP_TIME_FROM) and --until (DUMP_TIME_TO) take
// it: the forms of dump_parse_time_text, and the dates "today" and
// "yesterday". Without local, dates and date-times without a zone are UTC;
// with local they are wall-clock times of the local zone (TZ): a date runs
// from local midnight to the next one (23 or 25 hours across a change of
// offset), and today is the local date at now. For DUMP_TIME_TO a date
// gives its last second. The result and *seconds as dump_parse_time_text.
dump_time_parse dump_parse_time_bound(const char *text, int64_t now, bool local, dump_time_bound bound,
                                      int64_t *seconds);

// Reads a duration, one or more numbers with a unit each (1d12h, 10m,
// 90s): s, m or min, h, d, w. False for anything else, *seconds then
// untouched.
bool dump_parse_duration(const char *text, int64_t *seconds);

#endif
