#include "dump/text/time_text.h"

#include <cstring>
#include <ctime>

namespace {

const int64_t seconds_per_day = 86400;

bool is_leap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int64_t year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

void put_digits(char *out, int64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// Reads exactly width decimal digits at *p and moves past them.
bool read_digits(const char **p, int width, int *value)
{
    int v = 0;
    for (int i = 0; i < width; ++i) {
        const char c = (*p)[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *p += width;
    *value = v;
    return true;
}

// Reads an optionally signed run of decimal digits of at most max_digits
// (far beyond any time stamp, far below overflow) and moves past it.
bool read_number(const char **p, int max_digits, int64_t *value)
{
    const char *q = *p;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+')
        ++q;
    int64_t v = 0;
    int digits = 0;
    for (; *q >= '0' && *q <= '9'; ++q) {
        if (++digits > max_digits)
            return false;
        v = v * 10 + (*q - '0');
    }
    if (digits == 0)
        return false;
    *p = q;
    *value = negative ? -v : v;
    return true;
}

bool is_bare_number(const char *text)
{
    if (*text == '-' || *text == '+')
        ++text;
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// The longest duration accepted, in seconds: far beyond any time stamp.
const int64_t longest_duration = INT64_C(1000000000000000);

// Reads a duration: one or more numbers with a unit each (1d12h), to the
// end of the text.
bool read_duration(const char *p, int64_t *seconds)
{
    struct unit {
        const char *name;
        int64_t seconds;
    };
    // "min" before "m", so that the longer name is tried first.
    static const unit units[] = {{"min", 60}, {"s", 1}, {"m", 60}, {"h", 3600}, {"d", 86400}, {"w", 604800}};
    int64_t total = 0;
    do {
        int64_t count = 0;
        if (*p < '0' || *p > '9' || !read_number(&p, 9, &count))
            return false;
        const unit *found = nullptr;
        for (const unit &u : units) {
            if (strncmp(p, u.name, strlen(u.name)) == 0) {
                found = &u;
                break;
            }
        }
        if (found == nullptr)
            return false;
        p += strlen(found->name);
        total += count * found->seconds;
        if (total > longest_duration)
            return false;
    } while (*p != '\0');
    *seconds = total;
    return true;
}

// Reads now, now-DURATION, now+DURATION, -DURATION, +DURATION and DURATION
// (that long ago).
bool read_relative_time(const char *text, int64_t now, int64_t *seconds)
{
    const char *p = text;
    const bool from_now = strncmp(p, "now", 3) == 0;
    if (from_now) {
        p += 3;
        if (*p == '\0') {
            *seconds = now;
            return true;
        }
    }
    int sign = -1;  // a duration alone is that long ago
    if (*p == '-' || *p == '+')
        sign = *p++ == '-' ? -1 : 1;
    else if (from_now)
        return false;
    int64_t duration = 0;
    if (!read_duration(p, &duration))
        return false;
    *seconds = now + sign * duration;
    return true;
}

// Reads a zone designator at the end of a date-time: nothing (UTC), Z, or
// +HH:MM, +HHMM, +HH and their negatives. Stores the offset from UTC.
bool read_zone(const char *p, int64_t *offset)
{
    *offset = 0;
    if (*p == '\0')
        return true;
    if (*p == 'Z' || *p == 'z')
        return p[1] == '\0';
    if (*p != '+' && *p != '-')
        return false;
    const int64_t sign = *p++ == '-' ? -1 : 1;
    int hours = 0, minutes = 0;
    if (!read_digits(&p, 2, &hours))
        return false;
    const bool colon = *p == ':';
    if (colon)
        ++p;
    if ((colon || *p != '\0') && !read_digits(&p, 2, &minutes))
        return false;
    if (*p != '\0' || hours > 23 || minutes > 59)
        return false;
    *offset = sign * (hours * 3600 + minutes * 60);
    return true;
}

bool show_local_times = false;

}  // namespace

int64_t dump_days_from_civil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = dump_floor_div(year, 400);
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

void dump_civil_from_days(int64_t days, int64_t *year, int *month, int *day)
{
    days += 719468;
    const int64_t era = dump_floor_div(days, 146097);
    const int64_t day_of_era = days - era * 146097;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_from_march = (5 * day_of_year + 2) / 153;
    *day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    *month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    *year = year_of_era + era * 400 + (*month <= 2);
}

dump_civil_time dump_civil_from_seconds(int64_t seconds)
{
    const int64_t days = dump_floor_div(seconds, seconds_per_day);
    const int64_t of_day = seconds - days * seconds_per_day;
    dump_civil_time civil;
    dump_civil_from_days(days, &civil.year, &civil.month, &civil.day);
    civil.hour = static_cast<int>(of_day / 3600);
    civil.minute = static_cast<int>(of_day / 60 % 60);
    civil.second = static_cast<int>(of_day % 60);
    return civil;
}

int64_t dump_seconds_from_civil(const dump_civil_time &civil)
{
    return dump_days_from_civil(civil.year, civil.month, civil.day) * seconds_per_day + civil.hour * 3600 +
           civil.minute * 60 + civil.second;
}

namespace {

// Writes "YYYY-MM-DDTHH:MM:SS" (19 characters, no NUL) into out.
void put_date_time(char *out, int64_t year, int month, int day, int hour, int minute, int second)
{
    put_digits(out, year, 4);
    out[4] = '-';
    put_digits(out + 5, month, 2);
    out[7] = '-';
    put_digits(out + 8, day, 2);
    out[10] = 'T';
    put_digits(out + 11, hour, 2);
    out[13] = ':';
    put_digits(out + 14, minute, 2);
    out[16] = ':';
    put_digits(out + 17, second, 2);
}

}  // namespace

void dump_format_iso_time(int32_t seconds, char *out)
{
    // A 32-bit time stamp lies between the years 1901 and 2038: four digits.
    const dump_civil_time c = dump_civil_from_seconds(seconds);
    put_date_time(out, c.year, c.month, c.day, c.hour, c.minute, c.second);
    out[19] = 'Z';
}

void dump_format_local_time(int32_t seconds, char *out)
{
    const time_t t = seconds;
    struct tm local;
    if (localtime_r(&t, &local) == nullptr) {
        // No zone information for this time: UTC, said so by its offset.
        dump_format_iso_time(seconds, out);
        memcpy(out + 19, "+00:00", 6);
        return;
    }
    put_date_time(out, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec);
    const long offset = local.tm_gmtoff;
    const long magnitude = (offset < 0 ? -offset : offset) / 60;
    out[19] = offset < 0 ? '-' : '+';
    put_digits(out + 20, magnitude / 60 % 100, 2);
    out[22] = ':';
    put_digits(out + 23, magnitude % 60, 2);
}

int64_t dump_local_offset(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm local;
    return localtime_r(&t, &local) != nullptr ? local.tm_gmtoff : 0;
}

int64_t dump_seconds_from_wall(int64_t wall)
{
    // The offset at a guess, then at the instant that offset gives: two
    // looks settle every change of a single offset.
    const int64_t guess = wall - dump_local_offset(wall);
    const int64_t offset = dump_local_offset(guess);
    return wall - offset;
}

void dump_show_local_times(bool local)
{
    if (local)
        tzset();
    show_local_times = local;
}

int dump_shown_time_length()
{
    return show_local_times ? DUMP_LOCAL_TIME_LENGTH : DUMP_ISO_TIME_LENGTH;
}

void dump_format_shown_time(int32_t seconds, char *out)
{
    if (show_local_times)
        dump_format_local_time(seconds, out);
    else
        dump_format_iso_time(seconds, out);
}

dump_time_parse dump_parse_time_text(const char *text, int64_t now, int64_t *seconds, bool *date_only)
{
    if (is_bare_number(text))
        return DUMP_TIME_BARE_NUMBER;
    int64_t value = 0;
    bool only_date = false;
    const char *p = text + 1;
    const bool read = text[0] == '@' ? read_number(&p, 15, &value) && *p == '\0'
                                     : dump_read_iso_time(text, &value, &only_date) ||
                                           read_relative_time(text, now, &value);
    if (!read)
        return DUMP_TIME_INVALID;
    *seconds = value;
    *date_only = only_date;
    return DUMP_TIME_OK;
}

int64_t dump_floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

namespace {

// The fields of an ISO date or date-time as dump_read_iso_time takes it:
// the calendar fields, whether a time of day and a zone were written, and
// the zone's offset from UTC (0 without one).
struct iso_fields {
    dump_civil_time civil = {0, 1, 1, 0, 0, 0};
    bool has_time = false;
    bool has_zone = false;
    int64_t offset = 0;
};

bool read_iso_fields(const char *text, iso_fields *out)
{
    const char *p = text;
    int year = 0;
    dump_civil_time &c = out->civil;
    if (!read_digits(&p, 4, &year) || *p++ != '-' || !read_digits(&p, 2, &c.month) || *p++ != '-' ||
        !read_digits(&p, 2, &c.day))
        return false;
    c.year = year;
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > days_in_month(c.year, c.month))
        return false;

    out->has_time = *p != '\0';
    if (out->has_time) {
        if (*p != 'T' && *p != 't' && *p != ' ')
            return false;
        ++p;
        if (!read_digits(&p, 2, &c.hour) || *p++ != ':' || !read_digits(&p, 2, &c.minute))
            return false;
        if (*p == ':' && (++p, !read_digits(&p, 2, &c.second)))
            return false;
        out->has_zone = *p != '\0';
        if (!read_zone(p, &out->offset) || c.hour > 23 || c.minute > 59 || c.second > 59)
            return false;
    }
    return true;
}

// The first second of the day days (since 1970-01-01) or, for
// DUMP_TIME_TO, its last second: of the UTC day, or with local of the local
// calendar's day (from local midnight to the next one).
int64_t day_bound(int64_t days, bool local, dump_time_bound bound)
{
    const int64_t wall = (bound == DUMP_TIME_TO ? days + 1 : days) * seconds_per_day;
    const int64_t instant = local ? dump_seconds_from_wall(wall) : wall;
    return bound == DUMP_TIME_TO ? instant - 1 : instant;
}

}  // namespace

bool dump_read_iso_time(const char *text, int64_t *seconds, bool *date_only)
{
    iso_fields fields;
    if (!read_iso_fields(text, &fields))
        return false;
    *seconds = dump_seconds_from_civil(fields.civil) - fields.offset;
    *date_only = !fields.has_time;
    return true;
}

bool dump_parse_duration(const char *text, int64_t *seconds)
{
    return read_duration(text, seconds);
}

dump_time_parse dump_parse_time_bound(const char *text, int64_t now, bool local, dump_time_bound bound,
                                      int64_t *seconds)
{
    if (is_bare_number(text))
        return DUMP_TIME_BARE_NUMBER;
    iso_fields fields;
    if (read_iso_fields(text, &fields)) {
        const dump_civil_time &c = fields.civil;
        if (!fields.has_time) {
            *seconds = day_bound(dump_days_from_civil(c.year, c.month, c.day), local, bound);
        } else {
            const int64_t wall = dump_seconds_from_civil(c);
            *seconds = fields.has_zone ? wall - fields.offset : local ? dump_seconds_from_wall(wall) : wall;
        }
        return DUMP_TIME_OK;
    }
    const bool today = strcmp(text, "today") == 0;
    if (today || strcmp(text, "yesterday") == 0) {
        const int64_t wall_now = local ? now + dump_local_offset(now) : now;
        *seconds = day_bound(dump_floor_div(wall_now, seconds_per_day) - (today ? 0 : 1), local, bound);
        return DUMP_TIME_OK;
    }
    bool date_only = false;
    return dump_parse_time_text(text, now, seconds, &date_only);
}

std::string dump_iso_time_text(int64_t seconds)
{
    char time[DUMP_ISO_TIME_LENGTH];
    dump_format_iso_time(static_cast<int32_t>(seconds), time);
    return std::string(time, DUMP_ISO_TIME_LENGTH);
}
