/*
 * Computes the numbers behind chart axes without drawing anything. Value axes come from
 * chart_make_value_axis, which widens a range to round 1-2-5 steps through chart_round_step and
 * chart_floor_div, and chart_value_label names their ticks in k, M or G. Time axes take a step
 * from the time_steps table through chart_choose_time_step. chart_time_ticks places their ticks on
 * multiples since the epoch or on month starts, and the label functions print them at the
 * precision the step needs. Times are seconds since the epoch, turned into calendar fields by
 * dump_civil_from_seconds.
 */
#include "dump/chart/chart_axes.h"

#include <algorithm>

#include "dump/text/time_text.h"

namespace {

// Ordered by length, shortest first: chart_choose_time_step returns the first that fits, and the
// longest step in seconds (two weeks) is shorter than the shortest month.
const chart_time_step time_steps[] = {
    {CHART_STEP_SECONDS, 1},       {CHART_STEP_SECONDS, 2},      {CHART_STEP_SECONDS, 5},
    {CHART_STEP_SECONDS, 10},      {CHART_STEP_SECONDS, 15},     {CHART_STEP_SECONDS, 30},
    {CHART_STEP_SECONDS, 60},      {CHART_STEP_SECONDS, 120},    {CHART_STEP_SECONDS, 300},
    {CHART_STEP_SECONDS, 600},     {CHART_STEP_SECONDS, 900},    {CHART_STEP_SECONDS, 1800},
    {CHART_STEP_SECONDS, 3600},    {CHART_STEP_SECONDS, 7200},   {CHART_STEP_SECONDS, 10800},
    {CHART_STEP_SECONDS, 21600},   {CHART_STEP_SECONDS, 43200},  {CHART_STEP_SECONDS, 86400},
    {CHART_STEP_SECONDS, 172800},  {CHART_STEP_SECONDS, 604800}, {CHART_STEP_SECONDS, 1209600},
    {CHART_STEP_MONTHS, 1},        {CHART_STEP_MONTHS, 2},       {CHART_STEP_MONTHS, 3},
    {CHART_STEP_MONTHS, 6},        {CHART_STEP_MONTHS, 12},      {CHART_STEP_MONTHS, 24},
    {CHART_STEP_MONTHS, 60},       {CHART_STEP_MONTHS, 120},     {CHART_STEP_MONTHS, 240},
    {CHART_STEP_MONTHS, 600},      {CHART_STEP_MONTHS, 1200},
};

QString two_digits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString date_text(const dump_civil_time &c)
{
    return QStringLiteral("%1-%2-%3").arg(QString::number(c.year), two_digits(c.month), two_digits(c.day));
}

}  // namespace

int64_t chart_round_step(int64_t wanted)
{
    // Tries 1, 2, 5, 10, 20, 50 and so on in turn: wanted 7 gives 10, wanted 2 gives 2, and wanted
    // 0 or below gives 1.
    for (int64_t power = 1;; power *= 10)
        for (int64_t m : {1, 2, 5})
            if (m * power >= wanted)
                return m * power;
}

int64_t chart_floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    // C++ division truncates towards zero, so when there is a remainder and the signs differ one
    // less rounds down: -7 / 2 truncates to -3 and gives -4 here.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

chart_value_axis chart_make_value_axis(int64_t low, int64_t high, int most_ticks)
{
    // The tick count is clamped to 2 to 8, so the division by most_value_ticks − 1 below is never
    // by zero.
    const int64_t most_value_ticks = most_ticks < 2 ? 2 : most_ticks > 8 ? 8 : most_ticks;
    if (low == high) {
        --low;
        ++high;
    }
    const int64_t span = high - low;
    chart_value_axis axis;
    // (span + n − 2) / (n − 1) is span / (n − 1) rounded up, so n − 1 steps cover the span: with 6
    // ticks, 0 to 37 wants 8, which rounds to a step of 10, and the ends round out to 0 and 40.
    axis.step = chart_round_step((span + most_value_ticks - 2) / (most_value_ticks - 1));
    axis.low = chart_floor_div(low, axis.step) * axis.step;
    // The high end rounds up to a multiple of the step through the negated floor.
    axis.high = -chart_floor_div(-high, axis.step) * axis.step;
    return axis;
}

QString chart_value_label(const chart_value_axis &axis, int64_t v)
{
    // The larger magnitude of the axis's two ends decides which unit applies, the same for every
    // tick of the axis.
    const int64_t highest = std::max(axis.high < 0 ? -axis.high : axis.high, axis.low < 0 ? -axis.low : axis.low);
    const struct {
        int64_t size;
        char suffix;
    } units[] = {{1000000000, 'G'}, {1000000, 'M'}, {1000, 'k'}};
    for (const auto &unit : units) {
        // Zero stays plain "0", and a unit is used only once the axis reaches both that unit and
        // ten thousand, so an axis up to 9000 is labelled in plain numbers.
        if (v == 0 || highest < std::max<int64_t>(unit.size, 10000))
            continue;
        // Steps too fine for two decimals of this unit: plain numbers, where
        // a larger count of a smaller unit would be no easier to read.
        if (axis.step * 100 < unit.size)
            break;
        // No decimals when the step is a whole number of units, one when it is whole tenths, else
        // two: a step of 50000 on a millions axis gives two, and 42850000 shows as "42.85M".
        const int decimals = axis.step % unit.size == 0 ? 0 : axis.step % (unit.size / 10) == 0 ? 1 : 2;
        const int64_t magnitude = v < 0 ? -v : v;
        QString text = v < 0 ? QStringLiteral("-") : QString();
        text += QString::number(magnitude / unit.size);
        if (decimals > 0) {
            // Steps are 1, 2 or 5 times a power of ten: at least a hundredth
            // of the unit here, so the decimals shown are exact.
            const int64_t fraction = (magnitude % unit.size) / (unit.size / (decimals == 1 ? 10 : 100));
            text += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, decimals, 10, QLatin1Char('0'));
        }
        return text + QLatin1Char(unit.suffix);
    }
    return QString::number(v);
}

