// Time stamps as ISO 8601 text, both ways, against the C library, and the
// times a user writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "dump/text/time_text.h"
#include "tests/dump/c_library_time.h"

namespace {


TEST(TimeText, FormatsEveryKindOfTimeStampAsTheCLibraryDoes)
{
    // The ends of the 32-bit range, the epoch, leap days, and a stride
    // through the whole range.
    std::vector<int64_t> samples = {INT32_MIN, INT32_MAX, 0, -1, 1, 951782400 /* 2000-02-29 */,
                                    4107542399 - 4294967296LL, 1797082459};
    for (int64_t t = INT32_MIN; t < INT32_MAX - 7777777; t += 7777777)
        samples.push_back(t + (t & 0xFFFF));
    for (int64_t t : samples) {
        char text[DUMP_ISO_TIME_LENGTH];
        dump_format_iso_time(static_cast<int32_t>(t), text);
        EXPECT_EQ(std::string(text, sizeof text), iso(t)) << t;

        int64_t back = 0;
        bool date_only = true;
        ASSERT_EQ(dump_parse_time_text(iso(t).c_str(), 0, &back, &date_only), DUMP_TIME_OK) << t;
        EXPECT_EQ(back, t);
        EXPECT_FALSE(date_only);
    }
}

TEST(TimeText, ReadsTheFormsAUserGives)
{
    const int64_t now = 1797082459;  // 2026-12-12T13:34:19Z
    struct time_case {
        const char *text;
        dump_time_parse result;
        int64_t seconds;
        bool date_only;
    };
    const dump_time_parse ok = DUMP_TIME_OK, bare = DUMP_TIME_BARE_NUMBER, invalid = DUMP_TIME_INVALID;
    const time_case cases[] = {
        // Dates and date-times: UTC unless they carry a zone.
        {"2026-12-12", ok, 1797033600, true},
        {"2026-12-12T13:34:19Z", ok, now, false},
        {"2026-12-12t13:34:19z", ok, now, false},
        {"2026-12-12 13:34:19", ok, now, false},
        {"2026-12-12T13:34", ok, now - 19, false},
        {"2026-12-12T14:34:19+01:00", ok, now, false},
        {"2026-12-12T14:34:19+0100", ok, now, false},
        {"2026-12-12T14:34:19+01", ok, now, false},
        {"2026-12-12T08:04:19-05:30", ok, now, false},
        {"2026-12-12T13:34:19+00:00", ok, now, false},
        {"2026-12-13T00:04:19+10:30", ok, now, false},
        {"2026-12-12T14:34+01:00", ok, now - 19, false},
        {"2024-02-29", ok, 1709164800, true},
        {"1969-12-31T23:59:59Z", ok, -1, false},
        // Seconds since the epoch, written as such.
        {"@1797082459", ok, now, false},
        {"@0", ok, 0, false},
        {"@-5", ok, -5, false},
        // Relative to now; a duration alone is that long ago.
        {"now", ok, now, false},
        {"now-7d", ok, now - 7 * 86400, false},
        {"now+1h", ok, now + 3600, false},
        {"-36h", ok, now - 36 * 3600, false},
        {"+90s", ok, now + 90, false},
        {"2w", ok, now - 14 * 86400, false},
        {"15min", ok, now - 900, false},
        {"15m", ok, now - 900, false},
        {"now-1d12h", ok, now - 36 * 3600, false},
        {"0s", ok, now, false},
        // Digits alone: a date without its dashes or seconds without '@'.
        {"20260630", bare, 0, false},
        {"1797082459", bare, 0, false},
        {"-5", bare, 0, false},
        {"+7", bare, 0, false},
        {"0", bare, 0, false},
        // Anything else.
        {"2023-02-29", invalid, 0, false},
        {"2026-13-01", invalid, 0, false},
        {"2026-12-32", invalid, 0, false},
        {"2026-12-12T24:00", invalid, 0, false},
        {"2026-12-12T13:60", invalid, 0, false},
        {"2026-12-12T13:34:60", invalid, 0, false},
        {"2026-12-12T13:34+24:00", invalid, 0, false},
        {"2026-12-12T13:34+01:60", invalid, 0, false},
        {"2026-12-12T13:34+01:", invalid, 0, false},
        {"2026-12-12T13:34+1", invalid, 0, false},
        {"2026-12-12T13:34Z+01:00", invalid, 0, false},
        {"2026-12-12T13:34:19.5Z", invalid, 0, false},
        {"2026-12-12Z", invalid, 0, false},
        {"2026-12-12+01:00", invalid, 0, false},
        {"2026-12-12T", invalid, 0, false},
        {"2026-1-12", invalid, 0, false},
        {"13:34", invalid, 0, false},
        {"@", invalid, 0, false},
        {"@12x", invalid, 0, false},
        {"@9999999999999999", invalid, 0, false},
        {"now-", invalid, 0, false},
        {"now7d", invalid, 0, false},
        {"nowish", invalid, 0, false},
        {"NOW", invalid, 0, false},
        {"7", bare, 0, false},
        {"7x", invalid, 0, false},
        {"7d2", invalid, 0, false},
        {"d", invalid, 0, false},
        {"-h", invalid, 0, false},
        {"1y", invalid, 0, false},
        {"9999999999w", invalid, 0, false},
        {"12abc", invalid, 0, false},
        {"", invalid, 0, false},
        {"-", invalid, 0, false},
        {"9999999999999999", bare, 0, false},
    };
    for (const time_case &c : cases) {
        int64_t seconds = 42;
        bool date_only = false;
        EXPECT_EQ(dump_parse_time_text(c.text, now, &seconds, &date_only), c.result) << c.text;
        EXPECT_EQ(seconds, c.result == ok ? c.seconds : 42) << c.text;
        if (c.result == ok) {
            EXPECT_EQ(date_only, c.date_only) << c.text;
        }
    }
}

// Local times follow TZ, across the changes of offset.
TEST(TimeText, FormatsLocalTimesWithTheirOffset)
{
    const char *saved = getenv("TZ");
    const std::string saved_tz = saved != nullptr ? saved : "";
    struct local_case {
        const char *zone;
        int32_t seconds;
        const char *text;
    };
    const local_case cases[] = {
        // Paris springs forward at 01:00 UTC on 2026-03-29, falls back at
        // 01:00 UTC on 2026-10-25.
        {"Europe/Paris", 1774745999, "2026-03-29T01:59:59+01:00"},
        {"Europe/Paris", 1774746000, "2026-03-29T03:00:00+02:00"},
        {"Europe/Paris", 1792889999, "2026-10-25T02:59:59+02:00"},
        {"Europe/Paris", 1792890000, "2026-10-25T02:00:00+01:00"},
        {"Asia/Kolkata", 1797082459, "2026-12-12T19:04:19+05:30"},
        {"America/St_Johns", 1797082459, "2026-12-12T10:04:19-03:30"},
        {"UTC", 1797082459, "2026-12-12T13:34:19+00:00"},
        {"UTC", INT32_MIN, "1901-12-13T20:45:52+00:00"},
    };
    for (const local_case &c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        char text[DUMP_LOCAL_TIME_LENGTH];
        dump_format_local_time(c.seconds, text);
        EXPECT_EQ(std::string(text, sizeof text), c.text) << c.zone << " " << c.seconds;
    }

    // Wall-clock times back to instants, in Paris: a skipped wall time does
    // not come back as itself, a repeated one gives one of its instants.
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    const int64_t day_in_march = 1774742400, day_in_october = 1792886400;  // 00:00 UTC of 03-29 and 10-25
    struct wall_case {
        int64_t wall;
        int64_t seconds[2];  // the instants it may give
        bool exists;
    };
    const wall_case walls[] = {
        {day_in_march + 3600 * 3, {1774746000, 1774746000}, true},         // 03:00, just after the change
        {day_in_march + 3600 + 3599, {1774745999, 1774745999}, true},      // 01:59:59, just before
        {day_in_march + 3600 * 2 + 1800, {0, 0}, false},                   // 02:30 never occurs
        {day_in_october + 3600 * 2 + 1800, {1792888200, 1792891800}, true},  // 02:30 occurs twice
        {day_in_october + 3600 * 12, {1792926000, 1792926000}, true},      // noon, +01:00
    };
    for (const wall_case &w : walls) {
        const int64_t t = dump_seconds_from_wall(w.wall);
        EXPECT_EQ(t + dump_local_offset(t) == w.wall, w.exists) << w.wall;
        if (w.exists) {
            EXPECT_TRUE(t == w.seconds[0] || t == w.seconds[1]) << w.wall << " gave " << t;
        }
    }

    if (saved != nullptr)
        setenv("TZ", saved_tz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
