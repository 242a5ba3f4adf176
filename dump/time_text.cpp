/*
 * Converts between seconds since 1970-01-01 UTC and proleptic Gregorian dates, and reads and
 * writes them as ISO 8601 text. dump_days_from_civil and dump_civil_from_days count days in
 * 400-year eras of 146097 days. The seconds functions add or split off the time of day around
 * those day counts. dump_format_iso_time writes the fixed 20-character form. dump_parse_time_text
 * reads epoch digits, or else a date or date-time, which it builds into a dump_civil_time and
 * converts with dump_seconds_from_civil.
 */
#include "dump/time_text.h"

#include <cstring>

namespace {

const int64_t seconds_per_day = 86400;

int64_t floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    // C++ division truncates toward zero, so the quotient is lowered when the signs differ and
    // there is a remainder: -1 / 86400 gives -1, not 0.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool is_leap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int64_t year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, since it indexes days directly.
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

void put_digits(char *out, int64_t value, int width)
{
    // Digits are written from right to left with zero padding, and only the lowest width digits
    // are kept: 7 with width 2 gives "07".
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

bool read_epoch_seconds(const char *text, int64_t *seconds)
{
    const char *p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // The optional sign must be followed by digits only, so "+" alone and "-" alone are refused.
    if (*p == '\0' || strlen(p) > 15)  // far beyond any time stamp, far below overflow
        return false;
    int64_t value = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
    }
    *seconds = negative ? -value : value;
    return true;
}

}  // namespace

int64_t dump_days_from_civil(int64_t year, int month, int day)
{
    // Years are counted from March so that the leap day ends the year. For 1970-01-01, year
    // becomes 1969, era 4, year_of_era 369, day_of_year 306 and day_of_era 135080, and 584388 +
    // 135080 - 719468 gives 0.
    year -= month <= 2;
    const int64_t era = floor_div(year, 400);
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

void dump_civil_from_days(int64_t days, int64_t *year, int *month, int *day)
{
    // The shift moves day 0 to 0000-03-01, the start of an era.
    days += 719468;
    const int64_t era = floor_div(days, 146097);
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
    // Flooring keeps of_day between 0 and 86399, so -1 becomes day -1 with of_day 86399, which is
    // 1969-12-31 23:59:59.
    const int64_t days = floor_div(seconds, seconds_per_day);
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

void dump_format_iso_time(int32_t seconds, char *out)
{
    // A 32-bit time stamp lies between the years 1901 and 2038: four digits.
    const dump_civil_time c = dump_civil_from_seconds(seconds);
    put_digits(out, c.year, 4);
    out[4] = '-';
    put_digits(out + 5, c.month, 2);
    out[7] = '-';
    put_digits(out + 8, c.day, 2);
    out[10] = 'T';
    put_digits(out + 11, c.hour, 2);
    out[13] = ':';
    put_digits(out + 14, c.minute, 2);
    out[16] = ':';
    put_digits(out + 17, c.second, 2);
    out[19] = 'Z';
}

bool dump_parse_time_text(const char *text, int64_t *seconds, bool *date_only)
{
    // Epoch digits are tried first, so "20260630" is read as seconds, not as a date.
    if (read_epoch_seconds(text, seconds)) {
        *date_only = false;
        return true;
    }

    const char *p = text;
    int year = 0;
    dump_civil_time c = {0, 1, 1, 0, 0, 0};
    if (!read_digits(&p, 4, &year) || *p++ != '-' || !read_digits(&p, 2, &c.month) || *p++ != '-' ||
        !read_digits(&p, 2, &c.day))
        return false;
    c.year = year;
    // This rejects a day that does not exist in its month, such as 2023-02-29.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > days_in_month(c.year, c.month))
        return false;

    const bool has_time = *p != '\0';
    if (has_time) {
        if (*p != 'T' && *p != 't' && *p != ' ')
            return false;
        ++p;
        if (!read_digits(&p, 2, &c.hour) || *p++ != ':' || !read_digits(&p, 2, &c.minute))
            return false;
        // The seconds are optional, but a colon must be followed by two digits.
        if (*p == ':' && (++p, !read_digits(&p, 2, &c.second)))
            return false;
        // A single Z is the only zone accepted, so a text ending in an offset such as +01:00 is
        // refused.
        if (*p == 'Z' || *p == 'z')
            ++p;
        if (*p != '\0' || c.hour > 23 || c.minute > 59 || c.second > 59)
            return false;
    }
    *seconds = dump_seconds_from_civil(c);
    *date_only = !has_time;
    return true;
}