chart_time_step chart_choose_time_step(int64_t span, int most_ticks)
{
    // At least two ticks; unlike value axes, no upper clamp.
    const int64_t most_time_ticks = most_ticks < 2 ? 2 : most_ticks;
    const int64_t average_month = 2629746;  // seconds in a Gregorian month on average
    for (const chart_time_step &s : time_steps) {
        // A month counts as its average length only for choosing; the ticks themselves still fall
        // on calendar month starts.
        const int64_t seconds = s.unit == CHART_STEP_SECONDS ? s.size : s.size * average_month;
        // For 3 hours (10800 s) with 7 ticks, 900 s would give 12 ticks, too many, while 1800 s
        // gives 6, so half-hour steps are chosen.
        if (span / seconds <= most_time_ticks)
            return s;
    }
    // No step fits: the longest, even though it puts more ticks than asked.
    return time_steps[sizeof time_steps / sizeof time_steps[0] - 1];
}

std::vector<int64_t> chart_time_ticks(const chart_time_step &step, int64_t from, int64_t to)
{
    std::vector<int64_t> ticks;
    if (step.unit == CHART_STEP_SECONDS) {
        // Weeks start on Mondays (1970-01-05 was one); shorter steps at
        // multiples of themselves since the epoch, which is midnight UTC.
        const int64_t origin = step.size % 604800 == 0 ? 4 * 86400 : 0;
        // The first tick is the smallest origin + k × size at or after from: size 60 and from 125
        // give 180, while from 120 gives 120 itself, since the −1 and +1 keep an exact multiple.
        for (int64_t t = (chart_floor_div(from - origin - 1, step.size) + 1) * step.size + origin; t <= to;
             t += step.size)
            ticks.push_back(t);
        return ticks;
    }
    const dump_civil_time c = dump_civil_from_seconds(from);
    int64_t month_index = c.year * 12 + (c.month - 1);  // months since year 0
    const bool on_month_start = c.day == 1 && c.hour == 0 && c.minute == 0 && c.second == 0;
    // A from inside a month moves on to the next month's start, so no tick falls before from.
    if (!on_month_start)
        ++month_index;
    // Rounds month_index up to a multiple of the step: index 24003 with a step of 6 becomes 24006.
    month_index = (chart_floor_div(month_index - 1, step.size) + 1) * step.size;
    for (;; month_index += step.size) {
        const int64_t year = chart_floor_div(month_index, 12);
        // Floor division keeps indices before year 0 in the right year; the remainder is the
        // 0-based month.
        const dump_civil_time tick = {year, static_cast<int>(month_index - year * 12) + 1, 1, 0, 0, 0};
        const int64_t t = dump_seconds_from_civil(tick);
        if (t > to)
            break;
        ticks.push_back(t);
    }
    return ticks;
}

QString chart_time_label(const chart_time_step &step, int64_t t)
{
    const dump_civil_time c = dump_civil_from_seconds(t);
    // Year steps are tested first because they are also month steps.
    if (step.unit == CHART_STEP_MONTHS && step.size % 12 == 0)
        return QString::number(c.year);
    if (step.unit == CHART_STEP_MONTHS)
        return QStringLiteral("%1-%2").arg(QString::number(c.year), two_digits(c.month));
    if (step.size >= 86400)
        return date_text(c);
    if (step.size >= 60)
        return QStringLiteral("%1:%2").arg(two_digits(c.hour), two_digits(c.minute));
    return QStringLiteral("%1:%2:%3").arg(two_digits(c.hour), two_digits(c.minute), two_digits(c.second));
}

bool chart_step_under_a_day(const chart_time_step &step)
{
    return step.unit == CHART_STEP_SECONDS && step.size < 86400;
}

QString chart_date_label(int64_t t)
{
    return date_text(dump_civil_from_seconds(t));
}

bool chart_step_in_days(const chart_time_step &step)
{
    return step.unit == CHART_STEP_SECONDS && step.size >= 86400;
}

QString chart_day_label(int64_t t)
{
    return two_digits(dump_civil_from_seconds(t).day);
}

QString chart_month_label(int64_t t)
{
    const dump_civil_time c = dump_civil_from_seconds(t);
    return QStringLiteral("%1-%2").arg(QString::number(c.year), two_digits(c.month));
}

void chart_value_range(int64_t low, int64_t high, int64_t usual_low, int64_t *from, int64_t *to)
{
    *from = low;
    *to = high;
    // Traced: low 50, high 200 and usual_low 80 give from 0, since 160 ≤ 200, while usual_low 150
    // gives from 150. Low -200 and high -50 give to 0, since -100 ≥ -200; the negative case
    // ignores usual_low, and mixed signs keep low to high.
    if (low >= 0 && usual_low * 2 <= high)
        *from = 0;
    else if (low >= 0)
        *from = usual_low;
    else if (high <= 0 && high * 2 >= low)
        *to = 0;
}
