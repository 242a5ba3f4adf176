// The lines of a chart as data: named series of integer values over time,
// gathered while records stream by and kept small whatever their number.
// A series keeps, per pixel column of the plot, the lowest and highest value
// that fell in it (in their order), and over all its values their count,
// lowest, highest, last and 64-bit sum, from which its legend is written.
// The SVG writer (svg_writer.h) draws panels of such series; any reader that
// can give each record a column and a value can fill them.
#ifndef VLM_DUMP_CHART_SERIES_H
#define VLM_DUMP_CHART_SERIES_H

#include <QString>
#include <cstdint>
#include <vector>

// The lowest and highest value of one series in one pixel column.
struct chart_column {
    int32_t low, high;
    bool low_first;  // the low value came before the high one
    bool used;
};

struct chart_series {
    QString name;                       // its legend
    uint64_t count = 0;                 // values seen by chart_series_measure
    int64_t sum = 0;                    // exact for up to 2^32 values
    int32_t low = 0, high = 0, last = 0;
    std::vector<chart_column> columns;  // one per pixel column, once started
};

// One panel: series sharing a value scale, and the unit of that scale (may
// be empty).
struct chart_panel {
    QString unit;
    std::vector<chart_series> series;
};

// First pass: counts value v into the series's count, sum, range and last.
void chart_series_measure(chart_series *series, int32_t v);

// Second pass: makes room for columns pixel columns, all empty.
void chart_series_start(chart_series *series, int columns);

// The pixel column (0 to columns - 1) of time t on a time axis from `from`
// over span seconds (span > 0); times outside fall on the nearest end.
int chart_column_of(int64_t t, int64_t from, int64_t span, int columns);

// Second pass: counts value v into the extremes of column (of a started series).
void chart_series_add(chart_series *series, int column, int32_t v);

// The mean of the measured values, rounded to one decimal (halves away
// from zero) and written with it: "3.5", "-0.3", "12.0". Empty for none.
QString chart_series_mean_text(const chart_series &series);

// A value's name as a label gives it: "name[unit]" names the value "name"
// with the unit "unit" (both trimmed); any other label is all name, no unit.
void chart_split_label(const QString &label, QString *name, QString *unit);

#endif
