// --svg=FILE: a line chart of a store as a self-contained SVG file.
//
// One polyline per sub-value: the running totals over time, or, for one
// file key, that key's sub-values. The time axis carries UTC dates and
// times at round steps (seconds to years), or local ones when times are
// shown in local time (dump_show_local_times), the value axis round numbers
// (1, 2 or 5 times a power of ten); a legend names the lines. However many
// records there are, each line has at most two points per pixel column of
// the plot (the lowest and highest value that falls in it, in their order),
// so the file stays small and the records are read as a stream, twice: once
// for the ranges, once for the points.
#ifndef VLM_DUMP_SVG_CHART_H
#define VLM_DUMP_SVG_CHART_H

#include "dump/dump_status.h"
#include "dump/period_buckets.h"
#include "dump/store_selection.h"
#include "dump/value_labels.h"
#include "store/record_reader.h"

// Writes the chart of the records that selection keeps to svg_name. With
// file_name (the --file name, or null) the lines are the key's sub-values,
// else the running totals. With every (may be null) the lines are instead
// each value's mean per period (record_summary.h), one point at the start
// of each period. labels (may be null) name the lines in the legend.
// Reports failures; DUMP_OK or DUMP_FAILURE.
dump_status dump_write_svg(const store_files &files, const vlm_record_selection &selection, const char *file_name,
                           const char *svg_name, const dump_value_labels *labels = nullptr,
                           const dump_period *every = nullptr);

#endif
