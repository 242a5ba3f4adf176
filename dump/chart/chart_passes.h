// --svg=FILE: what a store's chart draws, computed from its records and
// handed to the SVG writer (svg_writer.h).
//
// The series are the running totals over time, or, for one file key, that
// key's values, or each value's means per period, or the values of several
// files, a line each; --values picks and orders the panels. The records are
// read as a stream, twice: once for the time range, the value ranges and the
// legends, once for the points, each series keeping at most two per pixel
// column (chart_series.h). Nothing to draw (no records, no values) gives a
// note in place of the panels.
#ifndef VLM_DUMP_CHART_PASSES_H
#define VLM_DUMP_CHART_PASSES_H

#include <QStringList>
#include <cstdint>
#include <vector>

#include "dump/chart/chart_limits.h"
#include "dump/chart/svg_writer.h"
#include "dump/read/find_stores.h"
#include "dump/summary/period_buckets.h"
#include "dump/text/dump_status.h"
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

// Computes into *chart what the chart of the records that selection keeps
// shows, as request asks (its svg_name is not used). With file_name (the
// --file name, or null) the series are the key's values, else the running
// totals; with request.every, the values' means per period; with
// request.file_keys, the values of those files, a line each. A position of
// request.values beyond the store's count is reported before the records
// are read. Reports failures; DUMP_OK or DUMP_FAILURE (*chart then
// incomplete).
dump_status dump_compute_chart(const store_file_names &files, const vlm_record_selection &selection,
                               const char *file_name, const dump_chart_request &request, dump_chart *chart);

// Computes the chart as dump_compute_chart and draws it to request.svg_name
// (dump_write_chart); nothing is written when the computation fails.
// Reports failures; DUMP_OK or DUMP_FAILURE.
dump_status dump_write_svg(const store_file_names &files, const vlm_record_selection &selection, const char *file_name,
                           const dump_chart_request &request);

#endif
