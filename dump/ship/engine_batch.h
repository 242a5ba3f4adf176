// Batches of a store's points for a time-series engine, encoded as the
// body of one write request:
//   - Prometheus (remote write 1.0): a sample per record and value, in the
//     series the OpenMetrics export names (__name__, file, user, value);
//     each series once in the request, its samples in time order; the
//     protobuf WriteRequest (dump/ship/remote_write.proto) compressed by snappy.
//   - InfluxDB (write API, precision=ms): a line per record, as the export
//     writes it with --precision=ms (influx_points.h).
// Time stamps are the exports' (export_stamps.h): a record's second plus
// the millisecond that sets it apart from the earlier records of its file
// in that second, so that a record resent lands on the same point.
//
// What the caller does, in order:
//   1. Names the store once (dump_engine_name_store) and each file once
//      (dump_engine_add_file), then stamps the records per file
//      (dump_stamp_records) and leaves out those with no millisecond left.
//   2. Hands the records in time order (export_stamps.h: time_order when
//      the store goes back in time): Prometheus refuses a sample older than
//      the last one of its series, from one request to the next as within
//      one. InfluxDB takes any order; time order serves both.
//   3. Makes a batch from the first record not yet sent, within the limits
//      (dump_engine_make_batch), sends it (engine_send.h), and moves on by
//      batch.count records only once the engine accepted it. A batch found
//      too large is made again from the same record with half its points.
#ifndef VLM_DUMP_ENGINE_BATCH_H
#define VLM_DUMP_ENGINE_BATCH_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dump/export/influx_points.h"
#include "dump/read/value_labels.h"
#include "dump/ship/engine_kind.h"

// A file of the store as each engine names it.
struct dump_engine_file {
    std::string label;          // Prometheus: the file label's value (UTF-8, unescaped)
    dump_influx_series influx;  // InfluxDB: measurement, tags and field keys, escaped
};

// What every point of a store shares, and its files.
struct dump_engine_store {
    std::string metric;                     // Prometheus: __name__ (dump_openmetrics_metric_name)
    std::string user;                       // Prometheus: the user label's value (UTF-8)
    std::vector<std::string> values;        // Prometheus: the value label of each value ("1" or its label)
    std::string influx_measurement;         // InfluxDB: the escaped measurement
    std::string influx_user;                // InfluxDB: ",user=" and the escaped user
    std::vector<std::string> influx_fields; // InfluxDB: each value's escaped field key and '='
    std::vector<dump_engine_file> files;
    std::unordered_map<uint32_t, uint32_t> key_file;  // a file key -> its index in files
};

// A record to send: the file it belongs to (an index in store.files) and
// its stamp; its values are the record's in dump_engine_records::values.
struct dump_engine_record {
    uint32_t file;
    int64_t second;
    uint32_t millisecond;  // below DUMP_STAMPS_PER_SECOND
};

// Records in the order they are to be sent, count values each.
struct dump_engine_records {
    size_t count = 0;
    std::vector<dump_engine_record> records;
    std::vector<int32_t> values;  // count per record, in the order of records
};

// The most a batch holds: points (InfluxDB: records; Prometheus: samples,
// a record's values) and bytes of the body as sent. A batch holds at least
// one record, even when that record alone is beyond the limits.
struct dump_engine_limits {
    size_t points;
    size_t bytes;
};

// One write request's body and the records it carries.
struct dump_engine_batch {
    size_t first = 0;   // the records [first, first + count) of the list
    size_t count = 0;
    size_t points = 0;  // as dump_engine_limits counts them
    std::string body;
};

// Names the points of the store of metric and user with count values,
// as the exports name them (labels may be null): Prometheus's value label
// is the value's label or its position ("1"), InfluxDB's field its label or
// "value1". *out is replaced. 1 when InfluxDB cannot carry the metric, the
// user or a field name, or Prometheus the user (not UTF-8), or count is 0:
// metric_export.h says why.
int dump_engine_name_store(const std::string &metric, const std::string &user, const dump_value_labels *labels,
                           int count, dump_engine_store *out);

// The index in store->files of the file of key, named name (null: no name
// known), added on first sight: its name where the engine can carry it,
// else its key ("0x56505294"), as the exports show it.
uint32_t dump_engine_add_file(dump_engine_store *store, uint32_t key, const char *name);

// Encodes for engine the records from first on into *out (replaced): as
// many as fit within limits, at least one. 0 ok; 1 when first is past the
// last record or the request cannot be encoded.
int dump_engine_make_batch(dump_engine engine, const dump_engine_store &store, const dump_engine_records &records,
                           size_t first, const dump_engine_limits &limits, dump_engine_batch *out);

#endif
