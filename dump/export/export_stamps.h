// The time stamps of the exports for time-series engines (--openmetrics,
// --influx). A store keeps whole seconds, and a series (one file's value)
// may have several records in one second: two targets compiling one source,
// the records of no file (key 0) of a test runner. An engine keeps one point
// per series and time, so each record gets its own millisecond: the k-th
// record of its series in its second, counting from 0 in store order, is
// stamped k milliseconds after that second (k = 0 keeps the whole second).
// A second holds 1000 milliseconds: a series' records of one second beyond
// the 1000th get none, and the caller leaves them out and reports them.
// The stamps depend on nothing but the records handed in, so the same
// records always get the same stamps and a re-export changes nothing.
#ifndef VLM_DUMP_EXPORT_STAMPS_H
#define VLM_DUMP_EXPORT_STAMPS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t DUMP_STAMPS_PER_SECOND = 1000;

// A record as the stamping sees it: its second and its series, an index the
// caller gives each distinct series.
// Records left out of an export or a ship, counted for the warning that
// says so, with the time of the first in the order met.
struct dump_counted_records {
    int64_t count = 0;
    int64_t first = 0;
    void add(int64_t time)
    {
        if (count++ == 0)
            first = time;
    }
};

struct dump_stamp_record {
    int64_t second;
    uint32_t series;
};

// The stamps of the records of an export.
struct dump_export_stamps {
    // Per record, in store order: k, its place among the records of its
    // series in its second; DUMP_STAMPS_PER_SECOND or more: no millisecond
    // is left for it.
    std::vector<uint32_t> millisecond;
    // Every series goes forward or stays in its second, in store order.
    bool forward = true;
    // When not forward: the records' indices by (second, store order), an
    // order in which every series goes forward; empty otherwise.
    std::vector<size_t> time_order;
};

// Stamps records, given in store order, into *out (replaced).
void dump_stamp_records(const std::vector<dump_stamp_record> &records, dump_export_stamps *out);

// Appends the OpenMetrics time of second plus millisecond (below 1000):
// seconds since 1970, with three decimals unless millisecond is 0
// ("1781200000", "1781200000.001", "-4.999").
void dump_append_openmetrics_time(std::string *line, int64_t second, uint32_t millisecond);

#endif
