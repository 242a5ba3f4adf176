// InfluxDB points in line protocol, at a chosen time precision: the text a
// point carries and the time stamp a precision gives it. The names of the
// precisions are those of InfluxDB's write API (precision=s, ms, us, ns),
// which must be given the same precision as the text.
//
//   build_time,file=src/a.c,user=ci compile_ms=42i,obj_bytes=1200i 1781200000001
#ifndef VLM_DUMP_INFLUX_POINTS_H
#define VLM_DUMP_INFLUX_POINTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum dump_influx_precision {
    DUMP_INFLUX_SECONDS,       // s
    DUMP_INFLUX_MILLISECONDS,  // ms
    DUMP_INFLUX_MICROSECONDS,  // us
    DUMP_INFLUX_NANOSECONDS,   // ns
};

// Reads "s", "ms", "us" or "ns" into *out; false for any other text.
bool dump_parse_influx_precision(const char *text, dump_influx_precision *out);

// The time stamp of second plus millisecond (below 1000) in units of
// precision; second precision drops the millisecond.
int64_t dump_influx_time(int64_t second, uint32_t millisecond, dump_influx_precision precision);

// What every point of a series shares, escaped as line protocol wants it
// (metric_export.h): the measurement and its tags ("build_time,file=a.c,
// user=ci"), and the key of each field with its '=' ("compile_ms=").
struct dump_influx_series {
    std::string head;
    std::vector<std::string> fields;
};

// Appends a point of series and its line feed: values[i] (one per field)
// as integer fields, at second plus millisecond in units of precision.
void dump_append_influx_point(std::string *line, const dump_influx_series &series, const int32_t *values,
                              int64_t second, uint32_t millisecond, dump_influx_precision precision);

#endif
