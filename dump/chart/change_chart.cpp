/*
 * Draws the before-and-after chart of a change report as SVG text into an output_buffer.
 * dump_write_change_chart hands dump_draw_change_chart to dump_publish_svg, and
 * dump_draw_change_chart fills in a default title before calling write_chart. write_chart picks
 * the most changed rows and measures their labels to size the label and change columns. It then
 * builds one value axis shared by every row and writes the head, the grid with its tick labels,
 * and each row's name, change and two bars. Every element goes through write_text, write_rect or
 * write_line, which print coordinates with one decimal through write_number.
 */
#include "dump/chart/change_chart.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "dump/chart/chart_axes.h"
#include "dump/chart/chart_text_metrics.h"
#include "dump/chart/svg_writer.h"
#include "dump/compare/change_writers.h"
#include "dump/read/key_names.h"
#include "dump/text/dump_text.h"
#include "dump/text/escape.h"
#include "dump/text/output_buffer.h"
#include "dump/text/say.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "report/key_text.h"
#include "report/message_text.h"

namespace {

// Rows never get fewer pixels than this; write_chart makes the picture taller instead.
const int row_min_height = 28;
const int font_size = 12;
const int title_height = 64;  // the title and the legend above the rows
const int axis_height = 36;   // the value axis under them
const int margin = 16;

// The width a text takes in the chart's font (DejaVu Sans) at its size.
double text_width(const QString &text, int size = font_size)
{
    return chart_text_width(text, size);
}


// Prints v rounded to tenths, always with one decimal: 3.26 gives "3.3" and -3.26 gives "-3.3".
// The sign comes from the rounded tenths, so -0.04 rounds to 0 and prints "0.0", not "-0.0".
void write_number(output_buffer *out, double v)
{
    char text[32];
    const long tenths = std::lround(v * 10);
    const long magnitude = tenths < 0 ? -tenths : tenths;
    snprintf(text, sizeof text, "%s%ld.%ld", tenths < 0 ? "-" : "", magnitude / 10, magnitude % 10);
    output_text(out, text);
}

// extra is copied verbatim into the opening tag, so it must be empty or begin with a space and
// hold whole attributes; only text itself goes through dump_write_svg_text.
void write_text(output_buffer *out, double x, double y, const char *anchor, const QString &text,
                const char *extra = "")
{
    output_text(out, "<text x=\"");
    write_number(out, x);
    output_text(out, "\" y=\"");
    write_number(out, y);
    output_text(out, "\" text-anchor=\"");
    output_text(out, anchor);
    output_char(out, '"');
    output_text(out, extra);
    output_char(out, '>');
    dump_write_svg_text(out, text);
    output_text(out, "</text>\n");
}

void write_rect(output_buffer *out, double x, double y, double w, double h, const char *fill)
{
    output_text(out, "<rect x=\"");
    write_number(out, x);
    output_text(out, "\" y=\"");
    write_number(out, y);
    output_text(out, "\" width=\"");
    // A negative width is written as 0; the height is written as given.
    write_number(out, std::max(w, 0.0));
    output_text(out, "\" height=\"");
    write_number(out, h);
    output_text(out, "\" fill=\"");
    output_text(out, fill);
    output_text(out, "\"/>\n");
}

void write_line(output_buffer *out, double x1, double y1, double x2, double y2, const char *stroke)
{
    output_text(out, "<line x1=\"");
    write_number(out, x1);
    output_text(out, "\" y1=\"");
    write_number(out, y1);
    output_text(out, "\" x2=\"");
    write_number(out, x2);
    output_text(out, "\" y2=\"");
    write_number(out, y2);
    output_text(out, "\" stroke=\"");
    output_text(out, stroke);
    output_text(out, "\"/>\n");
}

// text cut in its middle to fit room pixels, an ellipsis in place of what
// was cut: its start and its end, which tells files apart, are kept.
QString fitted(const QString &text, double room)
{
    return chart_elide_middle(text, room, font_size);
}

QString row_label(const dump_change_report &report, const dump_change_row &row, const dump_change_chart_request &r)
{
    std::string joined;
    const char *name = dump_shown_name(r.names, row.key, &joined);
    QString label;
    if (name != nullptr) {
        label = dump_local_text(name);
    } else {
        char text[VLM_KEY_TEXT_LENGTH];
        const char *end = vlm_put_key_text(row.key, text);
        // vlm_put_key_text returns the end of what it wrote, and the length is taken from that
        // pointer.
        label = QString::fromLatin1(text, static_cast<qsizetype>(end - text));
    }
    if (report.count > 1)
        label = dump_say(VLM_TR("Dump", "%1 (%2)", "legend of a file's line; %1 is a file name, %2 a value's name"),
                         {label, QString::fromUtf8(dump_value_name(r.labels, row.value).c_str())});
    return label;
}

const char *after_colour(const dump_change_row &row)
{
    return row.flag == DUMP_CHANGE_SLOWER ? "#c0392b" : row.flag == DUMP_CHANGE_FASTER ? "#1e8449" : "#2e6fbd";
}

// The value axis of rows: from 0 or below over their medians and 90th
// percentiles (in hundredths), in units.
chart_value_axis rows_axis(const dump_change_report &report, const std::vector<size_t> &rows)
{
    // Starting at 0 and 1 keeps zero on the axis and the range at least one unit wide, even with
    // no rows or all values zero, so span in write_chart is never 0.
    int64_t low = 0, high = 1;
    for (const size_t index : rows) {
        const dump_change_row &row = report.rows[index];
        for (const dump_side_stats *side : {&row.before, &row.after}) {
            // Hundredths become whole units rounded outwards: low rounds down through
            // dump_floor_div (-150 gives -2), high rounds up through the negated floor (371 gives
            // 4).
            low = std::min<int64_t>(low, dump_floor_div(std::min(side->median, side->p90), 100));
            high = std::max<int64_t>(high, -dump_floor_div(-std::max(side->median, side->p90), 100));
        }
    }
    // At most six ticks, fewer than the default eight.
    return chart_make_value_axis(low, high, 6);
}

// The picture's root element, its title, background and legend.
void write_head(output_buffer *out, const dump_change_chart_request &r, int height)
{
    // width and height equal the viewBox, so one user unit is one pixel.
    output_text(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    output_int(out, r.width);
    output_text(out, "\" height=\"");
    output_int(out, height);
    output_text(out, "\" viewBox=\"0 0 ");
    output_int(out, r.width);
    output_char(out, ' ');
    output_int(out, height);
    output_text(out, "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\">\n<title>");
    dump_write_svg_text(out, r.title);
    output_text(out, "</title>\n");
    // A white rectangle over the whole picture is its background, drawn first so everything else
    // lies on it.
    write_rect(out, 0, 0, r.width, height, "#fff");
    write_text(out, r.width / 2.0, 26, "middle", r.title, " class=\"title\" font-size=\"16\" font-weight=\"bold\"");

    // The legend: a swatch and a word for each side.
    const QString before_word =
        vlm_translated(VLM_TR("Dump", "before: median, tick at p90", "chart legend of the earlier range's bars"));
    const QString after_word = vlm_translated(VLM_TR("Dump", "after: median (red slower, green faster), tick at p90",
                                                     "chart legend of the later range's bars"));
    double x = margin;
    write_rect(out, x, 40, 12, 12, "#9a9a9a");
    write_text(out, x + 16, 50, "start", before_word, " class=\"legend\"");
    // The second swatch starts after the first legend word's measured width plus a 24-pixel gap.
    x += 16 + text_width(before_word) + 24;
    write_rect(out, x, 40, 12, 12, "#2e6fbd");
    write_text(out, x + 16, 50, "start", after_word, " class=\"legend\"");
}

void write_chart(output_buffer *out, const dump_change_report &report, const dump_change_chart_request &r)
{
    const std::vector<size_t> rows = dump_most_changed(report, r.top);
    const int row_count = static_cast<int>(rows.size());
    // The asked height grows to fit every row at row_min_height: 20 rows need 64 + 36 + 16 + 20 ×
    // 28 = 676 pixels, more than the default 600.
    const int height = std::max(r.height, title_height + axis_height + margin + row_count * row_min_height);
    // Rows share the space between title and axis evenly: 10 rows in 600 pixels get (600 − 116) /
    // 10 = 48.4 each.
    const double row_height = row_count > 0 ? (height - title_height - axis_height - margin) / double(row_count) : 0;

    // Labels and their column: at most 45% of the width.
    std::vector<QString> labels, changes;
    double label_room = 0, change_room = 0;
    for (const size_t index : rows) {
        labels.push_back(row_label(report, report.rows[index], r));
        changes.push_back(QString::fromLatin1(dump_change_percent_text(report.rows[index]).c_str()));
        label_room = std::max(label_room, text_width(labels.back()));
        change_room = std::max(change_room, chart_text_width(changes.back(), font_size, true));
    }
    // The label column is capped at 45% of the width less the change column, and is at least 40
    // pixels: at width 1000 with changes 50 wide, labels get at most 400, and longer ones are cut
    // by fitted.
    label_room = std::max(40.0, std::min(label_room, r.width * 0.45 - change_room));
    // The plot begins after the labels, a 14-pixel gap, the change column and a 12-pixel gap, and
    // ends 24 pixels from the right edge.
    const double plot_left = margin + label_room + 14 + change_room + 12;
    const double plot_right = r.width - margin - 8;

    const chart_value_axis axis = rows_axis(report, rows);
    const double span = static_cast<double>(axis.high - axis.low);
    // Maps a value in units to an x between plot_left and plot_right; span is at least 1 because
    // rows_axis keeps low at most 0 and high at least 1.
    auto x_of = [&](double v) { return plot_left + (plot_right - plot_left) * (v - axis.low) / span; };
    auto x_of_hundredths = [&](int64_t v) { return x_of(static_cast<double>(v) / 100.0); };

    write_head(out, r, height);

    const double plot_top = title_height, plot_bottom = height - axis_height - margin;
    // One grid line and one label per tick, from axis.low to axis.high inclusive.
    for (int64_t v = axis.low; v <= axis.high; v += axis.step) {
        write_line(out, x_of(static_cast<double>(v)), plot_top, x_of(static_cast<double>(v)), plot_bottom, "#e4e4e4");
        write_text(out, x_of(static_cast<double>(v)), plot_bottom + 16, "middle", chart_value_label(axis, v), " class=\"tick\"");
    }
    if (rows.empty())
        write_text(out, r.width / 2.0, (plot_top + plot_bottom) / 2, "middle",
                   vlm_translated(
                       VLM_TR("Dump", "No file has records in both ranges", "note drawn in place of a chart's rows")),
                   " class=\"note\" font-size=\"14\" fill=\"#555\"");
    for (int i = 0; i < row_count; ++i) {
        const dump_change_row &row = report.rows[rows[static_cast<size_t>(i)]];
        const double top = plot_top + i * row_height;
        // A bar is at most 12 pixels thick and at most 32% of the row, which leaves room between
        // the two bars and the next row.
        const double bar = std::min(12.0, row_height * 0.32);
        const double mid = top + row_height / 2;
        // Names and changes are right-aligned ("end") at the end of their columns; the +4 lowers
        // the baseline so the text sits near the row's middle.
        write_text(out, margin + label_room, mid + 4, "end", fitted(labels[static_cast<size_t>(i)], label_room),
                   " class=\"name\"");
        write_text(out, margin + label_room + 14 + change_room, mid + 4, "end", changes[static_cast<size_t>(i)],
                   row.flag != DUMP_CHANGE_NONE ? " class=\"change\" font-weight=\"bold\"" : " class=\"change\"");
        // Bars grow from zero; rows_axis keeps axis.low at most 0, so the max picks 0.
        const double zero = x_of(static_cast<double>(std::max<int64_t>(axis.low, 0)));
        // The before bar lies just above the row's middle and the after bar just below it, two
        // pixels apart.
        const double y_before = mid - bar - 1, y_after = mid + 1;
        for (int s = 0; s < 2; ++s) {
            const dump_side_stats &side = s == 0 ? row.before : row.after;
            const double y = s == 0 ? y_before : y_after;
            const double end = x_of_hundredths(side.median);
            // Drawing from the smaller x with the absolute length lets a negative median's bar
            // reach left of zero.
            write_rect(out, std::min(zero, end), y, std::fabs(end - zero), bar, s == 0 ? "#9a9a9a" : after_colour(row));
            // The p90 tick reaches two pixels past the bar on each side.
            write_line(out, x_of_hundredths(side.p90), y - 2, x_of_hundredths(side.p90), y + bar + 2, "#333");
        }
    }
    output_text(out, "</svg>\n");
}

}  // namespace

void dump_draw_change_chart(const dump_change_report &report, const dump_change_chart_request &request,
                            output_buffer *out)
{
    // A copy, so the default title can be set without changing the caller's request.
    dump_change_chart_request r = request;
    if (r.title.isEmpty())
        r.title = dump_say(
            VLM_TR("Dump", "Most changed files of %1: before and after", "chart title; %1 is a store name"), {r.store});
    write_chart(out, report, r);
}

dump_status dump_write_change_chart(const dump_change_report &report, const dump_change_chart_request &request)
{
    // dump_publish_svg supplies the output buffer and reports the outcome; the drawing itself
    // reports nothing.
    return dump_publish_svg(request.svg_name,
                            [&](output_buffer *out) { dump_draw_change_chart(report, request, out); });
}
