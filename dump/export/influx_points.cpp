/*
 * Writes InfluxDB line-protocol points and converts store times to the chosen precision. The
 * precisions table is searched by name when parsing. dump_influx_time indexes it by enum value, so
 * its rows must stay in enum order.
 */
#include "dump/export/influx_points.h"

#include <charconv>
#include <cstring>

namespace {

struct precision_name {
    const char *name;
    dump_influx_precision precision;
    int64_t per_millisecond;  // units in a millisecond; 0: seconds
};
// per_millisecond scales milliseconds since 1970: "us" turns 1 ms into 1000 units.
const precision_name precisions[] = {
    {"s", DUMP_INFLUX_SECONDS, 0},
    {"ms", DUMP_INFLUX_MILLISECONDS, 1},
    {"us", DUMP_INFLUX_MICROSECONDS, 1000},
    {"ns", DUMP_INFLUX_NANOSECONDS, 1000000},
};

void append_int(std::string *line, int64_t value)
{
    char digits[24];
    line->append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

bool dump_parse_influx_precision(const char *text, dump_influx_precision *out)
{
    for (const precision_name &p : precisions) {
        if (strcmp(text, p.name) == 0) {
            *out = p.precision;
            return true;
        }
    }
    return false;
}

int64_t dump_influx_time(int64_t second, uint32_t millisecond, dump_influx_precision precision)
{
    const int64_t per_millisecond = precisions[precision].per_millisecond;
    // At "s" the millisecond is dropped: 1781200000 s plus 1 ms gives 1781200000.
    if (per_millisecond == 0)
        return second;
    // A store's seconds are 32 bits: in nanoseconds they stay below 2^63.
    return (second * 1000 + millisecond) * per_millisecond;
}

void dump_append_influx_point(std::string *line, const dump_influx_series &series, const int32_t *values,
                              int64_t second, uint32_t millisecond, dump_influx_precision precision)
{
    *line += series.head;
    *line += ' ';
    // Each field key already ends in '='; values must hold at least fields.size() entries.
    for (size_t i = 0; i < series.fields.size(); ++i) {
        if (i > 0)
            *line += ',';
        *line += series.fields[i];
        append_int(line, values[i]);
        *line += 'i';
    }
    *line += ' ';
    // The stamp follows a space and is in the units the write API must be told.
    append_int(line, dump_influx_time(second, millisecond, precision));
    *line += '\n';
}
