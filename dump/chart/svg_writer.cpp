#include "dump/chart/svg_writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dump/chart/chart_axes.h"
#include "dump/chart/chart_text_metrics.h"
#include "dump/text/escape.h"
#include "dump/text/output_buffer.h"
#include "dump/text/output_file.h"
#include "dump/text/say.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "report/message_text.h"

namespace {

// Geometry of the picture, in pixels. Every text is placed with its width
// from the font's glyph metrics (chart_text_metrics.h) and its height from
// the font's ascender and descender, in a row or a column of its own.
const int edge = 4;                  // no text nearer to the picture's edges
const double font_size = 12;         // axis labels, legend names, units
const double stats_size = 11;        // legend numbers
const double title_size = 16;
const double least_font_size = 8;    // texts too wide shrink down to this, then are cut
const int title_y = 20;              // baselines of the title and the subtitle
const int subtitle_y = 39;
const int panels_top = 48;
const int unit_row = 16;             // above each plot: its unit
const int panel_gap = 8;             // under each plot
const int least_plot_height = 40;
const int least_margin_left = 24;    // the value labels' column, at the least
const int entry_height = 30;         // a legend entry: its name, its numbers under it
const int more_height = 16;          // the legend's "+N more" line
const int swatch_room = 22;          // the series's colour before its name
const int most_lines = 8;            // series drawn in one panel at most
const int least_beside_width = 560;  // narrower charts put the legends above the plots
const int most_marked_points = 60;   // series with more points get no marks
// Under the bottom plot: tick marks, the tick labels, a second row (dates
// or months where they change), the axis's name and the footer.
const int tick_length = 5;
const int axis_row = 15;
const int least_label_gap = 6;       // between two time labels

const char *const palette[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                               "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};
const int palette_size = sizeof palette / sizeof palette[0];
// Series beyond the palette's colours repeat them with dashes.
const char *const dashes[] = {"", "6 3", "2 3"};

// A series's legend numbers. Means of values from a thousand up are whole
// numbers (a tenth of a byte or of a millisecond in thousands tells
// nothing); smaller ones keep their decimal.
QString stats_text(const chart_series &series)
{
    if (series.count == 0)
        return QString();
    const int64_t largest = std::max<int64_t>(std::llabs(series.low), std::llabs(series.high));
    QString mean = chart_series_mean_text(series);
    if (largest >= 1000) {
        const double exact = static_cast<double>(series.sum) / static_cast<double>(series.count);
        mean = QString::number(static_cast<int64_t>(std::llround(exact)));
    }
    return dump_say(VLM_TR("Dump", "last %1, min %2, max %3, mean %4", "legend of a chart line; numbers"),
                    {vlm_number_arg(series.last), vlm_number_arg(series.low), vlm_number_arg(series.high), mean});
}

QString more_text(size_t left_out)
{
    return vlm_message_text(
        vlm_msg(VLM_TR("Dump", "+%1 more", "last line of a chart's legend; %1 is a number of lines not drawn"),
                {vlm_number_arg(static_cast<int64_t>(left_out))}));
}

// A text fitted into room pixels: in its size, or smaller down to
// least_font_size, then cut with an ellipsis at its end.
struct fitted {
    QString text;
    double size;
};

fitted fit_text(const QString &text, double room, double size, bool bold)
{
    const double wanted = chart_text_width(text, size, bold);
    if (wanted <= room)
        return {text, size};
    const double smaller = std::max(least_font_size, std::floor(size * room / wanted * 10) / 10);
    return {chart_elide_end(text, room, smaller, bold), smaller};
}

// A tick of the time axis: where, its label, and the text of the second row
// under it (empty where that row does not change).
struct time_tick {
    double x;
    QString label, second;
};

// Where one panel goes and its value scale.
struct panel_place {
    int top;                   // of the panel; its legend first when the legends are above the plots
    int plot_top, plot_bottom;
    int legend_top;
    size_t lines;              // series drawn
    chart_value_axis axis;
};

// Where everything goes.
struct layout {
    int width, height;
    bool beside;               // legends in a column right of the plots; else above each plot
    int plot_left, plot_right, plot_width;
    int legend_left, legend_width;
    int axis_top;              // the bottom plot's lower edge
    std::vector<panel_place> panels;
    std::vector<time_tick> ticks;
};

// The height of a legend of lines entries for series series.
int legend_height(size_t lines, size_t series)
{
    return static_cast<int>(lines) * entry_height + (lines < series ? more_height : 0);
}

// The series drawn of series series with room pixels for their legend: as
// many as fit, at most most_lines, at least one.
size_t lines_that_fit(size_t series, int room)
{
    size_t lines = std::min<size_t>(series, most_lines);
    while (lines > 1 && legend_height(lines, series) > room)
        --lines;
    return lines;
}

// The rows under the bottom plot down to the picture's edge: the tick
// labels' baseline a pixel under the tick marks plus the font's ascent, the
// second row and the axis's name a row further each (the name two pixels
// more), the footer's row when there is one.
int bottom_height(const dump_chart &chart)
{
    const double name_bottom =
        tick_length + 1 + chart_text_ascent(font_size) + 2 * axis_row + 2 + chart_text_descent(font_size);
    return static_cast<int>(std::ceil(name_bottom)) + (chart.footer.isEmpty() ? 0 : axis_row + 1) + edge;
}

// The value below which the first values of a series lie that would
// flatten the rest: the lowest of the columns' lows once the lowest fiftieth
// of them, and at least one, are left aside (the first records of a store
// whose running totals still rise: with builds a day apart, the first
// build's rise fills one column of a few dozen); the lowest value when
// there are fewer than ten columns.
int64_t usual_low(const chart_panel &panel, size_t lines, int64_t low)
{
    std::vector<int32_t> lows;
    for (size_t i = 0; i < lines; ++i)
        for (const chart_column &c : panel.series[i].columns)
            if (c.used)
                lows.push_back(c.low);
    if (lows.size() < 10)
        return low;
    const size_t at = std::max<size_t>(1, lows.size() / 50);
    std::nth_element(lows.begin(), lows.begin() + static_cast<std::ptrdiff_t>(at), lows.end());
    return std::max<int64_t>(low, lows[at]);
}

chart_value_axis panel_axis(const chart_panel &panel, size_t lines, int plot_height)
{
    int64_t low = INT64_MAX, high = INT64_MIN;
    for (size_t i = 0; i < lines; ++i) {
        const chart_series &series = panel.series[i];
        if (series.count == 0)
            continue;
        low = std::min<int64_t>(low, series.low);
        high = std::max<int64_t>(high, series.high);
    }
    if (low > high)
        low = high = 0;
    int64_t from = low, to = high;
    chart_value_range(low, high, usual_low(panel, lines, low), &from, &to);
    // A tick every 28 pixels at most, and never two labels nearer than
    // their height: rounding the ends out to whole steps can add a tick.
    // (The end labels are moved inside the plot by up to half their
    // height, towards their neighbours.)
    const double least_spacing = 1.5 * (chart_text_ascent(font_size) + chart_text_descent(font_size)) + 2;
    chart_value_axis axis;
    for (int most = plot_height / 28 + 1;; --most) {
        axis = chart_make_value_axis(from, to, most);
        const double ticks = static_cast<double>((axis.high - axis.low) / axis.step);
        if (most <= 2 || plot_height / ticks >= least_spacing)
            return axis;
    }
}

// The wall-clock time of t on the chart's time axis.
bool shown_local()
{
    return dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH;
}

// The ticks of the time axis for a plot from left to right, at most
// most_ticks of them.
std::vector<time_tick> ticks_of(int left, int right, int64_t from, int64_t span, int most_ticks)
{
    const chart_time_step step = chart_choose_time_step(span, most_ticks);
    // Local times (--local): the ticks fall on round wall-clock times, and
    // are labelled with them; wall times that a change of offset skips have
    // no tick.
    const bool local = shown_local();
    const int64_t wall_from = local ? from + dump_local_offset(from) : from;
    const int64_t wall_to = local ? from + span + dump_local_offset(from + span) : from + span;
    std::vector<time_tick> ticks;
    QString previous;
    for (const int64_t wall : chart_time_ticks(step, wall_from, wall_to)) {
        const int64_t t = local ? dump_seconds_from_wall(wall) : wall;
        if (local && (t < from || t > from + span || t + dump_local_offset(t) != wall))
            continue;
        time_tick tick;
        tick.x = left + static_cast<double>(t - from) * (right - left) / static_cast<double>(span);
        QString second;
        if (chart_step_in_days(step)) {
            tick.label = chart_day_label(wall);
            second = chart_month_label(wall);
        } else {
            tick.label = chart_time_label(step, wall);
            if (chart_step_under_a_day(step))
                second = chart_date_label(wall);
        }
        if (second != previous)
            tick.second = second;
        previous = second;
        ticks.push_back(tick);
    }
    return ticks;
}

// The centre of a label of width w at x, moved inside the picture.
double label_centre(double x, double w, int width)
{
    return std::min(std::max(x, edge + w / 2), width - edge - w / 2);
}

// Whether the labels of a row (label or second) keep apart; with drop, the
// labels that would come too near the one before are emptied instead.
bool row_apart(std::vector<time_tick> *ticks, bool second, int width, bool drop)
{
    double last_right = -1e9;
    for (time_tick &tick : *ticks) {
        QString &text = second ? tick.second : tick.label;
        if (text.isEmpty())
            continue;
        const double w = chart_text_width(text, font_size);
        const double centre = label_centre(tick.x, w, width);
        if (centre - w / 2 < last_right + least_label_gap) {
            if (!drop)
                return false;
            text.clear();
            continue;
        }
        last_right = centre + w / 2;
    }
    return true;
}

// The most ticks whose labels keep apart, at natural steps.
std::vector<time_tick> time_ticks(const layout &l, int64_t from, int64_t span)
{
    for (int most = std::max(2, l.plot_width / 24); most > 2; --most) {
        std::vector<time_tick> ticks = ticks_of(l.plot_left, l.plot_right, from, span, most);
        if (row_apart(&ticks, false, l.width, false) && row_apart(&ticks, true, l.width, false))
            return ticks;
    }
    std::vector<time_tick> ticks = ticks_of(l.plot_left, l.plot_right, from, span, 2);
    row_apart(&ticks, false, l.width, true);
    row_apart(&ticks, true, l.width, true);
    return ticks;
}

// The widest legend entry of the drawn series.
double widest_entry(const dump_chart &chart, const std::vector<panel_place> &panels)
{
    double widest = 0;
    for (size_t p = 0; p < chart.panels.size(); ++p) {
        const std::vector<chart_series> &series = chart.panels[p].series;
        for (size_t i = 0; i < panels[p].lines; ++i)
            widest = std::max({widest, chart_text_width(series[i].name, font_size, true),
                               chart_text_width(stats_text(series[i]), stats_size)});
        if (panels[p].lines < series.size())
            widest = std::max(widest, chart_text_width(more_text(series.size() - panels[p].lines), font_size));
    }
    return swatch_room + widest;
}

layout make_layout(const dump_chart &chart)
{
    layout l;
    l.width = chart.width;
    l.beside = chart.width >= least_beside_width;
    const int panels = static_cast<int>(chart.panels.size());
    const int bottom = bottom_height(chart);
    // Heights: each panel as tall as the picture allows, the picture taller
    // than asked when a panel would have less than a plot and one legend
    // entry.
    int least_panel = unit_row + least_plot_height + panel_gap;
    for (const chart_panel &panel : chart.panels)
        if (!l.beside && !panel.series.empty())
            least_panel = std::max(least_panel, unit_row + least_plot_height + panel_gap +
                                                    legend_height(1, panel.series.size()));
    l.height = std::max(chart.height, panels_top + std::max(1, panels) * least_panel + bottom);
    const int panel_height = panels > 0 ? (l.height - panels_top - bottom) / panels : 0;
    for (int p = 0; p < panels; ++p) {
        const size_t series = chart.panels[static_cast<size_t>(p)].series.size();
        panel_place place;
        place.top = panels_top + p * panel_height;
        place.plot_bottom = place.top + panel_height - panel_gap;
        if (l.beside) {
            // The legend's column runs from the panel's top to its plot's
            // bottom.
            place.lines = lines_that_fit(series, panel_height - panel_gap);
            place.legend_top = place.top;
            place.plot_top = place.top + unit_row;
        } else {
            // Above the plot, in at most half of the panel beyond the
            // least plot.
            const int room = std::min(panel_height - unit_row - panel_gap - least_plot_height,
                                      std::max(legend_height(1, series), (panel_height - unit_row - panel_gap) / 2));
            place.lines = lines_that_fit(series, room);
            place.legend_top = place.top;
            place.plot_top = place.top + (series > 0 ? legend_height(place.lines, series) : 0) + unit_row;
        }
        place.axis = panel_axis(chart.panels[static_cast<size_t>(p)], place.lines, place.plot_bottom - place.plot_top);
        l.panels.push_back(place);
    }
    l.axis_top = panels > 0 ? l.panels.back().plot_bottom : l.height - bottom;

    // Widths: the value labels' column on the left, the legends' column on
    // the right when they are beside the plots.
    double widest_label = 0;
    for (const panel_place &place : l.panels)
        for (int64_t v = place.axis.low; v <= place.axis.high; v += place.axis.step)
            widest_label = std::max(widest_label, chart_text_width(chart_value_label(place.axis, v), font_size));
    l.plot_left = edge + std::max(least_margin_left, static_cast<int>(std::ceil(widest_label)) + tick_length + 4);
    if (l.beside) {
        l.legend_width = static_cast<int>(std::ceil(std::min(std::max(widest_entry(chart, l.panels), 140.0),
                                                             chart.width * 0.34)));
        l.legend_left = chart.width - edge - l.legend_width;
        l.plot_right = l.legend_left - 16;
    } else {
        l.legend_left = edge;
        l.legend_width = chart.width - 2 * edge;
        l.plot_right = chart.width - edge - 12;
    }
    l.plot_width = l.plot_right - l.plot_left;
    if (panels > 0)
        l.ticks = time_ticks(l, chart.time_from, chart.time_span);
    return l;
}

// A coordinate with one decimal, whatever the process's locale.
void write_coordinate(output_buffer *out, double value)
{
    const long tenths = std::lround(value * 10);
    if (tenths < 0)
        output_char(out, '-');
    const long magnitude = tenths < 0 ? -tenths : tenths;
    output_int(out, magnitude / 10);
    if (magnitude % 10 != 0) {
        output_char(out, '.');
        output_char(out, static_cast<char>('0' + magnitude % 10));
    }
}


// A text at x, y (its baseline), anchored "start", "middle" or "end", in
// size pixels, bold or not, with extra attributes (each led by a space).
void write_text(output_buffer *out, double x, double y, const char *anchor, const QString &text, double size,
                bool bold, const char *extra = "")
{
    output_text(out, "<text x=\"");
    write_coordinate(out, x);
    output_text(out, "\" y=\"");
    write_coordinate(out, y);
    output_text(out, "\" text-anchor=\"");
    output_text(out, anchor);
    output_text(out, "\" font-size=\"");
    write_coordinate(out, size);
    output_char(out, '"');
    if (bold)
        output_text(out, " font-weight=\"bold\"");
    output_text(out, extra);
    output_char(out, '>');
    dump_write_svg_text(out, text);
    output_text(out, "</text>\n");
}

// A line of text centred on the picture, fitted into its width.
void write_fitted_text(output_buffer *out, int width, double y, const QString &text, double size, bool bold,
                       const char *extra)
{
    const fitted f = fit_text(text, width - 2 * edge, size, bold);
    write_text(out, width / 2.0, y, "middle", f.text, f.size, bold, extra);
}

void write_line(output_buffer *out, double x1, double y1, double x2, double y2, const char *style)
{
    output_text(out, "<line x1=\"");
    write_coordinate(out, x1);
    output_text(out, "\" y1=\"");
    write_coordinate(out, y1);
    output_text(out, "\" x2=\"");
    write_coordinate(out, x2);
    output_text(out, "\" y2=\"");
    write_coordinate(out, y2);
    output_text(out, "\" ");
    output_text(out, style);
    output_text(out, "/>\n");
}

void write_frame(output_buffer *out, int left, int top, int width, int height, const char *style)
{
    output_text(out, "<rect x=\"");
    output_int(out, left);
    output_text(out, "\" y=\"");
    output_int(out, top);
    output_text(out, "\" width=\"");
    output_int(out, width);
    output_text(out, "\" height=\"");
    output_int(out, height);
    output_text(out, "\" ");
    output_text(out, style);
    output_text(out, "/>\n");
}

// --- Time axis -----------------------------------------------------------

// The ticks' marks and labels under the bottom plot, and the axis's name.
void write_time_labels(output_buffer *out, const layout &l)
{
    const int bottom = l.axis_top;
    const double label_y = bottom + tick_length + 1 + chart_text_ascent(font_size);
    for (const time_tick &tick : l.ticks) {
        write_line(out, tick.x, bottom, tick.x, bottom + tick_length, "stroke=\"#444\"");
        if (!tick.label.isEmpty())
            write_text(out, label_centre(tick.x, chart_text_width(tick.label, font_size), l.width), label_y, "middle",
                       tick.label, font_size, false, " class=\"tick\"");
        if (!tick.second.isEmpty())
            write_text(out, label_centre(tick.x, chart_text_width(tick.second, font_size), l.width),
                       label_y + axis_row, "middle", tick.second, font_size, false, " class=\"tick\" fill=\"#555\"");
    }
    const QString name = shown_local()
                             ? vlm_translated(VLM_TR("Dump", "local time", "label of the time axis of a chart"))
                             : vlm_translated(VLM_TR("Dump", "time (UTC)", "label of the time axis of a chart"));
    const fitted f = fit_text(name, l.width - 2 * edge, font_size, false);
    const double w = chart_text_width(f.text, f.size);
    write_text(out, label_centre((l.plot_left + l.plot_right) / 2.0, w, l.width), label_y + 2 * axis_row + 2,
               "middle", f.text, f.size, false);
}

// --- Value axis ------------------------------------------------------------

double value_y(const panel_place &p, int64_t v)
{
    return p.plot_bottom - static_cast<double>(v - p.axis.low) * (p.plot_bottom - p.plot_top) /
                               static_cast<double>(p.axis.high - p.axis.low);
}

void write_value_axis(output_buffer *out, const layout &l, const panel_place &p)
{
    double last_top = 1e9;  // of the label under this one
    for (int64_t v = p.axis.low; v <= p.axis.high; v += p.axis.step) {
        const double y = value_y(p, v);
        write_line(out, l.plot_left, y, l.plot_right, y, "stroke=\"#e4e4e4\"");
        write_line(out, l.plot_left - tick_length, y, l.plot_left, y, "stroke=\"#444\"");
        // Centred on its tick, but inside the plot's height, clear of the
        // unit above and the time labels below; a label that would touch
        // the one under it is left out (a plot at its least height).
        const double baseline = std::min(std::max(y + 4, p.plot_top + chart_text_ascent(font_size)),
                                         p.plot_bottom - chart_text_descent(font_size));
        if (baseline + chart_text_descent(font_size) + 1 > last_top)
            continue;
        last_top = baseline - chart_text_ascent(font_size);
        write_text(out, l.plot_left - tick_length - 3, baseline, "end", chart_value_label(p.axis, v), font_size,
                   false);
    }
}

// An axis that does not reach zero is marked by a break, two slanted
// strokes across its end away from zero.
void write_axis_break(output_buffer *out, const layout &l, const panel_place &p)
{
    if (p.axis.low <= 0 && p.axis.high >= 0)
        return;
    const double y = p.axis.low > 0 ? p.plot_bottom - 7 : p.plot_top + 7;
    output_text(out, "<g class=\"axis-break\">\n");
    write_frame(out, l.plot_left - 4, static_cast<int>(y) - 3, 8, 6, "fill=\"white\"");
    write_line(out, l.plot_left - 5, y - 1, l.plot_left + 5, y - 5, "stroke=\"#444\"");
    write_line(out, l.plot_left - 5, y + 5, l.plot_left + 5, y + 1, "stroke=\"#444\"");
    output_text(out, "</g>\n");
}

// --- Series and legends ----------------------------------------------------

void write_style(output_buffer *out, int colour)
{
    output_text(out, "stroke=\"");
    output_text(out, palette[colour % palette_size]);
    output_char(out, '"');
    const char *dash = dashes[(colour / palette_size) % 3];
    if (*dash != '\0') {
        output_text(out, " stroke-dasharray=\"");
        output_text(out, dash);
        output_char(out, '"');
    }
}

// The x of the middle of column c of a series's columns on the plot.
double column_x(const layout &l, const chart_series &series, int c)
{
    return l.plot_left + (c + 0.5) * l.plot_width / static_cast<double>(series.columns.size());
}

void write_polyline(output_buffer *out, const layout &l, const chart_series &series, const panel_place &p,
                    int colour)
{
    output_text(out, "<polyline fill=\"none\" stroke-width=\"1.6\" stroke-linecap=\"round\" "
                     "stroke-linejoin=\"round\" ");
    write_style(out, colour);
    output_text(out, " points=\"");
    int points = 0;
    const auto point = [&](double x, int32_t v) {
        if (points++ > 0)
            output_char(out, ' ');
        write_coordinate(out, x);
        output_char(out, ',');
        write_coordinate(out, value_y(p, v));
    };
    const int columns = static_cast<int>(series.columns.size());
    double last_x = 0;
    int32_t last_v = 0;
    for (int c = 0; c < columns; ++c) {
        const chart_column &e = series.columns[static_cast<size_t>(c)];
        if (!e.used)
            continue;
        const double x = column_x(l, series, c);
        const int32_t first = e.low_first ? e.low : e.high;
        const int32_t second = e.low_first ? e.high : e.low;
        point(x, first);
        if (second != first)
            point(x, second);
        last_x = x;
        last_v = second;
    }
    // A lone point is drawn as a dot by its round line cap.
    if (points == 1)
        point(last_x, last_v);
    output_text(out, "\"/>\n");

    // Few points: each gets a mark, so that single measures can be seen.
    if (points > most_marked_points)
        return;
    for (int c = 0; c < columns; ++c) {
        const chart_column &e = series.columns[static_cast<size_t>(c)];
        for (int k = 0; e.used && k < (e.low == e.high ? 1 : 2); ++k) {
            output_text(out, "<circle r=\"3\" cx=\"");
            write_coordinate(out, column_x(l, series, c));
            output_text(out, "\" cy=\"");
            write_coordinate(out, value_y(p, k == 0 ? e.low : e.high));
            output_text(out, "\" fill=\"");
            output_text(out, palette[colour % palette_size]);
            output_text(out, "\"/>\n");
        }
    }
}

// One legend entry at top: the series's colour and its name, and under the
// name its last, lowest, highest and mean values.
void write_legend_entry(output_buffer *out, const layout &l, const chart_series &series, int colour, int top)
{
    output_text(out, "<line x1=\"");
    output_int(out, l.legend_left);
    output_text(out, "\" x2=\"");
    output_int(out, l.legend_left + swatch_room - 6);
    output_text(out, "\" y1=\"");
    output_int(out, top + 8);
    output_text(out, "\" y2=\"");
    output_int(out, top + 8);
    output_text(out, "\" stroke-width=\"2.5\" ");
    write_style(out, colour);
    output_text(out, "/>\n");
    const double room = l.legend_width - swatch_room;
    const double x = l.legend_left + swatch_room;
    // Names keep their end, where the names of files differ; a name cut
    // short is whole in the tooltip of its line.
    const QString name = chart_elide_middle(series.name, room, font_size, true);
    if (name != series.name) {
        output_text(out, "<g class=\"cut-name\"><title>");
        dump_write_svg_text(out, series.name);
        output_text(out, "</title>\n");
    }
    write_text(out, x, top + 12, "start", name, font_size, true, " class=\"name\"");
    if (name != series.name)
        output_text(out, "</g>\n");
    if (series.count > 0) {
        const fitted f = fit_text(stats_text(series), room, stats_size, false);
        write_text(out, x, top + 26, "start", f.text, f.size, false, " class=\"stats\" fill=\"#333\"");
    }
}

void write_panel(output_buffer *out, const layout &l, const chart_panel &panel, int index)
{
    const panel_place &p = l.panels[static_cast<size_t>(index)];
    output_text(out, "<g class=\"panel\">\n");
    for (const time_tick &tick : l.ticks)
        write_line(out, tick.x, p.plot_top, tick.x, p.plot_bottom, "stroke=\"#e4e4e4\"");
    write_value_axis(out, l, p);
    if (!panel.unit.isEmpty()) {
        const fitted f = fit_text(panel.unit, l.plot_right - edge, font_size, false);
        write_text(out, edge, p.plot_top - 4, "start", f.text, f.size, false, " class=\"unit\" fill=\"#555\"");
    }
    // The lines stay inside the plot: values below an axis that starts
    // near the data run off its edge.
    output_text(out, "<clipPath id=\"plot");
    output_int(out, index);
    output_text(out, "\">");
    write_frame(out, l.plot_left - 3, p.plot_top - 3, l.plot_width + 6, p.plot_bottom - p.plot_top + 6, "");
    output_text(out, "</clipPath>\n<g clip-path=\"url(#plot");
    output_int(out, index);
    output_text(out, ")\">\n");
    // One series: the panel's colour; several: one colour each.
    const bool one = panel.series.size() == 1;
    for (size_t i = 0; i < p.lines; ++i)
        write_polyline(out, l, panel.series[i], p, one ? index : static_cast<int>(i));
    output_text(out, "</g>\n");
    for (size_t i = 0; i < p.lines; ++i)
        write_legend_entry(out, l, panel.series[i], one ? index : static_cast<int>(i),
                           p.legend_top + entry_height * static_cast<int>(i));
    if (p.lines < panel.series.size())
        write_text(out, l.legend_left + swatch_room, p.legend_top + entry_height * static_cast<int>(p.lines) + 12,
                   "start", chart_elide_end(more_text(panel.series.size() - p.lines), l.legend_width - swatch_room,
                                            font_size),
                   font_size, false, " class=\"more\" fill=\"#555\"");
    write_frame(out, l.plot_left, p.plot_top, l.plot_width, p.plot_bottom - p.plot_top, "fill=\"none\" stroke=\"#444\"");
    write_axis_break(out, l, p);
    output_text(out, "</g>\n");
}

void write_chart(output_buffer *out, const dump_chart &chart)
{
    const layout l = make_layout(chart);
    output_text(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    output_text(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    output_int(out, l.width);
    output_text(out, "\" height=\"");
    output_int(out, l.height);
    output_text(out, "\" viewBox=\"0 0 ");
    output_int(out, l.width);
    output_char(out, ' ');
    output_int(out, l.height);
    // The texts are laid out with DejaVu Sans's glyph widths: it comes first.
    output_text(out, "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\">\n<title>");
    dump_write_svg_text(out, chart.title);
    output_text(out, "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    write_fitted_text(out, l.width, title_y, chart.title, title_size, true, " class=\"title\"");
    if (!chart.subtitle.isEmpty())
        write_fitted_text(out, l.width, subtitle_y, chart.subtitle, font_size, false, " class=\"subtitle\" fill=\"#555\"");

    if (!chart.note.isEmpty() || chart.panels.empty()) {
        const int bottom = l.height - edge - (chart.footer.isEmpty() ? 0 : axis_row + 6);
        write_frame(out, edge, panels_top, l.width - 2 * edge, bottom - panels_top, "fill=\"#f6f6f6\" stroke=\"#ccc\"");
        const fitted f = fit_text(chart.note, l.width - 4 * edge, 14, false);
        write_text(out, l.width / 2.0, (panels_top + bottom) / 2.0 + 5, "middle", f.text, f.size, false,
                   " class=\"note\" fill=\"#555\"");
    } else {
        for (size_t i = 0; i < chart.panels.size(); ++i)
            write_panel(out, l, chart.panels[i], static_cast<int>(i));
        write_time_labels(out, l);
    }
    if (!chart.footer.isEmpty()) {
        const fitted f = fit_text(chart.footer, l.width - 2 * edge, font_size, false);
        write_text(out, edge, l.height - edge - chart_text_descent(f.size) - 1, "start", f.text, f.size, false,
                   " class=\"footer\" fill=\"#555\"");
    }
    output_text(out, "</svg>\n");
}

// The chart's buffer: one per process, too large for the stack.
output_buffer chart_output;

}  // namespace

int dump_chart_plot_width(int width)
{
    // The plot is never wider than the picture less its edges and the
    // narrowest value labels; the layout maps the columns onto the plot's
    // actual width.
    return width - 2 * edge - least_margin_left;
}

void dump_chart_set_times(dump_chart *chart, int64_t first, int64_t last)
{
    chart->time_from = first;
    chart->time_span = last - first;
    if (chart->time_span <= 0) {
        chart->time_from = first - 60;
        chart->time_span = 120;
    }
}

void dump_draw_chart(const dump_chart &chart, output_buffer *out)
{
    write_chart(out, chart);
}

dump_status dump_write_chart(const dump_chart &chart, const char *svg_name)
{
    return dump_publish_svg(svg_name, [&chart](output_buffer *out) { write_chart(out, chart); });
}

dump_status dump_publish_svg(const char *svg_name, const std::function<void(output_buffer *)> &draw)
{
    const bool standard = strcmp(svg_name, "-") == 0;
    dump_output_file file;
    int reason = standard ? 0 : dump_output_open(&file, svg_name, DUMP_OUTPUT_DOCUMENT);
    if (reason == 0) {
        output_open(&chart_output, standard ? stdout : file.stream);
        draw(&chart_output);
        reason = output_flush(&chart_output) ? 0 : errno != 0 ? errno : EIO;
        if (!standard)
            reason = dump_output_close(&file, reason);
    }
    if (reason != 0) {
        vlm_report_error(
            dump_say(VLM_TR("Dump", "Unable to write the chart %1: %2", "%1 is a file name; %2 a system message"),
                     {vlm_bytes_arg(svg_name), dump_output_reason(reason)}));
        return DUMP_FAILURE;
    }
    return DUMP_OK;
}
