// The parts of vlm_dump's comparisons of two ranges and its builds: the
// times a range is made of, in UTC and in local time, the ranges
// themselves, the rank-sum test against a computation of its own, and builds cut at quiet gaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "dump/compare/build_runs.h"
#include "dump/compare/sample_ranks.h"
#include "dump/text/time_range.h"
#include "dump/text/time_text.h"

namespace {

// Seconds of a local wall time in the zone TZ names, through the C library.
int64_t local_at(int year, int month, int day, int hour = 0, int minute = 0)
{
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

int64_t utc_at(int year, int month, int day, int hour = 0, int minute = 0)
{
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return static_cast<int64_t>(timegm(&tm));
}

// Runs the cases under TZ=America/New_York (UTC-5, UTC-4 in summer; 8
// March 2026 has 23 hours), then puts TZ back.
class NewYork : public ::testing::Test {
protected:
    std::string saved;
    bool had = false;
    void SetUp() override
    {
        if (const char *tz = getenv("TZ")) {
            had = true;
            saved = tz;
        }
        setenv("TZ", "America/New_York", 1);
        tzset();
    }
    void TearDown() override
    {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

TEST_F(NewYork, DatesAreLocalMidnightsWithLocalAndUtcOnesWithout)
{
    const int64_t now = utc_at(2026, 12, 13, 3, 0);  // 22:00 on the 12th in New York
    struct bound_case {
        const char *text;
        bool local;
        dump_time_bound bound;
        int64_t expected;
    };
    const bound_case cases[] = {
        {"2026-12-10", false, DUMP_TIME_FROM, utc_at(2026, 12, 10)},
        {"2026-12-10", false, DUMP_TIME_TO, utc_at(2026, 12, 11) - 1},
        {"2026-12-10", true, DUMP_TIME_FROM, local_at(2026, 12, 10)},
        {"2026-12-10", true, DUMP_TIME_TO, local_at(2026, 12, 11) - 1},
        // The day the clocks go forward lasts 23 hours, to local midnight.
        {"2026-03-08", true, DUMP_TIME_FROM, local_at(2026, 3, 8)},
        {"2026-03-08", true, DUMP_TIME_TO, local_at(2026, 3, 9) - 1},
        // A date-time without a zone is a wall time of the run's zone too;
        // with a zone it is that instant either way.
        {"2026-12-10T13:00", true, DUMP_TIME_FROM, local_at(2026, 12, 10, 13)},
        {"2026-12-10T13:00", false, DUMP_TIME_FROM, utc_at(2026, 12, 10, 13)},
        {"2026-12-10T13:00Z", true, DUMP_TIME_TO, utc_at(2026, 12, 10, 13)},
        {"2026-12-10T13:00+01:00", true, DUMP_TIME_FROM, utc_at(2026, 12, 10, 12)},
        // today and yesterday: at 22:00 in New York it is already the 13th
        // in UTC.
        {"today", false, DUMP_TIME_FROM, utc_at(2026, 12, 13)},
        {"today", true, DUMP_TIME_FROM, local_at(2026, 12, 12)},
        {"today", true, DUMP_TIME_TO, local_at(2026, 12, 13) - 1},
        {"yesterday", false, DUMP_TIME_FROM, utc_at(2026, 12, 12)},
        {"yesterday", false, DUMP_TIME_TO, utc_at(2026, 12, 13) - 1},
        {"yesterday", true, DUMP_TIME_FROM, local_at(2026, 12, 11)},
        // Relative times and seconds are instants, in no zone.
        {"now-1d", true, DUMP_TIME_FROM, now - 86400},
        {"now-6h", false, DUMP_TIME_TO, now - 6 * 3600},
        {"now-30m", true, DUMP_TIME_FROM, now - 1800},
        {"now", true, DUMP_TIME_TO, now},
        {"@1797082459", true, DUMP_TIME_FROM, 1797082459},
    };
    for (const bound_case &c : cases) {
        int64_t seconds = -1;
        ASSERT_EQ(dump_parse_time_bound(c.text, now, c.local, c.bound, &seconds), DUMP_TIME_OK) << c.text;
        EXPECT_EQ(seconds, c.expected) << c.text << (c.local ? " local" : " UTC") << " bound " << c.bound;
    }
    const struct {
        const char *text;
        dump_time_parse result;
    } refused[] = {{"20261210", DUMP_TIME_BARE_NUMBER}, {"tomorrow", DUMP_TIME_INVALID},
                   {"today-1d", DUMP_TIME_INVALID}, {"2026-02-30", DUMP_TIME_INVALID}, {"", DUMP_TIME_INVALID}};
    for (const auto &c : refused) {
        int64_t seconds = 42;
        EXPECT_EQ(dump_parse_time_bound(c.text, now, true, DUMP_TIME_FROM, &seconds), c.result) << c.text;
        EXPECT_EQ(seconds, 42) << c.text;
    }
}

TEST_F(NewYork, RangesAreTwoTimesOrABuild)
{
    const int64_t now = utc_at(2026, 12, 13, 3, 0);
    struct range_case {
        const char *text;
        bool local;
        dump_time_range expected;
    };
    const range_case cases[] = {
        {"2026-12-01..2026-12-07", false, {false, 0, true, utc_at(2026, 12, 1), true, utc_at(2026, 12, 8) - 1}},
        {"2026-12-01..2026-12-07", true, {false, 0, true, local_at(2026, 12, 1), true, local_at(2026, 12, 8) - 1}},
        {"..2026-12-07", false, {false, 0, false, 0, true, utc_at(2026, 12, 8) - 1}},
        {"now-7d..", false, {false, 0, true, now - 7 * 86400, false, 0}},
        {"yesterday..today", true, {false, 0, true, local_at(2026, 12, 11), true, local_at(2026, 12, 13) - 1}},
        {"now-14d..now-7d", false, {false, 0, true, now - 14 * 86400, true, now - 7 * 86400}},
        {"build:-1", false, {true, -1, false, 0, false, 0}},
        {"build:-2", false, {true, -2, false, 0, false, 0}},
        {"build:12", false, {true, 12, false, 0, false, 0}},
    };
    for (const range_case &c : cases) {
        dump_time_range range;
        ASSERT_TRUE(dump_parse_time_range(c.text, now, c.local, &range)) << c.text;
        EXPECT_EQ(range.is_build, c.expected.is_build) << c.text;
        EXPECT_EQ(range.build, c.expected.build) << c.text;
        EXPECT_EQ(range.has_from, c.expected.has_from) << c.text;
        EXPECT_EQ(range.from, c.expected.from) << c.text;
        EXPECT_EQ(range.has_to, c.expected.has_to) << c.text;
        EXPECT_EQ(range.to, c.expected.to) << c.text;
    }
    for (const char *text : {"..", "", "2026-12-07", "2026-12-07..2026-12-01", "today..yesterday", "build:0",
                             "build:-0", "build:", "build:x", "build:01", "build:1x", "a..b", "1..2..3",
                             "2026-12-01..2026-12-02..2026-12-03", "20261201..", "build:1234567"}) {
        dump_time_range range;
        range.build = 99;
        EXPECT_FALSE(dump_parse_time_range(text, now, false, &range)) << text;
        EXPECT_EQ(range.build, 99) << text;
        // Only the range with no end at all is refused for that reason.
        EXPECT_EQ(dump_time_range_has_no_end(text), std::string(text) == "..") << text;
    }
    for (const range_case &c : cases)
        EXPECT_FALSE(dump_time_range_has_no_end(c.text)) << c.text;
}

// The test's p-value from U counted pair by pair, with the tie correction
// from the counts of each value.
double pairwise_p(const std::vector<int32_t> &a, const std::vector<int32_t> &b)
{
    double u = 0;
    for (const int32_t x : a)
        for (const int32_t y : b)
            u += x > y ? 1 : x == y ? 0.5 : 0;
    std::vector<int32_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    double ties = 0;
    for (size_t i = 0; i < all.size();) {
        size_t j = i;
        while (j < all.size() && all[j] == all[i])
            ++j;
        const double t = static_cast<double>(j - i);
        ties += t * t * t - t;
        i = j;
    }
    const double n1 = a.size(), n2 = b.size(), n = n1 + n2;
    const double variance = n1 * n2 / 12 * ((n + 1) - ties / (n * (n - 1)));
    if (variance <= 0)
        return 1;
    const double z = std::max(0.0, std::fabs(u - n1 * n2 / 2) - 0.5) / std::sqrt(variance);
    return std::erfc(z / std::sqrt(2.0));
}

TEST(SampleRanks, RankSumTestAgreesWithAPairwiseCount)
{
    // By hand: 1 2 3 against 4 5 6, U = 0, z = (4.5 - 0.5) / sqrt(5.25).
    const std::vector<int32_t> low = {1, 2, 3}, high = {4, 5, 6};
    EXPECT_NEAR(dump_rank_sum_p(low.data(), 3, high.data(), 3), 0.0809, 0.0001);
    EXPECT_NEAR(dump_rank_sum_p(high.data(), 3, low.data(), 3), 0.0809, 0.0001);
    const std::vector<int32_t> same = {7, 7, 7, 7};
    EXPECT_EQ(dump_rank_sum_p(same.data(), 2, same.data(), 4), 1.0);

    std::mt19937 random(60);
    for (int round = 0; round < 200; ++round) {
        std::vector<int32_t> a(1 + random() % 30), b(1 + random() % 30);
        const int shift = static_cast<int>(random() % 8);
        for (int32_t &v : a)
            v = static_cast<int32_t>(random() % 12);
        for (int32_t &v : b)
            v = static_cast<int32_t>(random() % 12) + shift;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_NEAR(dump_rank_sum_p(a.data(), a.size(), b.data(), b.size()), pairwise_p(a, b), 1e-9)
            << "round " << round;
    }
    // Thirty values each, a 60% shift in 8% noise: far beyond 0.001; the
    // same distribution twice: nowhere near it.
    std::normal_distribution<double> noise(1000, 80);
    std::vector<int32_t> before(30), after(30), again(30);
    for (size_t i = 0; i < 30; ++i) {
        before[i] = static_cast<int32_t>(noise(random));
        after[i] = static_cast<int32_t>(noise(random) * 1.6);
        again[i] = static_cast<int32_t>(noise(random));
    }
    for (auto *v : {&before, &after, &again})
        std::sort(v->begin(), v->end());
    EXPECT_LT(dump_rank_sum_p(before.data(), 30, after.data(), 30), 1e-6);
    EXPECT_GT(dump_rank_sum_p(before.data(), 30, again.data(), 30), 0.001);
}

TEST(BuildRuns, QuietGapsLongerThanTheGapCutBuilds)
{
    // Out of order, as concurrent writers append: a gap of exactly 600 s
    // stays inside a build, 601 s starts the next one.
    const std::vector<int64_t> times = {1000, 1600, 1300, 2201, 2202, 9000, 2201};
    const std::vector<uint32_t> keys = {2, 4, 2, 6, 6, 2, 8};
    std::vector<dump_build> builds;
    dump_split_builds(times, keys, 600, &builds);
    ASSERT_EQ(builds.size(), 3u);
    const int64_t expected[3][5] = {{1, 1000, 1600, 3, 2}, {2, 2201, 2202, 3, 2}, {3, 9000, 9000, 1, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(builds[i].number, expected[i][0]) << i;
        EXPECT_EQ(builds[i].start, expected[i][1]) << i;
        EXPECT_EQ(builds[i].end, expected[i][2]) << i;
        EXPECT_EQ(builds[i].records, static_cast<uint64_t>(expected[i][3])) << i;
        EXPECT_EQ(builds[i].files, static_cast<uint64_t>(expected[i][4])) << i;
    }
    // A longer gap joins the first two; no records, no builds.
    dump_split_builds(times, keys, 601, &builds);
    ASSERT_EQ(builds.size(), 2u);
    EXPECT_EQ(builds[0].records, 6u);
    EXPECT_EQ(builds[0].files, 4u);
    dump_split_builds({}, {}, 600, &builds);
    EXPECT_TRUE(builds.empty());

    // Builds named from either end.
    dump_split_builds(times, keys, 600, &builds);
    const struct {
        int64_t number;
        bool found;
        int64_t from, to;
    } named[] = {{-1, true, 9000, 9000}, {-2, true, 2201, 2202}, {1, true, 1000, 1600}, {3, true, 9000, 9000},
                 {-3, true, 1000, 1600}, {4, false, 0, 0},        {-4, false, 0, 0}};
    for (const auto &c : named) {
        dump_time_range range;
        range.is_build = true;
        range.build = c.number;
        const dump_build *build = dump_named_build(builds, range);
        EXPECT_EQ(build != nullptr, c.found) << c.number;
        if (build != nullptr && c.found) {
            EXPECT_EQ(build->start, c.from) << c.number;
            EXPECT_EQ(build->end, c.to) << c.number;
        }
    }
}

}  // namespace
