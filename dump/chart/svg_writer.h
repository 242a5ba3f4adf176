// The SVG writer of vlm_dump's charts: turns a chart described as plain
// data (titles, the time axis, panels of series) into a self-contained SVG
// file. It reads no store; what to draw is computed beforehand, from a
// store's records by chart_passes.h or by hand by any other caller.
//
// Small multiples: one panel per value, stacked, sharing the time axis (its
// ticks under the bottom panel, its grid on all), each with its own value
// scale and a legend line per series (name, then last, min, max and mean).
// The time axis carries UTC dates and times at round steps (seconds to
// years), or local ones when times are shown in local time
// (dump_show_local_times), the value axes round numbers (1, 2 or 5 times a
// power of ten, large ones in k, M or G). Each series has at most two points
// per pixel column of the plot (chart_series.h), so the file stays small
// whatever the number of records. A note, when there is one, is drawn in
// place of the panels.
#ifndef VLM_DUMP_CHART_SVG_WRITER_H
#define VLM_DUMP_CHART_SVG_WRITER_H

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "dump/chart/chart_limits.h"
#include "dump/chart/chart_series.h"
#include "dump/text/dump_status.h"
#include "dump/text/output_buffer.h"

// A chart ready to be drawn.
struct dump_chart {
    QString title;
    QString subtitle;  // under the title; may be empty
    QString note;      // not empty: drawn in place of the panels
    QString footer;    // under the time axis (values left out); may be empty
    int width = DUMP_CHART_DEFAULT_WIDTH, height = DUMP_CHART_DEFAULT_HEIGHT;
    int64_t time_from = 0, time_span = 1;  // the time axis (time_span > 0)
    std::vector<chart_panel> panels;       // top to bottom
};

// The number of pixel columns of the plots of a chart width pixels wide: the
// columns to start each series with (chart_series_start).
int dump_chart_plot_width(int width);

// The time axis for records from first to last (seconds): from first over
// their span, a single moment in the middle of a two-minute window.
void dump_chart_set_times(dump_chart *chart, int64_t first, int64_t last);

// Draws chart to svg_name ("-": the standard output), written as
// dump_publish_svg writes it. The picture is made taller than chart.height
// when its panels need it. Reports failures; DUMP_OK or DUMP_FAILURE.
dump_status dump_write_chart(const dump_chart &chart, const char *svg_name);

// Draws chart into out (its back end a stream or a string: the HTML report
// keeps the text), as dump_write_chart draws it; the caller flushes out.
// Reports nothing.
void dump_draw_chart(const dump_chart &chart, output_buffer *out);

// Writes the SVG that draw writes into its buffer to svg_name ("-": the
// standard output), as output_file.h writes a file at a name the user gives
// (a document). A failure is reported with the name and the reason
// ("Unable to write the chart NAME: REASON"). DUMP_OK or DUMP_FAILURE.
dump_status dump_publish_svg(const char *svg_name, const std::function<void(output_buffer *)> &draw);

#endif
