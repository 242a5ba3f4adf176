#include "dump/chart/svg_writer.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "printer/console_output.h"
#include "report/message_text.h"
#include "dump/chart/chart_axes.h"
#include "dump/output_buffer.h"
#include "dump/time_text.h"

namespace {

// Geometry of the picture, in pixels.
const int margin_left = 76;          // the value axes' labels
const int margin_right = 32;          // room for half a time label
const int panels_top = 64;           // under the title and the subtitle
const int margin_bottom = 72;        // the time axis's labels
const int legend_line_height = 16;   // a legend line in a panel's header
const int panel_gap = 10;            // between a plot and the next header
const int least_plot_height = 60;    // a panel's plot, at the least
const int most_marked_points = 60;   // series with more points get no marks

const char *const palette[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                               "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};
const int palette_size = sizeof palette / sizeof palette[0];
// Series beyond the palette's colours repeat them with dashes.
const char *const dashes[] = {"", "6 3", "2 3"};

// The rough width in pixels of text in the chart's 12-pixel sans-serif
// font; bold or not, a little more than most glyphs take.
double text_width(const QString &text, double font_size = 12)
{
    return text.size() * font_size * 0.62;
}

// A series's legend numbers.
QString stats_text(const chart_series &series)
{
    if (series.count == 0)
        return QString();
    return QCoreApplication::translate("Dump", "last %1, min %2, max %3, mean %4", "legend of a chart line; numbers")
        .arg(QString::number(series.last), QString::number(series.low), QString::number(series.high),
             chart_series_mean_text(series));
}

// Where the panels go.
struct layout {
    int width, height;
    int plot_left, plot_right, plot_width;
    int lines_per_series;  // 1: name and numbers on one legend line; 2: numbers under the name
    int header;            // a panel's legend lines
    int panel_height;      // header, plot and gap
};

layout make_layout(const dump_chart &chart)
{
    layout l;
    l.width = chart.width;
    l.plot_left = margin_left;
    l.plot_right = chart.width - margin_right;
    l.plot_width = l.plot_right - l.plot_left;
    size_t most_series = 1;
    l.lines_per_series = 1;
    for (const chart_panel &panel : chart.panels) {
        most_series = std::max(most_series, panel.series.size());
        for (const chart_series &series : panel.series)
            if (24 + text_width(series.name) + 16 + text_width(stats_text(series)) > l.plot_width)
                l.lines_per_series = 2;
    }
    l.header = 6 + legend_line_height * l.lines_per_series * static_cast<int>(most_series);
    const int panels = std::max<int>(1, static_cast<int>(chart.panels.size()));
    const int least_height = panels_top + panels * (l.header + least_plot_height + panel_gap) + margin_bottom;
    l.height = std::max(chart.height, least_height);
    l.panel_height = (l.height - panels_top - margin_bottom) / panels;
    return l;
}

int panel_plot_top(const layout &l, int panel)
{
    return panels_top + panel * l.panel_height + l.header;
}

int panel_plot_bottom(const layout &l, int panel)
{
    return panels_top + (panel + 1) * l.panel_height - panel_gap;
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

void write_escaped(output_buffer *out, const QString &text)
{
    for (char c : text.toUtf8()) {
        switch (c) {
        case '&': output_text(out, "&amp;"); break;
        case '<': output_text(out, "&lt;"); break;
        case '>': output_text(out, "&gt;"); break;
        case '"': output_text(out, "&quot;"); break;
        default:
            // Control characters are not allowed in XML 1.0 texts, and a
            // chart written to a terminal must not carry escape sequences:
            // they are shown escaped, as in the other text outputs.
            if (vlm_is_control_byte(static_cast<unsigned char>(c))) {
                char escape[5];
                vlm_control_escape(static_cast<unsigned char>(c), escape);
                output_bytes(out, escape, 4);
            } else {
                output_char(out, c);
            }
        }
    }
}

void write_text(output_buffer *out, double x, double y, const char *anchor, const QString &text,
                const char *extra = "")
{
    output_text(out, "<text x=\"");
    write_coordinate(out, x);
    output_text(out, "\" y=\"");
    write_coordinate(out, y);
    output_text(out, "\" text-anchor=\"");
    output_text(out, anchor);
    output_text(out, "\"");
    output_text(out, extra);
    output_char(out, '>');
    write_escaped(out, text);
    output_text(out, "</text>\n");
}

// A line of text centred on a picture width pixels wide, in a smaller font
// when it would be wider.
void write_fitted_text(output_buffer *out, int width, double y, const QString &text, int font_size,
                       const char *extra)
{
    const double room = width - 16;
    const double wanted = text_width(text, font_size);
    const int size = wanted <= room ? font_size : std::max(6, static_cast<int>(font_size * room / wanted));
    const std::string font = " font-size=\"" + std::to_string(size) + "\"" + extra;
    write_text(out, width / 2.0, y, "middle", text, font.c_str());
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

// A tick of the time axis: where, its label, and the date written under it
// (empty where the date does not change or the step is a day or more).
struct time_tick {
    double x;
    QString label, date;
};

std::vector<time_tick> time_ticks(const layout &l, int64_t from, int64_t span)
{
    const chart_time_step step = chart_choose_time_step(span, std::min(7, l.plot_width / 100));
    // Local times (--local): the ticks fall on round wall-clock times, and
    // are labelled with them; wall times that a change of offset skips have
    // no tick.
    const bool local = dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH;
    const int64_t wall_from = local ? from + dump_local_offset(from) : from;
    const int64_t wall_to = local ? from + span + dump_local_offset(from + span) : from + span;
    std::vector<time_tick> ticks;
    QString previous_date;
    for (const int64_t wall : chart_time_ticks(step, wall_from, wall_to)) {
        const int64_t t = local ? dump_seconds_from_wall(wall) : wall;
        if (local && (t < from || t > from + span || t + dump_local_offset(t) != wall))
            continue;
        time_tick tick;
        tick.x = l.plot_left + static_cast<double>(t - from) * l.plot_width / static_cast<double>(span);
        tick.label = chart_time_label(step, wall);
        if (chart_step_under_a_day(step)) {
            const QString date = chart_date_label(wall);
            if (date != previous_date)
                tick.date = date;
            previous_date = date;
        }
        ticks.push_back(tick);
    }
    return ticks;
}

// The ticks' marks and labels under the bottom plot, and the axis's name.
void write_time_labels(output_buffer *out, const layout &l, const std::vector<time_tick> &ticks, int bottom)
{
    for (const time_tick &tick : ticks) {
        write_line(out, tick.x, bottom, tick.x, bottom + 5, "stroke=\"#444\"");
        write_text(out, tick.x, bottom + 20, "middle", tick.label);
        if (!tick.date.isEmpty())
            write_text(out, tick.x, bottom + 36, "middle", tick.date, " fill=\"#555\"");
    }
    const bool local = dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH;
    write_text(out, (l.plot_left + l.plot_right) / 2.0, bottom + 58, "middle",
               local ? QCoreApplication::translate("Dump", "local time", "label of the time axis of a chart")
                     : QCoreApplication::translate("Dump", "time (UTC)", "label of the time axis of a chart"));
}

// --- Value axis ------------------------------------------------------------

// The vertical extent of one panel's plot and its scale.
struct value_scale {
    chart_value_axis axis;
    int top, bottom;
};

double value_y(const value_scale &s, int64_t v)
{
    return s.bottom - static_cast<double>(v - s.axis.low) * (s.bottom - s.top) /
                          static_cast<double>(s.axis.high - s.axis.low);
}

void write_value_axis(output_buffer *out, const layout &l, const value_scale &s)
{
    for (int64_t v = s.axis.low; v <= s.axis.high; v += s.axis.step) {
        const double y = value_y(s, v);
        write_line(out, l.plot_left, y, l.plot_right, y, "stroke=\"#e4e4e4\"");
        write_line(out, l.plot_left - 5, y, l.plot_left, y, "stroke=\"#444\"");
        write_text(out, l.plot_left - 8, y + 4, "end", chart_value_label(s.axis, v));
    }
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

void write_polyline(output_buffer *out, const layout &l, const chart_series &series, const value_scale &s,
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
        write_coordinate(out, value_y(s, v));
    };
    const int columns = std::min<int>(l.plot_width, static_cast<int>(series.columns.size()));
    double last_x = 0;
    int32_t last_v = 0;
    for (int c = 0; c < columns; ++c) {
        const chart_column &e = series.columns[static_cast<size_t>(c)];
        if (!e.used)
            continue;
        const double x = l.plot_left + c + 0.5;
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
            write_coordinate(out, l.plot_left + c + 0.5);
            output_text(out, "\" cy=\"");
            write_coordinate(out, value_y(s, k == 0 ? e.low : e.high));
            output_text(out, "\" fill=\"");
            output_text(out, palette[colour % palette_size]);
            output_text(out, "\"/>\n");
        }
    }
}

// One legend line: the series's colour, its name, and on the right its last,
// lowest, highest and mean values.
void write_legend_line(output_buffer *out, const layout &l, const chart_series &series, int colour, double y)
{
    output_text(out, "<line x1=\"");
    output_int(out, l.plot_left);
    output_text(out, "\" x2=\"");
    output_int(out, l.plot_left + 18);
    output_text(out, "\" y1=\"");
    write_coordinate(out, y - 4);
    output_text(out, "\" y2=\"");
    write_coordinate(out, y - 4);
    output_text(out, "\" stroke-width=\"2.5\" ");
    write_style(out, colour);
    output_text(out, "/>\n");
    write_text(out, l.plot_left + 24, y, "start", series.name, " class=\"name\" font-weight=\"bold\"");
    // On a narrow chart the numbers go under the name.
    if (series.count > 0)
        write_text(out, l.plot_right, l.lines_per_series == 1 ? y : y + legend_line_height, "end",
                   stats_text(series), " class=\"stats\" fill=\"#333\"");
}

void write_panel(output_buffer *out, const layout &l, const chart_panel &panel, int index,
                 const std::vector<time_tick> &ticks)
{
    value_scale s;
    s.top = panel_plot_top(l, index);
    s.bottom = panel_plot_bottom(l, index);
    int64_t low = INT64_MAX, high = INT64_MIN;
    for (const chart_series &series : panel.series) {
        if (series.count == 0)
            continue;
        low = std::min<int64_t>(low, series.low);
        high = std::max<int64_t>(high, series.high);
    }
    if (low > high)
        low = high = 0;
    // A tick every 28 pixels at most.
    s.axis = chart_make_value_axis(low, high, (s.bottom - s.top) / 28 + 1);

    output_text(out, "<g class=\"panel\">\n");
    for (const time_tick &tick : ticks)
        write_line(out, tick.x, s.top, tick.x, s.bottom, "stroke=\"#e4e4e4\"");
    write_value_axis(out, l, s);
    if (!panel.unit.isEmpty())
        write_text(out, l.plot_left - 8, s.top - 6, "end", panel.unit, " class=\"unit\" fill=\"#555\"");
    // One series: the panel's colour; several: one colour each.
    const bool one = panel.series.size() == 1;
    for (size_t i = 0; i < panel.series.size(); ++i)
        write_polyline(out, l, panel.series[i], s, one ? index : static_cast<int>(i));
    for (size_t i = 0; i < panel.series.size(); ++i)
        write_legend_line(out, l, panel.series[i], one ? index : static_cast<int>(i),
                          panels_top + index * l.panel_height +
                              legend_line_height * (l.lines_per_series * static_cast<int>(i) + 1));
    write_frame(out, l.plot_left, s.top, l.plot_width, s.bottom - s.top, "fill=\"none\" stroke=\"#444\"");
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
    output_text(out, "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\">\n<title>");
    write_escaped(out, chart.title);
    output_text(out, "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    write_fitted_text(out, l.width, 28, chart.title, 16, " class=\"title\" font-weight=\"bold\"");
    if (!chart.subtitle.isEmpty())
        write_fitted_text(out, l.width, 50, chart.subtitle, 12, " class=\"subtitle\" fill=\"#555\"");

    if (!chart.note.isEmpty() || chart.panels.empty()) {
        write_frame(out, l.plot_left, panels_top, l.plot_width, l.height - panels_top - margin_bottom,
                    "fill=\"#f6f6f6\" stroke=\"#ccc\"");
        write_text(out, (l.plot_left + l.plot_right) / 2.0, (panels_top + l.height - margin_bottom) / 2.0, "middle",
                   chart.note, " class=\"note\" font-size=\"14\" fill=\"#555\"");
    } else {
        const std::vector<time_tick> ticks = time_ticks(l, chart.time_from, chart.time_span);
        for (size_t i = 0; i < chart.panels.size(); ++i)
            write_panel(out, l, chart.panels[i], static_cast<int>(i), ticks);
        write_time_labels(out, l, ticks, panel_plot_bottom(l, static_cast<int>(chart.panels.size()) - 1));
    }
    if (!chart.footer.isEmpty())
        write_text(out, l.plot_left, l.height - 6, "start", chart.footer, " class=\"footer\" fill=\"#555\"");
    output_text(out, "</svg>\n");
}

// The chart's buffer: one per process, too large for the stack.
output_buffer chart_output;

}  // namespace

int dump_chart_plot_width(int width)
{
    return width - margin_left - margin_right;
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

dump_status dump_write_chart(const dump_chart &chart, const char *svg_name)
{
    const bool standard = strcmp(svg_name, "-") == 0;
    FILE *stream = standard ? stdout : fopen(svg_name, "wb");
    if (stream == nullptr) {
        vlm_report_error(QCoreApplication::translate("Dump", "Unable to write the chart %1: %2",
                                                     "%1 is a file name; %2 a system message")
                             .arg(vlm_shown_text(svg_name), QString::fromLocal8Bit(strerror(errno))));
        return DUMP_FAILURE;
    }
    output_open(&chart_output, stream);
    write_chart(&chart_output, chart);
    bool written = output_flush(&chart_output);
    int write_errno = errno;
    if (!standard && fclose(stream) != 0 && written) {
        written = false;
        write_errno = errno;
    }
    if (!written) {
        vlm_report_error(QCoreApplication::translate("Dump", "Unable to write the chart %1: %2",
                                                     "%1 is a file name; %2 a system message")
                             .arg(vlm_shown_text(svg_name), QString::fromLocal8Bit(strerror(write_errno))));
        return DUMP_FAILURE;
    }
    return DUMP_OK;
}
