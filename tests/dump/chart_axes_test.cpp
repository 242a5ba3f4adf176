// The chart's axis arithmetic: round steps, value ranges, time steps, ticks
// and labels, each from a table of cases worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dump/chart/chart_axes.h"

namespace {

// A round step is the smallest of 1, 2 or 5 times a power of ten that is at or above the wanted
// step: 3 gives 5, 6 gives 10, 21 gives 50, and 0 gives 1.
TEST(ChartAxes, RoundStepsAndFloorDivision)
{
    const struct {
        int64_t wanted, step;
    } steps[] = {{0, 1}, {1, 1}, {2, 2}, {3, 5}, {5, 5}, {6, 10}, {11, 20}, {20, 20}, {21, 50}, {999, 1000},
                 {613566757, 1000000000}};
    for (const auto &c : steps)
        EXPECT_EQ(chart_round_step(c.wanted), c.step) << c.wanted;

    // Floor division rounds toward minus infinity, while C++'s / truncates: -7 / 2 gives -4 here,
    // not -3, and -1 / 60 gives -1, not 0.
    const struct {
        int64_t a, b, quotient;
    } divisions[] = {{7, 2, 3}, {-7, 2, -4}, {7, -2, -4}, {-7, -2, 3}, {-6, 2, -3}, {0, 5, 0}, {-1, 60, -1}};
    for (const auto &c : divisions)
        EXPECT_EQ(chart_floor_div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
}

// Each axis has a low end, a high end and a step; both ends are multiples of the step and enclose
// the range. There are at most eight ticks, counted as (high - low) / step + 1, so 0..100 in steps
// of 20 gives six.
TEST(ChartAxes, ValueAxisHoldsTheRangeInRoundSteps)
{
    const struct {
        int64_t low, high;
        chart_value_axis axis;
    } cases[] = {
        {0, 0, {-1, 1, 1}},        // a single value: one below, one above
        {101, 101, {100, 102, 1}},
        {5, 10, {5, 10, 1}},
        {0, 100, {0, 100, 20}},
        {-7, 13, {-10, 15, 5}},    // ends widened to multiples of the step
        {INT32_MIN, INT32_MAX, {-3000000000, 3000000000, 1000000000}},
    };
    for (const auto &c : cases) {
        const chart_value_axis axis = chart_make_value_axis(c.low, c.high);
        EXPECT_EQ(axis.low, c.axis.low) << c.low << ".." << c.high;
        EXPECT_EQ(axis.high, c.axis.high) << c.low << ".." << c.high;
        EXPECT_EQ(axis.step, c.axis.step) << c.low << ".." << c.high;
        EXPECT_LE((axis.high - axis.low) / axis.step + 1, 8) << c.low << ".." << c.high;
    }
}

// Short spans take a step in seconds and long ones a step in months. Span 7 keeps 1 second while
// span 8 needs 2, a year takes two months, and a span beyond every step gets the longest, 1200
// months.
TEST(ChartAxes, TimeStepPutsAtMostSevenTicksOnTheSpan)
{
    const struct {
        int64_t span;
        chart_time_step step;
    } cases[] = {
        {0, {CHART_STEP_SECONDS, 1}},
        {7, {CHART_STEP_SECONDS, 1}},
        {8, {CHART_STEP_SECONDS, 2}},
        {120, {CHART_STEP_SECONDS, 30}},  // the window of a single moment
        {3600, {CHART_STEP_SECONDS, 600}},
        {86400, {CHART_STEP_SECONDS, 21600}},
        {7 * 604800, {CHART_STEP_SECONDS, 604800}},
        {365 * 86400, {CHART_STEP_MONTHS, 2}},
        {100000000000, {CHART_STEP_MONTHS, 1200}},  // beyond every step: the longest
    };
    for (const auto &c : cases) {
        const chart_time_step step = chart_choose_time_step(c.span);
        EXPECT_EQ(step.unit, c.step.unit) << c.span;
        EXPECT_EQ(step.size, c.step.size) << c.span;
    }
}

// Ticks are the multiples of the step from the first one at or after from, up to and including to:
// 5..40 in tens gives 10 to 40. Month ticks fall on the first of a month, and both seconds and
// months work before the epoch, as -100..50 in minutes gives -60 and 0.
TEST(ChartAxes, TicksFallOnRoundTimesWithinTheRange)
{
    const int64_t jan15 = 1705276800;  // 2024-01-15
    const int64_t feb1 = 1706745600, mar1 = 1709251200, apr1 = 1711929600, jul1 = 1719792000,
                  oct1 = 1727740800;  // 2024
    const struct {
        const char *what;
        chart_time_step step;
        int64_t from, to;
        std::vector<int64_t> ticks;
    } cases[] = {
        {"seconds from between ticks", {CHART_STEP_SECONDS, 10}, 5, 40, {10, 20, 30, 40}},
        {"seconds from on a tick", {CHART_STEP_SECONDS, 10}, 10, 30, {10, 20, 30}},
        {"before the epoch", {CHART_STEP_SECONDS, 60}, -100, 50, {-60, 0}},
        {"weeks start on Mondays", {CHART_STEP_SECONDS, 604800}, 0, 2 * 604800, {345600, 950400}},
        {"months from mid-month", {CHART_STEP_MONTHS, 1}, jan15, apr1, {feb1, mar1, apr1}},
        {"quarters from a quarter's start", {CHART_STEP_MONTHS, 3}, apr1, oct1, {apr1, jul1, oct1}},
        {"years", {CHART_STEP_MONTHS, 12}, 1685577600 /* 2023-06-01 */, 1767225600 /* 2026-01-01 */,
         {1704067200, 1735689600, 1767225600}},
        {"months across the epoch", {CHART_STEP_MONTHS, 1}, -4000000, 0, {-2678400 /* 1969-12-01 */, 0}},
        {"no tick in the range", {CHART_STEP_SECONDS, 3600}, 1, 3599, {}},
    };
    // Compares whole vectors, an empty one when no multiple of 3600 lies within 1..3599.
    for (const auto &c : cases)
        EXPECT_EQ(chart_time_ticks(c.step, c.from, c.to), c.ticks) << c.what;
}

// A label shows only what the step changes. Steps of twelve months or more show the year, other
// month steps the year and month, and a day or a week the date. Steps down to a minute show hours
// and minutes, and shorter steps add seconds. The steps under a day are exactly those whose label
// has no date.
TEST(ChartAxes, TickLabelsFollowTheStep)
{
    const int64_t t = 1706794805;  // 2024-02-01T13:40:05Z
    const struct {
        chart_time_step step;
        const char *label;
        bool dated_below;
    } cases[] = {
        {{CHART_STEP_MONTHS, 24}, "2024", false},
        {{CHART_STEP_MONTHS, 12}, "2024", false},
        {{CHART_STEP_MONTHS, 6}, "2024-02", false},
        {{CHART_STEP_MONTHS, 1}, "2024-02", false},
        {{CHART_STEP_SECONDS, 604800}, "2024-02-01", false},
        {{CHART_STEP_SECONDS, 86400}, "2024-02-01", false},
        {{CHART_STEP_SECONDS, 43200}, "13:40", true},
        {{CHART_STEP_SECONDS, 60}, "13:40", true},
        {{CHART_STEP_SECONDS, 30}, "13:40:05", true},
        {{CHART_STEP_SECONDS, 1}, "13:40:05", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(chart_time_label(c.step, t).toStdString(), c.label) << c.step.unit << " " << c.step.size;
        EXPECT_EQ(chart_step_under_a_day(c.step), c.dated_below) << c.step.unit << " " << c.step.size;
    }
    // Dates work before the epoch too: -1 is the last second of 1969.
    EXPECT_EQ(chart_date_label(t).toStdString(), "2024-02-01");
    EXPECT_EQ(chart_date_label(-1).toStdString(), "1969-12-31");
}

// The wanted number of ticks is held to two through eight, as the bound below checks. 0..100 with
// at most three ticks takes steps of 50, asking for one still gives two ticks, and -7..13 with
// four widens to -10..20 in tens.
TEST(ChartAxes, FewerTicksForSmallPanelsAndNarrowCharts)
{
    const struct {
        int64_t low, high;
        int most;
        chart_value_axis axis;
    } values[] = {
        {0, 100, 3, {0, 100, 50}},
        {0, 100, 2, {0, 100, 100}},
        {0, 100, 1, {0, 100, 100}},    // never fewer than two ticks
        {0, 100, 20, {0, 100, 20}},    // nor more than eight
        {-7, 13, 4, {-10, 20, 10}},
    };
    for (const auto &c : values) {
        const chart_value_axis axis = chart_make_value_axis(c.low, c.high, c.most);
        EXPECT_EQ(axis.low, c.axis.low) << c.low << ".." << c.high << " " << c.most;
        EXPECT_EQ(axis.high, c.axis.high) << c.low << ".." << c.high << " " << c.most;
        EXPECT_EQ(axis.step, c.axis.step) << c.low << ".." << c.high << " " << c.most;
        EXPECT_LE((axis.high - axis.low) / axis.step + 1, std::max(2, std::min(8, c.most)));
    }
    // Time steps take the same limit: an hour in at most three ticks takes half hours, and a
    // request for 0 still gets at least two ticks.
    const struct {
        int64_t span;
        int most;
        chart_time_step step;
    } times[] = {
        {3600, 7, {CHART_STEP_SECONDS, 600}},
        {3600, 3, {CHART_STEP_SECONDS, 1800}},
        {3600, 0, {CHART_STEP_SECONDS, 1800}},  // at least two ticks
        {14 * 86400, 2, {CHART_STEP_SECONDS, 604800}},
    };
    for (const auto &c : times) {
        const chart_time_step step = chart_choose_time_step(c.span, c.most);
        EXPECT_EQ(step.unit, c.step.unit) << c.span << " " << c.most;
        EXPECT_EQ(step.size, c.step.size) << c.span << " " << c.most;
    }
}

// Values of ten thousand or more are written in k, M or G with as many decimals as the step needs,
// so steps of 50000 give 42.85M and steps of 5000000 give 45M. When the step is under a hundredth
// of the unit the value is written in full, as 1000040 for steps of 20.
TEST(ChartAxes, LargeValueLabelsInThousandsMillionsAndBillions)
{
    const struct {
        chart_value_axis axis;
        int64_t v;
        const char *label;
    } cases[] = {
        {{0, 100, 20}, 40, "40"},
        {{0, 5000, 1000}, 3000, "3000"},               // under ten thousand: as it is
        {{0, 1400000, 200000}, 200000, "0.2M"},
        {{0, 250000, 50000}, 150000, "150k"},
        {{0, 14000, 2000}, 0, "0"},
        {{42800000, 43200000, 50000}, 42850000, "42.85M"},
        {{40000000, 55000000, 5000000}, 45000000, "45M"},
        {{20000000, 55000000, 5000000}, 25000000, "25M"},
        {{-20000000, 20000000, 5000000}, -15000000, "-15M"},
        {{-3000000000, 3000000000, 1000000000}, -2000000000, "-2G"},
        {{0, 20000000000, 500000000}, 1500000000, "1.5G"},
        {{1000000, 1000100, 20}, 1000040, "1000040"},  // steps under a hundredth of a unit
    };
    for (const auto &c : cases)
        EXPECT_EQ(chart_value_label(c.axis, c.v).toStdString(), c.label) << c.v;
}

}  // namespace
