// What an export command takes from its command line besides the store and
// the records (find_stores.h, store/record_reader.h): the format, the metric
// and user that name the series, InfluxDB's time precision and the
// directory of --textfile. The rooms above fill it (dump/cli/export_request_of.h
// from the options).
#ifndef VLM_DUMP_EXPORT_REQUEST_H
#define VLM_DUMP_EXPORT_REQUEST_H

#include "dump/export/influx_points.h"

// The records for a time-series engine instead of a table, CSV or JSON.
enum dump_export {
    DUMP_EXPORT_NONE,
    DUMP_EXPORT_OPENMETRICS,  // --openmetrics: OpenMetrics text
    DUMP_EXPORT_INFLUX,       // --influx: InfluxDB line protocol, at a precision
};

// The texts point into the caller's memory (the argument vector), which
// outlives the request.
struct dump_export_request {
    dump_export format = DUMP_EXPORT_OPENMETRICS;
    const char *metric = nullptr;  // -metric=; null: the metric and user of the store's name
    const char *user = nullptr;    // -user=, with metric; null: the user vlm_add would take
    dump_influx_precision precision = DUMP_INFLUX_SECONDS;  // --precision=, with --influx
    const char *textfile_dir = nullptr;  // --textfile=DIR, with --latest --openmetrics; null: the output stream
};

#endif
