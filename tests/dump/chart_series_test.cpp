// The series of a chart: legends' numbers, pixel columns and labels, and a
// chart drawn from series built by hand, as a caller other than the store
// reader builds them.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdint>
#include <vector>

#include "dump/chart/chart_series.h"
#include "dump/chart/svg_writer.h"

namespace {

chart_series measured(const std::vector<int32_t> &values)
{
    chart_series s;
    for (const int32_t v : values)
        chart_series_measure(&s, v);
    return s;
}

// Each case feeds its values in order, then checks the legend numbers and the mean text with one
// decimal; for example {1, 5, 4} sums to 10 over 3 values, a mean of 3.33 shown as "3.3". The
// twenty-one value row gives -1/21, about -0.048, shown as "0.0", while twenty values give exactly
// -0.05, which goes away from zero to "-0.1". INT32_MIN plus INT32_MAX sums to -1 over 2, so
// "-0.5".
TEST(ChartSeries, LegendNumbersAreExact)
{
    const struct {
        std::vector<int32_t> values;
        int32_t last, low, high;
        const char *mean;
    } cases[] = {
        {{5}, 5, 5, 5, "5.0"},
        {{1, 5, 4}, 4, 1, 5, "3.3"},
        {{1, 2}, 2, 1, 2, "1.5"},       // halves away from zero
        {{-1, -2}, -2, -2, -1, "-1.5"},
        {{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, -1, 0, "0.0"},  // -0.05 rounds to 0
        {{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, -1, 0, "-0.1"},     // -0.05 exactly
        {{INT32_MAX, INT32_MAX, INT32_MAX}, INT32_MAX, INT32_MAX, INT32_MAX, "2147483647.0"},
        {{INT32_MIN, INT32_MAX}, INT32_MAX, INT32_MIN, INT32_MAX, "-0.5"},
    };
    for (const auto &c : cases) {
        const chart_series s = measured(c.values);
        // Count must equal the number of values fed, so every measured value is counted once.
        EXPECT_EQ(s.count, c.values.size());
        EXPECT_EQ(s.last, c.last);
        EXPECT_EQ(s.low, c.low);
        EXPECT_EQ(s.high, c.high);
        EXPECT_EQ(chart_series_mean_text(s).toStdString(), c.mean);
    }
    // A series with no values measured gives an empty mean text.
    EXPECT_EQ(chart_series_mean_text(chart_series()), "");
    // A sum beyond 32 bits: a million values near the largest.
    chart_series big;
    // Odd i gives INT32_MAX - 1, so half the values are one less: the sum is a million times
    // INT32_MAX less 500000, far past 32 bits. The mean is INT32_MAX - 0.5, which shows the sum is
    // kept wide and the mean stays exact.
    for (int i = 0; i < 1000000; ++i)
        chart_series_measure(&big, INT32_MAX - (i % 2));
    EXPECT_EQ(big.sum, 1000000LL * INT32_MAX - 500000);
    EXPECT_EQ(chart_series_mean_text(big).toStdString(), "2147483646.5");
}

TEST(ChartSeries, ColumnsKeepTheExtremesInTheirOrder)
{
    // Times 0..100 on ten columns; outside times fall on the ends.
    const struct {
        int64_t t;
        int column;
    } columns[] = {{0, 0}, {9, 0}, {10, 1}, {99, 9}, {100, 9}, {-5, 0}, {500, 9}};
    // With a span of 100 on ten columns each column covers ten seconds, so 9 lands in 0 and 10 in
    // 1. The span's end at 100 stays in the last column, and times before 0 or past 100 are
    // clamped to the ends.
    for (const auto &c : columns)
        EXPECT_EQ(chart_column_of(c.t, 0, 100, 10), c.column) << c.t;

    chart_series s;
    // Columns exist only after chart_series_start; each chart_series_add then widens that column's
    // low and high and records which of them came first.
    chart_series_start(&s, 3);
    // In column 0 the high 9 arrives before the low 2, so low_first is false; the 5 and 7 between
    // them leave the extremes unchanged.
    for (const int32_t v : {5, 9, 2, 7})  // column 0: high 9 before low 2
        chart_series_add(&s, 0, v);
    for (const int32_t v : {4, 1, 8})     // column 2: low 1 before high 8
        chart_series_add(&s, 2, v);
    ASSERT_EQ(s.columns.size(), 3u);
    EXPECT_TRUE(s.columns[0].used);
    EXPECT_EQ(s.columns[0].low, 2);
    EXPECT_EQ(s.columns[0].high, 9);
    EXPECT_FALSE(s.columns[0].low_first);
    // Column 1 got no value, so it stays unused and holds no point.
    EXPECT_FALSE(s.columns[1].used);
    EXPECT_EQ(s.columns[2].low, 1);
    EXPECT_EQ(s.columns[2].high, 8);
    EXPECT_TRUE(s.columns[2].low_first);
}

// The unit is the last bracketed part and only counts when it ends the label. The name is what
// comes before it, trimmed, as " object size [bytes] " shows. With no name before the bracket the
// whole label stays the name, an empty "[]" drops its brackets, and "list[a][b]" keeps its first
// bracket in the name.
TEST(ChartSeries, LabelsNameAValueAndItsUnit)
{
    const struct {
        const char *label, *name, *unit;
    } cases[] = {
        {"compile[ms]", "compile", "ms"},
        {" object size [bytes] ", "object size", "bytes"},
        {"compile_ms", "compile_ms", ""},
        {"[ms]", "[ms]", ""},           // no name: all name
        {"a[b]c", "a[b]c", ""},         // the unit ends the label
        {"ratio[%]", "ratio", "%"},
        {"x[]", "x", ""},
        {"list[a][b]", "list[a]", "b"},
    };
    for (const auto &c : cases) {
        QString name, unit;
        chart_split_label(QString::fromUtf8(c.label), &name, &unit);
        EXPECT_EQ(name.toStdString(), c.name) << c.label;
        EXPECT_EQ(unit.toStdString(), c.unit) << c.label;
    }
}

TEST(ChartSeries, ChartOfSeriesBuiltByHand)
{
    // One panel of two files' compile times in ms, as a per-file caller
    // would fill it.
    dump_chart chart;
    chart.title = QStringLiteral("Heaviest files");
    // An hour's window starting at a fixed time; the per-file values below are placed by their
    // offset from time_from.
    dump_chart_set_times(&chart, 1797105600, 1797105600 + 3600);
    chart_panel panel;
    panel.unit = QStringLiteral("ms");
    const int columns = dump_chart_plot_width(chart.width);
    for (const char *name : {"a.c", "b.c"}) {
        chart_series s;
        s.name = QString::fromLatin1(name);
        // a.c gets two values half an hour apart; b.c gets a single value at the window's start.
        const std::vector<int32_t> values = name[0] == 'a' ? std::vector<int32_t>{10, 30} : std::vector<int32_t>{400};
        for (size_t i = 0; i < values.size(); ++i) {
            chart_series_measure(&s, values[i]);
            // The columns are started once per series, before its first add, with the chart's plot
            // width so the points line up with the axis.
            if (i == 0)
                chart_series_start(&s, columns);
            // The i-th value sits 1800 seconds after time_from, so a.c's 30 falls near the middle
            // column of the hour.
            chart_series_add(&s, chart_column_of(chart.time_from + 1800 * static_cast<int64_t>(i), chart.time_from,
                                                  chart.time_span, columns),
                             values[i]);
        }
        panel.series.push_back(s);
    }
    chart.panels.push_back(panel);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = (dir.path() + QStringLiteral("/by_file.svg")).toLocal8Bit();
    ASSERT_EQ(dump_write_chart(chart, path.constData()), DUMP_OK);
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int panels = 0, polylines = 0;
    QStringList names, stats, units;
    // The written SVG is read back and only start elements count: panel groups, polylines, and
    // text elements told apart by their class attribute.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString kind = xml.attributes().value(QLatin1String("class")).toString();
        if (xml.name() == QLatin1String("g") && kind == QLatin1String("panel"))
            ++panels;
        else if (xml.name() == QLatin1String("polyline"))
            ++polylines;
        else if (xml.name() == QLatin1String("text") && kind == QLatin1String("name"))
            names << xml.readElementText();
        else if (xml.name() == QLatin1String("text") && kind == QLatin1String("stats"))
            stats << xml.readElementText();
        else if (xml.name() == QLatin1String("text") && kind == QLatin1String("unit"))
            units << xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(panels, 1);
    // One polyline per series, so even b.c's single point is drawn as a line.
    EXPECT_EQ(polylines, 2);
    EXPECT_EQ(names, QStringList({"a.c", "b.c"}));
    // a.c's mean is (10 + 30) / 2 = 20.0; b.c has one value, so its last, min, max and mean all
    // equal 400.
    EXPECT_EQ(stats, QStringList({"last 30, min 10, max 30, mean 20.0", "last 400, min 400, max 400, mean 400.0"}));
    EXPECT_EQ(units, QStringList({"ms"}));
}

}  // namespace
