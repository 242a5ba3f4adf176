// The chart of vlm_dump --before --after --svg: the most changed files
// (change_report.h, dump_most_changed), a row each, with two horizontal
// bars: the median before (grey) and after (red when flagged slower, green
// when flagged faster, blue otherwise), a tick at each side's 90th
// percentile, and the relative change after the name. The value axis is
// shared by the rows and starts at 0 (or below, for negative values), so
// that bar lengths compare. Rows get an equal share of the height, at least
// 28 pixels: many rows make the picture taller than asked.
#ifndef VLM_DUMP_CHART_CHANGE_CHART_H
#define VLM_DUMP_CHART_CHANGE_CHART_H

#include <QString>
#include <cstddef>
#include <vector>

#include "dump/compare/change_report.h"
#include "dump/read/value_labels.h"
#include "dump/text/dump_status.h"
#include "dump/text/output_buffer.h"
#include "store/names_catalogue.h"

struct dump_change_chart_request {
    const char *svg_name = nullptr;    // "-": the standard output
    QString title;                     // empty: the default title, naming store
    QString store;                     // the store's name, for the default title
    int width = 1000, height = 600;
    size_t top = 10;                   // rows drawn at most
    const vlm_names *names = nullptr;  // may be null
    const dump_value_labels *labels = nullptr;  // may be null
};

// Draws report's most changed rows to request.svg_name, written as
// dump_publish_svg (svg_writer.h) writes it. Reports failures: DUMP_OK or
// DUMP_FAILURE.
dump_status dump_write_change_chart(const dump_change_report &report, const dump_change_chart_request &request);

// Draws report's most changed rows into out (its back end a stream or a
// string; the request's svg_name unused); the caller flushes out. Reports
// nothing.
void dump_draw_change_chart(const dump_change_report &report, const dump_change_chart_request &request,
                            output_buffer *out);

#endif
