/*
 * Writes an SVG line chart of a store's running totals, of one key's values, or of per-period
 * means. dump_write_svg runs the same records through a chart_pass twice: measure finds their
 * count, time span and value range, then gather folds each record into a low and high per line and
 * pixel column. Memory therefore depends on the line count and plot width, not on the record
 * count. write_chart then lays out the title, grid, axes, one polyline per line and the legend
 * into the process-wide output buffer, which is flushed to the file.
 */
#include "dump/svg_chart.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/console_output.h"
#include "dump/chart_axes.h"
#include "dump/dump_text.h"
#include "dump/output_buffer.h"
#include "dump/record_summary.h"
#include "dump/time_text.h"
#include "store/store_format.h"

namespace {

// Geometry of the picture, in pixels.
const int chart_width = 1000;
const int chart_height = 600;
const int plot_left = 90;
const int plot_right = 800;
const int plot_top = 66;
const int plot_bottom = 520;
// plot_width is also the number of pixel columns that each line keeps in chart_pass::columns.
const int plot_width = plot_right - plot_left;
const int plot_height = plot_bottom - plot_top;
const int legend_left = 820;
const int legend_entries_shown = 24;
const int most_marked_points = 60;  // lines with more points get no marks

const char *const palette[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                               "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};
const int palette_size = sizeof palette / sizeof palette[0];
// Lines beyond the palette's colours repeat them with dashes.
const char *const dashes[] = {"", "6 3", "2 3"};

// Starts at the opposite extremes so that the first record replaces them. With no records they
// stay that way, which write_chart detects through records.
struct ranges {
    uint64_t records = 0;
    int64_t first_time = INT64_MAX, last_time = INT64_MIN;
    int64_t low = INT64_MAX, high = INT64_MIN;
};

// The lowest and highest value of one line in one pixel column.
struct column_extremes {
    // low_first tells write_polyline which extreme to join first, so the line crosses the column
    // in the order the values came.
    int32_t low, high;
    bool low_first;  // the low value came before the high one
    bool used;
};

// State shared by both passes: measure fills r, then dump_write_svg sets time_from, time_span and
// columns before gather reads them.
struct chart_pass {
    int count;
    bool values;  // chart the sub-values (one key), not the running totals
    bool periods = false;  // the records are periods (their means)
    ranges r;
    // time_span starts at 1 so that the division in gather can never be by zero.
    int64_t time_from = 0, time_span = 1;
    std::vector<column_extremes> columns;  // count * plot_width, line by line
};

int32_t series_value(const chart_pass &pass, const int32_t *record, size_t i)
{
    return pass.values ? vlm_record_value(record, i) : vlm_record_total(record, i);
}

void measure(void *context, const int32_t *record)
{
    chart_pass &pass = *static_cast<chart_pass *>(context);
    // The values of every line go into one shared low and high, because all lines share one value
    // axis.
    ++pass.r.records;
    pass.r.first_time = std::min<int64_t>(pass.r.first_time, vlm_record_time(record));
    pass.r.last_time = std::max<int64_t>(pass.r.last_time, vlm_record_time(record));
    for (size_t i = 0; i < static_cast<size_t>(pass.count); ++i) {
        const int64_t v = series_value(pass, record, i);
        pass.r.low = std::min(pass.r.low, v);
        pass.r.high = std::max(pass.r.high, v);
    }
}

void gather(void *context, const int32_t *record)
{
    chart_pass &pass = *static_cast<chart_pass *>(context);
    // A record at time_from + time_span gives exactly plot_width and is clamped into the last
    // column. With a span of 1420 s, a record 710 s in gives 710 * 710 / 1420 = column 355.
    int64_t column = (vlm_record_time(record) - pass.time_from) * plot_width / pass.time_span;
    column = std::max<int64_t>(0, std::min<int64_t>(plot_width - 1, column));
    for (size_t i = 0; i < static_cast<size_t>(pass.count); ++i) {
        column_extremes &c = pass.columns[i * plot_width + static_cast<size_t>(column)];
        const int32_t v = series_value(pass, record, i);
        // At most one branch changes an extreme, since v cannot be both below low and above high.
        // The values 5, 9, 2 give high 9 and then low 2 with low_first false, so the line is drawn
        // 9 then 2.
        if (!c.used) {
            c = {v, v, true, true};
        } else if (v < c.low) {
            c.low = v;
            c.low_first = false;
        } else if (v > c.high) {
            c.high = v;
            c.low_first = true;
        }
    }
}

// A coordinate with one decimal, whatever the process's locale.
void write_coordinate(output_buffer *out, double value)
{
    // The sign is written on its own because output_int of magnitude / 10 would drop it for values
    // between -1 and 0. For example, -0.25 gives lround(-2.5) = -3 and then "-0.3", 12.34 gives
    // "12.3", and 5.0 gives "5".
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
    // The text is scanned as UTF-8 bytes. Bytes of multi-byte characters are 0x80 or above, so the
    // unsigned cast keeps them out of the control test and they pass through unchanged.
    for (char c : text.toUtf8()) {
        switch (c) {
        case '&': output_text(out, "&amp;"); break;
        case '<': output_text(out, "&lt;"); break;
        case '>': output_text(out, "&gt;"); break;
        case '"': output_text(out, "&quot;"); break;
        default:
            // Control characters are not allowed in XML 1.0 texts.
            output_char(out, static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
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
    // style is raw attribute text written as given.
    output_text(out, style);
    output_text(out, "/>\n");
}

// --- Time axis -----------------------------------------------------------

// Each tick gets a grid line, a mark and its label; under a day, the date
// goes on a second line where it changes.
void write_time_axis(output_buffer *out, const chart_time_step &step, int64_t from, int64_t span)
{
    // Local times (--local): the ticks fall on round wall-clock times, and
    // are labelled with them; wall times that a change of offset skips have
    // no tick.
    const bool local = dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH;
    // The plot's UTC edges are shifted by the offsets at each end so that ticks fall on round
    // wall-clock seconds.
    const int64_t wall_from = local ? from + dump_local_offset(from) : from;
    const int64_t wall_to = local ? from + span + dump_local_offset(from + span) : from + span;
    const std::vector<int64_t> ticks = chart_time_ticks(step, wall_from, wall_to);
    QString previous_date;
    for (const int64_t wall : ticks) {
        // A wall time skipped by a change of offset maps back to an instant whose own wall time
        // differs, which is what the round-trip test catches.
        const int64_t t = local ? dump_seconds_from_wall(wall) : wall;
        if (local && (t < from || t > from + span || t + dump_local_offset(t) != wall))
            continue;
        // Ticks use the true instant t, not the wall time, so they line up with the records
        // gathered into the same span.
        const double x = plot_left + static_cast<double>(t - from) * plot_width / static_cast<double>(span);
        write_line(out, x, plot_top, x, plot_bottom, "stroke=\"#e4e4e4\"");
        write_line(out, x, plot_bottom, x, plot_bottom + 5, "stroke=\"#444\"");
        write_text(out, x, plot_bottom + 20, "middle", chart_time_label(step, wall));
        if (chart_step_under_a_day(step)) {
            const QString date = chart_date_label(wall);
            // previous_date starts empty, so the first tick that has a non-empty date label gets
            // that date.
            if (date != previous_date)
                write_text(out, x, plot_bottom + 36, "middle", date, " fill=\"#555\"");
            previous_date = date;
        }
    }
    write_text(out, (plot_left + plot_right) / 2.0, plot_bottom + 62, "middle",
               local ? QCoreApplication::translate("Dump", "local time", "label of the time axis of a chart")
                     : QCoreApplication::translate("Dump", "time (UTC)", "label of the time axis of a chart"));
}

// --- Value axis ------------------------------------------------------------

double value_y(const chart_value_axis &axis, int64_t v)
{
    // SVG y grows downward, so axis.low maps to plot_bottom and axis.high to plot_top. With low 0
    // and high 100, v = 50 gives 520 - 50 * 454 / 100 = 293.
    return plot_bottom - static_cast<double>(v - axis.low) * plot_height / static_cast<double>(axis.high - axis.low);
}

void write_value_axis(output_buffer *out, const chart_value_axis &axis)
{
    // Lines are drawn from axis.low upward in steps of axis.step, including axis.high when the
    // step lands on it.
    for (int64_t v = axis.low; v <= axis.high; v += axis.step) {
        const double y = value_y(axis, v);
        write_line(out, plot_left, y, plot_right, y, "stroke=\"#e4e4e4\"");
        write_line(out, plot_left - 5, y, plot_left, y, "stroke=\"#444\"");
        // y + 4 lowers the baseline so that the 12-pixel label sits about level with its grid
        // line.
        write_text(out, plot_left - 8, y + 4, "end", QString::number(v));
    }
}

// --- Lines and legend ----------------------------------------------------------

void write_style(output_buffer *out, int series)
{
    output_text(out, "stroke=\"");
    output_text(out, palette[series % palette_size]);
    output_char(out, '"');
    // Series 0 to 9 are solid, 10 to 19 use "6 3", 20 to 29 use "2 3", and series 30 is solid
    // again in the colour of series 0.
    const char *dash = dashes[(series / palette_size) % 3];
    if (*dash != '\0') {
        output_text(out, " stroke-dasharray=\"");
        output_text(out, dash);
        output_char(out, '"');
    }
}

void write_polyline(output_buffer *out, const chart_pass &pass, const chart_value_axis &axis, int series)
{
    // A line's columns are a block of plot_width entries, starting at series * plot_width.
    const column_extremes *columns = &pass.columns[static_cast<size_t>(series) * plot_width];
    output_text(out, "<polyline fill=\"none\" stroke-width=\"1.6\" stroke-linecap=\"round\" "
                     "stroke-linejoin=\"round\" ");
    write_style(out, series);
    output_text(out, " points=\"");
    int points = 0;
    const auto point = [&](double x, int32_t v) {
        if (points++ > 0)
            output_char(out, ' ');
        write_coordinate(out, x);
        output_char(out, ',');
        write_coordinate(out, value_y(axis, v));
    };
    double last_x = 0;
    int32_t last_v = 0;
    for (int c = 0; c < plot_width; ++c) {
        const column_extremes &e = columns[c];
        if (!e.used)
            continue;
        // Points sit in the middle of their pixel column.
        const double x = plot_left + c + 0.5;
        // A column contributes one point when low equals high, otherwise two. last_v keeps the
        // later one, so a lone point is repeated at its own value.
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
    for (int c = 0; c < plot_width; ++c) {
        const column_extremes &e = columns[c];
        // Marks show one circle for a column whose low equals its high, otherwise one each for low
        // and high.
        for (int k = 0; e.used && k < (e.low == e.high ? 1 : 2); ++k) {
            output_text(out, "<circle r=\"3\" cx=\"");
            write_coordinate(out, plot_left + c + 0.5);
            output_text(out, "\" cy=\"");
            write_coordinate(out, value_y(axis, k == 0 ? e.low : e.high));
            output_text(out, "\" fill=\"");
            output_text(out, palette[series % palette_size]);
            output_text(out, "\"/>\n");
        }
    }
}

void write_legend(output_buffer *out, int count, bool values, const dump_value_labels *labels)
{
    // At most 24 entries are listed, 18 pixels apart. Lines beyond them are still drawn but are
    // only counted in the closing "and N more" text.
    const int shown = std::min(count, legend_entries_shown);
    for (int i = 0; i < shown; ++i) {
        const double y = plot_top + 10 + 18 * i;
        output_text(out, "<line x1=\"");
        output_int(out, legend_left);
        output_text(out, "\" x2=\"");
        output_int(out, legend_left + 24);
        output_text(out, "\" y1=\"");
        write_coordinate(out, y);
        output_text(out, "\" y2=\"");
        write_coordinate(out, y);
        output_text(out, "\" stroke-width=\"2.5\" ");
        write_style(out, i);
        output_text(out, "/>\n");
        // A labelled value is named by its label; its total is "total"
        // and the label.
        const bool labelled = labels != nullptr && static_cast<size_t>(i) < labels->labels.size();
        // The label is used only for positions that have one. Other positions fall back to their
        // number, counted from 1.
        const QString number = labelled ? vlm_local_text(labels->labels[static_cast<size_t>(i)].c_str())
                                        : QString::number(i + 1);
        const QString label =
            values && labelled
                ? number
                : values ? QCoreApplication::translate("Dump", "value %1", "legend of a chart line; %1 is a number")
                               .arg(number)
                         : QCoreApplication::translate("Dump", "total %1", "legend of a chart line; %1 is a number")
                               .arg(number);
        write_text(out, legend_left + 30, y + 4, "start", label);
    }
    if (count > shown)
        write_text(out, legend_left, plot_top + 10 + 18 * shown + 4, "start",
                   QCoreApplication::translate("Dump", "and %1 more", "end of a chart legend; %1 is a number")
                       .arg(count - shown));
}

void write_chart(output_buffer *out, const chart_pass &pass, const QString &title, const dump_value_labels *labels)
{
    output_text(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    output_text(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    output_int(out, chart_width);
    output_text(out, "\" height=\"");
    output_int(out, chart_height);
    output_text(out, "\" viewBox=\"0 0 ");
    output_int(out, chart_width);
    output_char(out, ' ');
    output_int(out, chart_height);
    output_text(out, "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\">\n<title>");
    write_escaped(out, title);
    output_text(out, "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    write_text(out, chart_width / 2.0, 28, "middle", title, " font-size=\"16\" font-weight=\"bold\"");

    // With no records, only the title, the message and the frame are written: no axes, lines or
    // legend.
    if (pass.r.records == 0) {
        write_text(out, (plot_left + plot_right) / 2.0, (plot_top + plot_bottom) / 2.0, "middle",
                   QCoreApplication::translate("Dump", "No records", "shown in an empty chart"));
    } else {
        char first[DUMP_LOCAL_TIME_LENGTH], last[DUMP_LOCAL_TIME_LENGTH];
        dump_format_shown_time(static_cast<int32_t>(pass.r.first_time), first);
        dump_format_shown_time(static_cast<int32_t>(pass.r.last_time), last);
        const int length = dump_shown_time_length();
        const QString subtitle =
            pass.periods ? QCoreApplication::translate("Dump", "periods: %1, from %2 to %3",
                                                       "chart subtitle; %1 is a number, %2 and %3 time stamps")
                         : QCoreApplication::translate("Dump", "records: %1, from %2 to %3",
                                                       "chart subtitle; %1 is a number, %2 and %3 time stamps");
        write_text(out, chart_width / 2.0, 50, "middle",
                   subtitle.arg(QString::number(pass.r.records), QString::fromLatin1(first, length),
                                QString::fromLatin1(last, length)),
                   " fill=\"#555\"");
        const bool has_values = pass.count > 0;
        // With no lines, r.low and r.high would still hold their opposite extremes, so the axis is
        // built around 0.
        const chart_value_axis axis = chart_make_value_axis(has_values ? pass.r.low : 0, has_values ? pass.r.high : 0);
        output_text(out, "<g class=\"grid\">\n");
        write_value_axis(out, axis);
        write_time_axis(out, chart_choose_time_step(pass.time_span), pass.time_from, pass.time_span);
        output_text(out, "</g>\n<g class=\"lines\">\n");
        for (int i = 0; i < pass.count; ++i)
            write_polyline(out, pass, axis, i);
        output_text(out, "</g>\n<g class=\"legend\">\n");
        write_legend(out, pass.count, pass.values, labels);
        output_text(out, "</g>\n");
    }
    // The frame is written last so that it lies over the ends of the grid lines and polylines,
    // with or without records.
    output_text(out, "<rect x=\"");
    output_int(out, plot_left);
    output_text(out, "\" y=\"");
    output_int(out, plot_top);
    output_text(out, "\" width=\"");
    output_int(out, plot_width);
    output_text(out, "\" height=\"");
    output_int(out, plot_height);
    output_text(out, "\" fill=\"none\" stroke=\"#444\"/>\n</svg>\n");
}

// The chart file's buffer: one per process, too large for the stack.
output_buffer chart_output;

}  // namespace

dump_status dump_write_svg(const store_files &files, const vlm_record_selection &selection, const char *file_name,
                           const char *svg_name, const dump_value_labels *labels, const dump_period *every)
{
    chart_pass pass;
    pass.count = files.count;
    // Sub-values are charted for a single key or for periods. Running totals are charted only for
    // the whole store read directly.
    pass.values = file_name != nullptr || every != nullptr;
    pass.periods = every != nullptr;
    // Per period, the chart's records are the periods' (few: held in memory).
    std::vector<int32_t> period_records;
    // The period records are built before either pass, so both passes can read them from memory.
    if (every != nullptr && dump_period_records(files, selection, *every, &period_records) != DUMP_OK)
        return DUMP_FAILURE;
    const size_t record_words = vlm_record_words(files.count);
    // Both passes call this lambda, so they see the same records. It fails only when reading the
    // store fails; held period records are laid out as record_words words each.
    const auto each_record = [&](vlm_record_visitor visit) {
        if (every == nullptr)
            return vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit, &pass) == 0;
        for (size_t at = 0; at < period_records.size(); at += record_words)
            visit(&pass, period_records.data() + at);
        return true;
    };
    if (!each_record(measure))
        return DUMP_FAILURE;
    // Without records, gather is skipped and columns stays empty; write_chart never reads it in
    // that case.
    if (pass.r.records > 0) {
        // A single moment is drawn in the middle of a two-minute window.
        pass.time_from = pass.r.first_time;
        pass.time_span = pass.r.last_time - pass.r.first_time;
        // For a single moment, from is moved back 60 s and the span set to 120, so the moment
        // falls in column 60 * 710 / 120 = 355, in the middle.
        if (pass.time_span == 0) {
            pass.time_from -= 60;
            pass.time_span = 120;
        }
        // Every column starts unused. gather sets the extremes from the first value that lands in
        // it.
        pass.columns.assign(static_cast<size_t>(pass.count) * plot_width, column_extremes{0, 0, true, false});
        if (!each_record(gather))
            return DUMP_FAILURE;
    }

    const QString period_text = every != nullptr ? QString::fromLatin1(dump_period_text(*every).c_str()) : QString();
    const QString title =
        every != nullptr && file_name != nullptr
            ? QCoreApplication::translate("Dump", "Means per %1 of %2 in %3",
                                          "chart title; %1 is a period (1d, 1w...), %2 a file name, %3 a store name")
                  .arg(period_text, vlm_local_text(file_name), dump_local_text(files.label))
        : every != nullptr
            ? QCoreApplication::translate("Dump", "Means per %1 of %2",
                                          "chart title; %1 is a period (1d, 1w...), %2 a store name")
                  .arg(period_text, dump_local_text(files.label))
        : file_name != nullptr
            ? QCoreApplication::translate("Dump", "Values of %1 in %2", "chart title; %1 is a file name, %2 a store name")
                  .arg(vlm_local_text(file_name), dump_local_text(files.label))
            : QCoreApplication::translate("Dump", "Running totals of %1", "chart title; %1 is a store name")
                  .arg(dump_local_text(files.label));

    FILE *stream = fopen(svg_name, "wb");
    if (stream == nullptr) {
        vlm_report_error(QCoreApplication::translate("Dump", "Unable to write the chart %1: %2",
                                                     "%1 is a file name; %2 a system message")
                             .arg(vlm_local_text(svg_name), QString::fromLocal8Bit(strerror(errno))));
        return DUMP_FAILURE;
    }
    output_open(&chart_output, stream);
    // Labels are passed on only when dump_has_labels finds some, so write_legend otherwise numbers
    // every line.
    write_chart(&chart_output, pass, title, dump_has_labels(labels) ? labels : nullptr);
    bool written = output_flush(&chart_output);
    // errno is read right after the flush, before fclose can change it. fclose runs even after a
    // failed flush, so the stream is always closed.
    const int write_errno = errno;
    written = fclose(stream) == 0 && written;
    if (!written) {
        vlm_report_error(QCoreApplication::translate("Dump", "Unable to write the chart %1: %2",
                                                     "%1 is a file name; %2 a system message")
                             .arg(vlm_local_text(svg_name), QString::fromLocal8Bit(strerror(write_errno))));
        return DUMP_FAILURE;
    }
    return DUMP_OK;
}
