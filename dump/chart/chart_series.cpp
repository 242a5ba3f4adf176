/*
 * Fills chart_series values in two passes over the same records. In the first pass,
 * chart_series_measure gathers the series-wide count, sum, range and last value. In the second
 * pass, chart_series_start sizes the column vector, chart_column_of maps each record's time to a
 * column, and chart_series_add folds each value into that column's extremes. The mean text and the
 * label splitting feed the legend.
 */
#include "dump/chart/chart_series.h"

#include "dump/text/dump_text.h"

void chart_series_measure(chart_series *series, int32_t v)
{
    // The first value seeds both ends; otherwise the zero defaults would pull the range to include
    // zero.
    if (series->count == 0) {
        series->low = v;
        series->high = v;
    } else {
        series->low = v < series->low ? v : series->low;
        series->high = v > series->high ? v : series->high;
    }
    ++series->count;
    series->sum += v;
    series->last = v;
}

void chart_series_start(chart_series *series, int columns)
{
    series->columns.assign(static_cast<size_t>(columns), chart_column{0, 0, true, false});
}

int chart_column_of(int64_t t, int64_t from, int64_t span, int columns)
{
    int64_t column = (t - from) * columns / span;
    if (column < 0)
        column = 0;
    if (column > columns - 1)
        column = columns - 1;
    return static_cast<int>(column);
}

void chart_series_add(chart_series *series, int column, int32_t v)
{
    chart_column &c = series->columns[static_cast<size_t>(column)];
    // low_first follows whichever extreme was reached last. For example, 5, 3, 8 gives {5,5,true},
    // then low 3 with false, then high 8 with true. A value between the two ends changes nothing.
    if (!c.used) {
        c = {v, v, true, true};
    } else if (v < c.low) {
        c.low = v;
        c.low_first = false;
    } else if (v > c.high) {
        c.high = v;
        c.low_first = true;
    }
}

QString chart_series_mean_text(const chart_series &series)
{
    if (series.count == 0)
        return QString();
    char text[32];
    const size_t length = dump_mean_text(series.sum, series.count, 1, text);
    return QString::fromLatin1(text, static_cast<qsizetype>(length));
}

void chart_split_label(const QString &label, QString *name, QString *unit)
{
    const QString trimmed = label.trimmed();
    const qsizetype open = trimmed.lastIndexOf(QLatin1Char('['));
    // open > 0 needs text before the '['. So " size [KiB] " gives name "size" and unit "KiB",
    // while "[KiB]" stays all name.
    if (open > 0 && trimmed.endsWith(QLatin1Char(']'))) {
        *name = trimmed.left(open).trimmed();
        *unit = trimmed.mid(open + 1, trimmed.size() - open - 2).trimmed();
        if (!name->isEmpty())
            return;
    }
    *name = trimmed;
    unit->clear();
}
