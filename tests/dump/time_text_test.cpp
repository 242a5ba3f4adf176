// Time stamps as ISO 8601 UTC text, both ways, against the C library.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "tests/dump/c_library_time.h"
#include "dump/time_text.h"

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
        ASSERT_TRUE(dump_parse_time_text(iso(t).c_str(), &back, &date_only)) << t;
        EXPECT_EQ(back, t);
        EXPECT_FALSE(date_only);
    }
}

TEST(TimeText, ReadsTheFormsAUserGives)
{
    struct time_case {
        const char *text;
        bool ok;
        int64_t seconds;
        bool date_only;
    };
    const time_case cases[] = {
        {"1797082459", true, 1797082459, false},
        {"-5", true, -5, false},
        {"+7", true, 7, false},
        {"2026-12-12", true, 1797033600, true},
        {"2026-12-12T13:34:19Z", true, 1797082459, false},
        {"2026-12-12t13:34:19z", true, 1797082459, false},
        {"2026-12-12 13:34:19", true, 1797082459, false},
        {"2026-12-12T13:34", true, 1797082440, false},
        {"2024-02-29", true, 1709164800, true},
        {"1969-12-31T23:59:59Z", true, -1, false},
        {"2023-02-29", false, 0, false},
        {"2026-13-01", false, 0, false},
        {"2026-12-32", false, 0, false},
        {"2026-12-12T24:00", false, 0, false},
        {"2026-12-12T13:60", false, 0, false},
        {"2026-12-12T13:34:60", false, 0, false},
        {"2026-12-12T13:34+01:00", false, 0, false},
        {"2026-12-12Z", false, 0, false},
        {"2026-12-12T", false, 0, false},
        {"2026-1-12", false, 0, false},
        {"12abc", false, 0, false},
        {"", false, 0, false},
        {"-", false, 0, false},
        {"9999999999999999", false, 0, false},
    };
    for (const time_case &c : cases) {
        int64_t seconds = 42;
        bool date_only = false;
        EXPECT_EQ(dump_parse_time_text(c.text, &seconds, &date_only), c.ok) << c.text;
        EXPECT_EQ(seconds, c.ok ? c.seconds : 42) << c.text;
        if (c.ok) {
            EXPECT_EQ(date_only, c.date_only) << c.text;
        }
    }
}

}  // namespace
