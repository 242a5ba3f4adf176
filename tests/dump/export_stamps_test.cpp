// The time stamps of the exports: a series' records of one second a
// millisecond apart in store order, the order that keeps every series going
// forward, the OpenMetrics time text and the InfluxDB time of each
// precision and its point line.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dump/export/export_stamps.h"
#include "dump/export/influx_points.h"

namespace {

// One row of the stamping table: the records in store order, the millisecond expected for each
// record at the same index, whether every series kept going forward, and the order to write the
// records in when one did not.
struct stamp_case {
    const char *what;
    std::vector<dump_stamp_record> records;  // store order: {second, series}
    std::vector<uint32_t> millisecond;
    // False as soon as any series has a record whose second is smaller than an earlier record of
    // that series; for example, -6 after -5 in the pre-1970 case.
    bool forward;
    // The record indices sorted by second, with ties kept in store order: {60,30,30,60} gives
    // {1,2,0,3}.
    std::vector<size_t> time_order;  // empty when forward
};

TEST(ExportStamps, SameSecondRecordsOfASeriesAreAMillisecondApartInStoreOrder)
{
    // The count is kept per series and second, not per run of records, so a series that returns to
    // second 10 after second 20 goes on at 1 and 2.
    const std::vector<stamp_case> cases = {
        {"no records", {}, {}, true, {}},
        {"one a second", {{10, 0}, {11, 0}, {12, 0}}, {0, 0, 0}, true, {}},
        {"three in one second", {{10, 0}, {10, 0}, {10, 0}}, {0, 1, 2}, true, {}},
        {"two series share a second: each counts its own",
         {{10, 0}, {10, 1}, {10, 0}, {10, 1}, {10, 1}},
         {0, 0, 1, 1, 2},
         true,
         {}},
        {"a new second starts again from 0", {{10, 0}, {10, 0}, {11, 0}, {11, 0}}, {0, 1, 0, 1}, true, {}},
        {"series out of step with each other, each going forward", {{20, 0}, {10, 1}, {21, 0}, {10, 1}},
         {0, 0, 0, 1}, true, {}},
        {"a series back in time: by (second, store order)",
         {{60, 0}, {30, 0}, {30, 1}, {60, 0}},
         {0, 0, 0, 1},
         false,
         {1, 2, 0, 3}},
        {"a series back to a second it had: counted on from there",
         {{10, 0}, {20, 0}, {10, 0}, {10, 0}},
         {0, 0, 1, 2},
         false,
         {0, 2, 3, 1}},
        {"times before 1970", {{-5, 0}, {-5, 0}, {-6, 0}}, {0, 1, 0}, false, {2, 0, 1}},
    };
    for (const stamp_case &c : cases) {
        SCOPED_TRACE(c.what);
        dump_export_stamps stamps;
        // This is a stray value, so a forward case that comes back empty shows that
        // dump_stamp_records overwrites time_order rather than appending to it.
        stamps.time_order = {99};  // replaced
        dump_stamp_records(c.records, &stamps);
        EXPECT_EQ(stamps.millisecond, c.millisecond);
        EXPECT_EQ(stamps.forward, c.forward);
        EXPECT_EQ(stamps.time_order, c.time_order);
    }
}

TEST(ExportStamps, ASecondHoldsAThousandStampsOfASeries)
{
    // There are 1002 stamps of series 3 in second 7, then one of series 4, which starts its own
    // count.
    std::vector<dump_stamp_record> records(1002, dump_stamp_record{7, 3});
    records.push_back({7, 4});
    dump_export_stamps stamps;
    dump_stamp_records(records, &stamps);
    EXPECT_EQ(stamps.millisecond[0], 0u);
    // The count runs 0, 1, …, 999 by index and does not wrap or stop at the second's end.
    EXPECT_EQ(stamps.millisecond[999], 999u);
    EXPECT_EQ(stamps.millisecond[1000], DUMP_STAMPS_PER_SECOND);  // none left: the caller leaves it out
    EXPECT_EQ(stamps.millisecond[1001], DUMP_STAMPS_PER_SECOND + 1);
    EXPECT_EQ(stamps.millisecond[1002], 0u);  // another series
    EXPECT_TRUE(stamps.forward);
}

TEST(ExportStamps, OpenMetricsTimesAreSecondsWithThreeDecimalsWhenNeeded)
{
    // The text is the exact sum of seconds and milliseconds, so -5 s plus 1 ms prints -4.999.
    // Decimals appear only for a non-zero millisecond, and always three wide ("010").
    const std::vector<std::tuple<int64_t, uint32_t, std::string>> cases = {
        {1781200000, 0, "1781200000"},      {1781200000, 1, "1781200000.001"}, {1781200000, 10, "1781200000.010"},
        {1781200000, 999, "1781200000.999"}, {0, 0, "0"},                        {0, 5, "0.005"},
        {-5, 0, "-5"},                      {-5, 1, "-4.999"},                  {-1, 500, "-0.500"},
        {2147483647, 999, "2147483647.999"}, {-2147483648LL, 0, "-2147483648"},
    };
    for (const auto &c : cases) {
        // The prefix checks that the time is appended and the existing text is kept.
        std::string line = "x ";
        dump_append_openmetrics_time(&line, std::get<0>(c), std::get<1>(c));
        EXPECT_EQ(line, "x " + std::get<2>(c)) << std::get<0>(c) << " + " << std::get<1>(c) << " ms";
    }
}

TEST(InfluxPoints, EachPrecisionGivesTheSamePointInItsUnits)
{
    struct precision_case {
        const char *name;
        dump_influx_precision precision;
        int64_t at_0_ms, at_7_ms;  // 1781200000 s and 7 ms after it
    };
    // The seconds are multiplied by 1, 10^3, 10^6 or 10^9 and the milliseconds are added in the
    // same unit. At second precision the 7 ms are dropped.
    const std::vector<precision_case> cases = {
        {"s", DUMP_INFLUX_SECONDS, 1781200000LL, 1781200000LL},
        {"ms", DUMP_INFLUX_MILLISECONDS, 1781200000000LL, 1781200000007LL},
        {"us", DUMP_INFLUX_MICROSECONDS, 1781200000000000LL, 1781200000007000LL},
        {"ns", DUMP_INFLUX_NANOSECONDS, 1781200000000000000LL, 1781200000007000000LL},
    };
    for (const precision_case &c : cases) {
        SCOPED_TRACE(c.name);
        dump_influx_precision read = DUMP_INFLUX_SECONDS;
        ASSERT_TRUE(dump_parse_influx_precision(c.name, &read));
        EXPECT_EQ(read, c.precision);
        EXPECT_EQ(dump_influx_time(1781200000, 0, c.precision), c.at_0_ms);
        EXPECT_EQ(dump_influx_time(1781200000, 7, c.precision), c.at_7_ms);
    }
    // The extremes of a store's 32-bit seconds stay in range in nanoseconds.
    EXPECT_EQ(dump_influx_time(2147483647, 999, DUMP_INFLUX_NANOSECONDS), 2147483647999000000LL);
    // -2147483648 s plus 1 ms is -2147483647.999 s, far inside int64's range of about ±9.22e18 ns.
    EXPECT_EQ(dump_influx_time(-2147483648LL, 1, DUMP_INFLUX_NANOSECONDS), -2147483647999000000LL);
    // Names must match exactly: case, a trailing space and longer or shorter spellings are all
    // refused.
    for (const char *wrong : {"", "S", "m", "n", "ms ", "h", "sec", "u"}) {
        // It starts at microseconds, not the default seconds, so a refused name is seen to leave
        // *read unchanged.
        dump_influx_precision read = DUMP_INFLUX_MICROSECONDS;
        EXPECT_FALSE(dump_parse_influx_precision(wrong, &read)) << wrong;
        EXPECT_EQ(read, DUMP_INFLUX_MICROSECONDS) << wrong;
    }
}

TEST(InfluxPoints, APointLineCarriesItsSeriesFieldsAndTime)
{
    // The measurement, its tags and each field key with its "=" are passed already escaped, and
    // the point line copies them as given.
    const dump_influx_series series = {"build\\ time,file=a.c,user=ci", {"compile\\ ms=", "size\\=b="}};
    // This spells the 32-bit minimum without a literal that does not fit in int.
    const int32_t values[] = {42, -2147483647 - 1};
    std::string line = "before\n";
    // Each field gets its value with an i suffix, fields are joined by commas, and the line ends
    // with the scaled time and a newline.
    dump_append_influx_point(&line, series, values, 1781200000, 3, DUMP_INFLUX_MILLISECONDS);
    EXPECT_EQ(line, "before\nbuild\\ time,file=a.c,user=ci compile\\ ms=42i,size\\=b=-2147483648i 1781200000003\n");
    line.clear();
    // At second precision the 3 ms leave no trace in the time.
    dump_append_influx_point(&line, series, values, 1781200000, 3, DUMP_INFLUX_SECONDS);
    EXPECT_EQ(line, "build\\ time,file=a.c,user=ci compile\\ ms=42i,size\\=b=-2147483648i 1781200000\n");
}

}  // namespace
