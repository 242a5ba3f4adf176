// --svg=FILE: a chart of a store as a self-contained SVG file.
//
// Small multiples: one panel per value, stacked, sharing the time axis (its
// ticks under the bottom panel, its grid on all), each with its own value
// scale and a legend line per series (name, then last, min, max and mean).
// The series are the running totals over time, or, for one file key, that
// key's values; --values picks and orders the panels. The time axis carries
// UTC dates and times at round steps (seconds to years), or local ones when
// times are shown in local time (dump_show_local_times), the value axes
// round numbers (1, 2 or 5 times a power of ten, large ones in k, M or G).
// However many records there are, each series has at most two points per
// pixel column of the plot (chart_series.h), so the file stays small and the
// records are read as a stream, twice: once for the ranges and the legends,
// once for the points. Nothing to draw (no records, no values) gives a note
// in place of the panels.
#ifndef VLM_DUMP_SVG_CHART_H
#define VLM_DUMP_SVG_CHART_H

#include <QString>
#include <QStringList>
#include <vector>

#include "dump/chart_limits.h"
#include "dump/chart_series.h"
#include "dump/dump_status.h"
#include "dump/period_buckets.h"
#include "dump/store_selection.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// What the command line asks of a store's chart.
struct dump_chart_request {
    const char *svg_name = nullptr;  // "-": the standard output
    const char *title = nullptr;     // replaces the default title; null: the default
    int width = DUMP_CHART_DEFAULT_WIDTH, height = DUMP_CHART_DEFAULT_HEIGHT;
    std::vector<int> values;         // 1-based positions of the values to chart, in order; empty: all
    // The values' labels by 0-based position ("name" or "name[unit]",
    // chart_split_label); null, empty or an empty label: "total N" or
    // "value N", no unit.
    const QStringList *value_names = nullptr;
    // Not null: the series are each value's mean per period (rounded to an
    // integer), one point at the start of each period (record_summary.h).
    const dump_period *every = nullptr;
    // Not null: one series per key in each value's panel, the values of
    // these files (--by=file), named by names (may be null) or their key.
    const std::vector<uint32_t> *file_keys = nullptr;
    const vlm_names *names = nullptr;
};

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

// Draws chart to svg_name ("-": the standard output). The picture is made
// taller than chart.height when its panels need it. Reports failures;
// DUMP_OK or DUMP_FAILURE.
dump_status dump_write_chart(const dump_chart &chart, const char *svg_name);

// Writes the chart of the records that selection keeps as request asks. With
// file_name (the --file name, or null) the series are the key's values, else
// the running totals; with request.every, the values' means per period;
// with request.file_keys, the values of those files, a line each. A position of request.values beyond the store's count
// is reported before anything is written. Reports failures; DUMP_OK or
// DUMP_FAILURE.
dump_status dump_write_svg(const store_file_names &files, const vlm_record_selection &selection, const char *file_name,
                           const dump_chart_request &request);

#endif
