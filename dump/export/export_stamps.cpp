#include "dump/export/export_stamps.h"

#include <algorithm>
#include <charconv>
#include <numeric>

void dump_stamp_records(const std::vector<dump_stamp_record> &records, dump_export_stamps *out)
{
    const size_t n = records.size();
    out->millisecond.assign(n, 0);
    out->forward = true;
    out->time_order.clear();

    // The records of a series and second follow each other, in store order,
    // once sorted by (series, second) without moving equal ones.
    std::vector<size_t> grouped(n);
    std::iota(grouped.begin(), grouped.end(), size_t{0});
    std::stable_sort(grouped.begin(), grouped.end(), [&records](size_t a, size_t b) {
        if (records[a].series != records[b].series)
            return records[a].series < records[b].series;
        return records[a].second < records[b].second;
    });
    for (size_t i = 1; i < n; ++i) {
        const dump_stamp_record &previous = records[grouped[i - 1]], &record = records[grouped[i]];
        if (previous.series == record.series && previous.second == record.second)
            out->millisecond[grouped[i]] = out->millisecond[grouped[i - 1]] + 1;
        // In store order a series went back in time when a later record of
        // it comes first in the sorted order.
        if (previous.series == record.series && grouped[i - 1] > grouped[i])
            out->forward = false;
    }
    if (out->forward)
        return;
    out->time_order.resize(n);
    std::iota(out->time_order.begin(), out->time_order.end(), size_t{0});
    std::stable_sort(out->time_order.begin(), out->time_order.end(),
                     [&records](size_t a, size_t b) { return records[a].second < records[b].second; });
}

void dump_append_openmetrics_time(std::string *line, int64_t second, uint32_t millisecond)
{
    char digits[24];
    if (millisecond == 0) {
        line->append(digits, std::to_chars(digits, digits + sizeof digits, second).ptr);
        return;
    }
    // From the milliseconds since 1970, so that a time before 1970 keeps
    // its sign and counts its decimals the right way (-5 s + 1 ms: -4.999).
    const int64_t total = second * 1000 + millisecond;
    const uint64_t magnitude = total < 0 ? static_cast<uint64_t>(-total) : static_cast<uint64_t>(total);
    if (total < 0)
        *line += '-';
    line->append(digits, std::to_chars(digits, digits + sizeof digits, magnitude / 1000).ptr);
    const uint64_t fraction = magnitude % 1000;
    *line += '.';
    *line += static_cast<char>('0' + fraction / 100);
    *line += static_cast<char>('0' + fraction / 10 % 10);
    *line += static_cast<char>('0' + fraction % 10);
}
