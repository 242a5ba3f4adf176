// The records of a store for time-series engines: OpenMetrics text
// (--openmetrics), which promtool backfills into Prometheus, and InfluxDB
// line protocol (--influx), at second precision unless --precision says
// otherwise (influx_points.h).
//
//   OpenMetrics: a sample per record and value, one gauge family:
//     # TYPE build_time gauge
//     build_time{user="ci",file="src/a.c",value="1"} 42 1781200000
//     # EOF
//   InfluxDB: a point per record, a field per value (an integer):
//     build_time,file=src/a.c,user=ci value1=42i 1781200000
//
// file is the record's file name when the names know it and the format can
// carry it, else its key ("0x56505294"); value is the position (1 for the
// first) or its label, which in InfluxDB names the field ("value1" without
// one). Names are written as each engine reads them back unchanged
// (escape.h writes them):
//   - OpenMetrics metric names keep [a-zA-Z0-9_:], every other byte becomes
//     '_', and a leading digit gets a '_' before it; label values escape
//     backslash, double quote and line feed, and must be UTF-8.
//   - InfluxDB escapes comma and space in the measurement, and comma, equals
//     sign and space in tag values and field keys. Line protocol has no
//     escape for a line break, and a backslash before those characters or at
//     the end would change the text: such a file name (or one not UTF-8, or
//     empty) is shown by its key; such a metric, user or label, a measurement
//     beginning with '#' (a comment), a field named "time" and a store of no
//     values (a point needs a field) are refused.
// Time stamps (export_stamps.h): a file's records of one second are a
// millisecond apart, in store order ("1781200000.001" in OpenMetrics; in
// InfluxDB from millisecond precision on). Second precision writes them at
// their second, where InfluxDB keeps only the last, and warns with their
// count. A file's records beyond the 1000th of one second have no
// millisecond left: they are left out, with a warning that counts them.
// Each OpenMetrics series must go forward in time (promtool drops a sample
// at or before the last of its series): when one goes back, the records
// are written by (time, store order). InfluxDB takes any order: its lines
// keep store order.
#ifndef VLM_DUMP_METRIC_EXPORT_H
#define VLM_DUMP_METRIC_EXPORT_H

#include <string>
#include <vector>

#include "dump/export/export_request.h"
#include "dump/read/find_stores.h"
#include "dump/read/value_labels.h"
#include "dump/text/dump_status.h"
#include "dump/text/escape.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// The metric and user of the store of files: metric_option and user_option
// as the command line gave them (-metric=, -user=; user_option null: the
// user vlm_add would take), or, when metric_option is null, read back from
// the name of the store's files.
void dump_store_metric_and_user(const char *metric_option, const char *user_option, const store_file_names &files,
                                std::string *metric, std::string *user);

// What every sample of a store's OpenMetrics text shares, as described
// above: the metric and user of the store (as dump_export_records takes
// them), the family's name, and the label values, escaped, of the user and
// of each value position (its label, else its position from 1).
struct dump_openmetrics_names {
    std::string metric;
    std::string raw_user;             // as the store names it
    std::string family;
    std::string user;                 // escaped
    std::vector<std::string> values;  // escaped, one per position
};

// Fills *out for the store of files under request (labels may be null).
// False after reporting a user name that is not UTF-8, which the text
// cannot carry (nothing is written).
bool dump_openmetrics_store_names(const dump_export_request &request, const store_file_names &files,
                                  const dump_value_labels *labels, dump_openmetrics_names *out);

// Writes the selected records, as described above, in request.format on
// the standard output stream, under the metric and user of the request
// (for a store given by its path: those of its name). names (may be null) names the keys, labels (may be null) the values. A
// metric, user or label the format cannot carry is reported before anything
// is written (DUMP_FAILURE). The selected records are held in memory until
// they are written. DUMP_FAILURE after a reported failure to read or write.
dump_status dump_export_records(const dump_export_request &request, const store_file_names &files,
                                const vlm_record_selection &selection, const vlm_names *names,
                                const dump_value_labels *labels);

#endif
