// The UTC periods of vlm_dump's summaries, the --every texts, and the mean
// as written, checked against the C library's calendar.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "dump/summary/period_buckets.h"
#include "dump/text/dump_text.h"
#include "dump/text/time_text.h"
#include "tests/dump/c_library_time.h"

namespace {

// Parses a time text through dump_parse_time_text with 0 as its second argument. A refused text
// records a failure naming it but still returns, giving the initial 0. The date_only flag is read
// and then ignored.
int64_t seconds_of(const char *text)
{
    int64_t seconds = 0;
    bool date_only = false;
    EXPECT_EQ(dump_parse_time_text(text, 0, &seconds, &date_only), DUMP_TIME_OK) << text;
    return seconds;
}

dump_period period_of(const char *text)
{
    dump_period period;
    // A refused text is reported with the text itself, so a bad case in the tables below is easy
    // to find.
    EXPECT_TRUE(dump_parse_period(text, &period)) << text;
    return period;
}

TEST(PeriodBuckets, ReadsPeriodTexts)
{
    // The unit and units fields are checked only when ok is true. The DUMP_PERIOD_DAY and 0 in the
    // refused rows only fill the struct.
    struct period_case {
        const char *text;
        bool ok;
        dump_period_unit unit;
        int units;
    };
    // Accepted texts have a count from 1 to 999 and the suffix h, d, w or mo, and a bare "h"
    // counts as 1. Refused texts include a zero, a leading zero, 1000, a sign, a space, upper
    // case, "m" or "y", and any suffix with extra characters.
    const period_case cases[] = {
        {"1h", true, DUMP_PERIOD_HOUR, 1},  {"6h", true, DUMP_PERIOD_HOUR, 6},     {"h", true, DUMP_PERIOD_HOUR, 1},
        {"1d", true, DUMP_PERIOD_DAY, 1},   {"999d", true, DUMP_PERIOD_DAY, 999},  {"1w", true, DUMP_PERIOD_WEEK, 1},
        {"2w", true, DUMP_PERIOD_WEEK, 2},  {"1mo", true, DUMP_PERIOD_MONTH, 1},   {"12mo", true, DUMP_PERIOD_MONTH, 12},
        {"", false, DUMP_PERIOD_DAY, 0},    {"0h", false, DUMP_PERIOD_DAY, 0},     {"01d", false, DUMP_PERIOD_DAY, 0},
        {"1000d", false, DUMP_PERIOD_DAY, 0}, {"1m", false, DUMP_PERIOD_DAY, 0},   {"1y", false, DUMP_PERIOD_DAY, 0},
        {"-1d", false, DUMP_PERIOD_DAY, 0}, {"1 d", false, DUMP_PERIOD_DAY, 0},    {"1D", false, DUMP_PERIOD_DAY, 0},
        {"1dd", false, DUMP_PERIOD_DAY, 0}, {"d1", false, DUMP_PERIOD_DAY, 0},     {"1mon", false, DUMP_PERIOD_DAY, 0},
    };
    for (const period_case &c : cases) {
        dump_period period;
        // -7 is a value no accepted text produces. Seeing it again after a refusal shows that
        // dump_parse_period left units as it found it.
        period.units = -7;
        EXPECT_EQ(dump_parse_period(c.text, &period), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(period.unit, c.unit) << c.text;
            EXPECT_EQ(period.units, c.units) << c.text;
        } else {
            EXPECT_EQ(period.units, -7) << c.text;  // untouched
        }
    }
}

// Each case: a period, a time, the start of its period and of the next one.
TEST(PeriodBuckets, FindsThePeriodOfATime)
{
    struct start_case {
        const char *period;
        const char *time;
        const char *start;
        const char *next;
    };
    // Traced: with "6h", 13:34:19 falls in the slot from 12:00 to 18:00. With "3mo", slots begin
    // in January, April, July and October, so 15 May falls in the one from 1 April to 1 July.
    // 1970-01-01 lies in the week from Monday 1969-12-29.
    const start_case cases[] = {
        {"1h", "2026-12-12T13:34:19", "2026-12-12T13:00:00Z", "2026-12-12T14:00:00Z"},
        {"6h", "2026-12-12T13:34:19", "2026-12-12T12:00:00Z", "2026-12-12T18:00:00Z"},
        {"6h", "2026-12-12T23:59:59", "2026-12-12T18:00:00Z", "2026-12-13T00:00:00Z"},
        {"1d", "2026-12-12T13:34:19", "2026-12-12T00:00:00Z", "2026-12-13T00:00:00Z"},
        {"1d", "2026-12-12T00:00:00", "2026-12-12T00:00:00Z", "2026-12-13T00:00:00Z"},
        // Weeks begin on Monday: 2026-12-13 is a Sunday, 2026-12-14 a Monday.
        {"1w", "2026-12-13T23:59:59", "2026-12-07T00:00:00Z", "2026-12-14T00:00:00Z"},
        {"1w", "2026-12-14T00:00:00", "2026-12-14T00:00:00Z", "2026-12-21T00:00:00Z"},
        {"1w", "2027-01-01T10:00:00", "2026-12-28T00:00:00Z", "2027-01-04T00:00:00Z"},
        // Months of every length, leap years by the Gregorian rules.
        {"1mo", "2026-12-31T23:59:59", "2026-12-01T00:00:00Z", "2027-01-01T00:00:00Z"},
        {"1mo", "2024-02-29T23:59:59", "2024-02-01T00:00:00Z", "2024-03-01T00:00:00Z"},
        {"1mo", "2023-02-28T12:00:00", "2023-02-01T00:00:00Z", "2023-03-01T00:00:00Z"},
        {"1mo", "2000-02-29T00:00:00", "2000-02-01T00:00:00Z", "2000-03-01T00:00:00Z"},
        {"1mo", "2100-02-28T00:00:00", "2100-02-01T00:00:00Z", "2100-03-01T00:00:00Z"},
        {"1mo", "2026-04-30T08:00:00", "2026-04-01T00:00:00Z", "2026-05-01T00:00:00Z"},
        {"3mo", "2026-05-15T00:00:00", "2026-04-01T00:00:00Z", "2026-07-01T00:00:00Z"},
        {"12mo", "2026-05-15T00:00:00", "2026-01-01T00:00:00Z", "2027-01-01T00:00:00Z"},
        // Before 1970: the same grid, floor division.
        {"1h", "1969-12-31T23:59:59", "1969-12-31T23:00:00Z", "1970-01-01T00:00:00Z"},
        {"1d", "1969-12-31T12:00:00", "1969-12-31T00:00:00Z", "1970-01-01T00:00:00Z"},
        {"1w", "1970-01-01T00:00:00", "1969-12-29T00:00:00Z", "1970-01-05T00:00:00Z"},
        {"1w", "1969-12-28T23:59:59", "1969-12-22T00:00:00Z", "1969-12-29T00:00:00Z"},
        {"1mo", "1969-12-31T23:59:59", "1969-12-01T00:00:00Z", "1970-01-01T00:00:00Z"},
        {"1mo", "1901-12-13T20:45:52", "1901-12-01T00:00:00Z", "1902-01-01T00:00:00Z"},
        {"3mo", "1969-11-01T00:00:00", "1969-10-01T00:00:00Z", "1970-01-01T00:00:00Z"},
        {"1d", "1901-12-13T20:45:52", "1901-12-13T00:00:00Z", "1901-12-14T00:00:00Z"},
    };
    for (const start_case &c : cases) {
        const dump_period period = period_of(c.period);
        // The start is taken from the time, but the next start is taken from that start, so
        // dump_period_next is only ever given a period boundary here.
        const int64_t start = dump_period_start(period, seconds_of(c.time));
        EXPECT_EQ(iso(start), c.start) << c.period << " " << c.time;
        EXPECT_EQ(iso(dump_period_next(period, start)), c.next) << c.period << " " << c.time;
    }
}

// Every month from 1960 to 2040 is as long as the C library's calendar
// says, and each of its seconds falls in it.
TEST(PeriodBuckets, MonthsHaveTheirCalendarLengths)
{
    const dump_period month = period_of("1mo");
    int64_t start = seconds_of("1960-01-01");
    // 81 × 12 = 972 months, January 1960 through December 2040. That is why the loop ends at
    // 2041-01-01 below.
    for (int m = 0; m < 81 * 12; ++m) {
        const int64_t next = dump_period_next(month, start);
        // From index 8, a month start's ISO text must read "01T00:00:00Z": day 1 at midnight UTC.
        EXPECT_EQ(iso(start).substr(8), "01T00:00:00Z") << iso(start);
        EXPECT_EQ(iso(next - 1).substr(0, 7), iso(start).substr(0, 7)) << iso(start);
        // The period's length in whole days must equal the day of its last second. For February
        // 2024, next − start is 29 × 86400, and next − 1 is 2024-02-29T23:59:59, whose characters
        // 8–9 are "29".
        const int days = static_cast<int>((next - start) / 86400);
        EXPECT_EQ(iso(next - 1).substr(8, 2), std::to_string(days)) << iso(start);
        // The first second, the last second and the midpoint of each month must all map back to
        // the same start.
        EXPECT_EQ(dump_period_start(month, start), start);
        EXPECT_EQ(dump_period_start(month, next - 1), start);
        EXPECT_EQ(dump_period_start(month, start + (next - start) / 2), start);
        start = next;
    }
    EXPECT_EQ(iso(start), "2041-01-01T00:00:00Z");
}

TEST(PeriodBuckets, WritesTheMeanWithThreeDecimalsRoundedHalfAwayFromZero)
{
    struct mean_case {
        int64_t sum;
        uint64_t count;
        const char *text;
    };
    // Traced: 10/3 is 3.333 and 20/3 is 6.667. 1/2000 = 0.0005 goes up to 0.001. −1/4000 =
    // −0.00025 becomes "0.000" with no sign. 19999/20000 = 0.99995 carries to 1.000. (3·INT32_MAX
    // + 2)/3 is INT32_MAX + 0.667. The last row is −2^59 over 2^28, which gives INT32_MIN.
    const mean_case cases[] = {
        {10, 3, "3.333"},
        {20, 3, "6.667"},
        {-20, 3, "-6.667"},
        {-1, 3, "-0.333"},
        {5, 1, "5.000"},
        {0, 7, "0.000"},
        {1, 2000, "0.001"},       // 0.0005: half, away from zero
        {-1, 2000, "-0.001"},
        {-1, 4000, "0.000"},      // -0.00025 rounds to zero, written without a sign
        {1999, 2, "999.500"},
        {19999, 20000, "1.000"},  // 0.99995 carries into the whole part
        {3LL * INT32_MIN, 3, "-2147483648.000"},
        {3LL * INT32_MAX + 2, 3, "2147483647.667"},
        {(1LL << 28) * INT32_MIN, 1ULL << 28, "-2147483648.000"},
    };
    for (const mean_case &c : cases) {
        char text[32];
        // dump_mean_text writes into the 32-byte buffer and returns the length written. The string
        // is built from that length, so the check does not depend on a terminating null.
        const size_t length = dump_mean_text(c.sum, c.count, 3, text);
        EXPECT_EQ(std::string(text, length), c.text) << c.sum << "/" << c.count;
    }
}

}  // namespace
