// Axis arithmetic of vlm_dump's charts: round steps, the value axis's range,
// the time axis's step, its ticks and their labels. Pure functions, no
// drawing; the SVG writer (svg_writer.cpp) places what they return.
#ifndef VLM_DUMP_CHART_AXES_H
#define VLM_DUMP_CHART_AXES_H

#include <QString>
#include <cstdint>
#include <vector>

// The smallest of 1, 2, 5 times a power of ten that is at least wanted.
int64_t chart_round_step(int64_t wanted);

// a / b rounded towards minus infinity (b not 0).
int64_t chart_floor_div(int64_t a, int64_t b);

// The value axis: from low to high (both multiples of step) in round steps,
// at most eight ticks.
struct chart_value_axis {
    int64_t low, high, step;
};

// The axis that holds every value from low to high (low <= high) with at
// most most_ticks ticks (2 to 8; 8 without it). A single value gets a range
// of one below and one above it.
chart_value_axis chart_make_value_axis(int64_t low, int64_t high, int most_ticks = 8);

// The range a value axis shows, from *from to *to, for values from low to
// high (low <= high), most of which (all but the first records of a store
// whose running totals still rise) are at least usual_low (low <= usual_low
// <= high). Zero is included when the values, or most of them, would still
// fill at least half of the axis: from 0 to high for values of one sign
// whose usual low is at most half their high (from low to 0 for negative
// values whose high is at most half their low), low to high for values of
// both signs; else the axis starts near the values, at usual_low (values
// below it run off the plot), and the chart marks the break at the end away
// from zero.
void chart_value_range(int64_t low, int64_t high, int64_t usual_low, int64_t *from, int64_t *to);

// The label of tick v of axis: from a highest magnitude of ten thousand up,
// in thousands (k), millions (M) or billions (G), the largest unit that
// magnitude reaches, with the decimals (at most two) that tell the axis's
// steps apart; v itself when v is 0, under ten thousand, or when that unit's
// steps need more decimals: "5000", "250k", "42.85M", "-2G", "1000040".
QString chart_value_label(const chart_value_axis &axis, int64_t v);

// A step of the time axis: seconds (1 s to 2 weeks) or calendar months
// (1 month to 100 years).
enum chart_step_unit { CHART_STEP_SECONDS, CHART_STEP_MONTHS };

struct chart_time_step {
    chart_step_unit unit;
    int64_t size;  // seconds, or months
};

// The shortest step that puts at most most_ticks ticks (at least 2; 7
// without it) on span seconds (a month counted as an average Gregorian
// month); the longest step for larger spans.
chart_time_step chart_choose_time_step(int64_t span, int most_ticks = 7);

// The tick times (seconds since the epoch) of step from the first at or after
// from to the last at or before to. Steps of whole weeks start on Mondays,
// other steps in seconds at multiples of themselves since the epoch, steps in
// months on the first of a month whose number since year 0 is a multiple.
std::vector<int64_t> chart_time_ticks(const chart_time_step &step, int64_t from, int64_t to);

// The label of the tick at time t (UTC): the year for steps of whole years,
// "YYYY-MM" for other month steps, the date for steps of a day or more,
// "HH:MM" for steps of a minute or more, else "HH:MM:SS".
QString chart_time_label(const chart_time_step &step, int64_t t);

// True for steps under a day, whose labels carry no date: the chart writes
// the date ("YYYY-MM-DD", chart_date_label) on a second line where it changes.
bool chart_step_under_a_day(const chart_time_step &step);
QString chart_date_label(int64_t t);

// True for steps of one day up to two weeks, whose ticks are labelled with
// the day of the month (chart_day_label, "07"): the chart writes the month
// ("YYYY-MM", chart_month_label) on a second line where it changes.
bool chart_step_in_days(const chart_time_step &step);
QString chart_day_label(int64_t t);
QString chart_month_label(int64_t t);

#endif
