// vlm_dump --svg: the chart is well-formed XML with one polyline per line
// and a bounded number of points whatever the number of records.
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

// What the chart file holds, as an XML reader sees it.
struct chart_summary {
    bool well_formed = false;
    QString root;
    int polylines = 0;
    int most_points = 0;  // in one polyline
    QStringList texts;    // every <text> and <title>
};

chart_summary read_chart(const std::string &path)
{
    chart_summary s;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return s;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (s.root.isEmpty())
            s.root = xml.name().toString();
        if (xml.name() == QLatin1String("polyline")) {
            ++s.polylines;
            const QString points = xml.attributes().value(QLatin1String("points")).toString();
            s.most_points = std::max<int>(s.most_points, points.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
        } else if (xml.name() == QLatin1String("text") || xml.name() == QLatin1String("title")) {
            s.texts << xml.readElementText();
        }
    }
    s.well_formed = !xml.hasError();
    return s;
}

using Svg = VlmDumpTest;

TEST_F(Svg, OnePolylinePerSubValueWithLegend)
{
    add_abc5_abcd3_abc7_abc1();
    ASSERT_EQ(add({"-metric=three", "-file=a&b<c>.c", "1", "2", "3"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=three", "4", "5", "6"}).exit_status, 0);
    const std::string chart = root + "/chart.svg";

    struct chart_case {
        std::vector<std::string> args;
        int polylines;
        QStringList texts;  // among the chart's texts
    };
    const chart_case cases[] = {
        {{"-metric=m"}, 1, {"Running totals of m.tester.1", "total 1", "time (UTC)"}},
        {{"-metric=m", "--file=abc"}, 1, {"Values of abc in m.tester.1", "value 1"}},
        {{"-metric=three"}, 3, {"total 1", "total 2", "total 3"}},
        {{"-metric=three", "--file=a&b<c>.c"}, 3, {"Values of a&b<c>.c in three.tester.3", "value 3"}},
        {{"-metric=m", "--since=2100-01-01"}, 0, {"No records"}},
    };
    for (const chart_case &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--svg=" + chart);
        remove(chart.c_str());
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 0) << c.args.back();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        const chart_summary s = read_chart(chart);
        EXPECT_TRUE(s.well_formed) << c.args.back();
        EXPECT_EQ(s.root, "svg");
        EXPECT_EQ(s.polylines, c.polylines) << c.args.back();
        for (const QString &text : c.texts)
            EXPECT_TRUE(s.texts.contains(text)) << text.toStdString() << " in " << s.texts.join('|').toStdString();
    }
}

// --every draws each value's mean per period: one point per period, at its
// start, the mean rounded half away from zero.
TEST_F(Svg, PeriodsAreDrawnAsTheirMeans)
{
    const int64_t day = 86400, first = 1796083200;  // 2026-12-01
    write_store("p", {{first + 100, 2, 1}, {first + 200, 4, 3}, {first + day + 5, 2, 10},
                      {first + 2 * day + 7, 2, -4}, {first + 2 * day + 9, 4, -5}});
    const std::string chart = root + "/periods.svg";
    const process_result r = dump({"-metric=p", "--every=1d", "--labels=ms", "--svg=" + chart});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const chart_summary s = read_chart(chart);
    EXPECT_TRUE(s.well_formed);
    EXPECT_EQ(s.polylines, 1);
    EXPECT_EQ(s.most_points, 3);
    for (const char *text : {"Means per 1d of p.tester.1", "periods: 3, from 2026-12-01T00:00:00Z to 2026-12-03T00:00:00Z",
                             "ms"})
        EXPECT_TRUE(s.texts.contains(QString::fromLatin1(text))) << text << " in " << s.texts.join('|').toStdString();
    // The means 2, 10 and -5 (-4.5 rounded away from zero): the heights of
    // the three points are in the ratio of the values.
    const QString svg = QString::fromStdString(read_file_bytes(chart));
    const QRegularExpressionMatch points = QRegularExpression("<polyline[^>]* points=\"([^\"]*)\"").match(svg);
    ASSERT_TRUE(points.hasMatch());
    std::vector<double> x, y;
    for (const QString &point : points.captured(1).split(' ')) {
        x.push_back(point.section(',', 0, 0).toDouble());
        y.push_back(point.section(',', 1, 1).toDouble());
    }
    ASSERT_EQ(y.size(), 3u);
    EXPECT_NEAR((y[2] - y[0]) / (y[1] - y[0]), -7.0 / 8.0, 0.01);
    EXPECT_NEAR((x[1] - x[0]) / (x[2] - x[0]), 0.5, 0.01);  // at the days' starts
}

TEST_F(Svg, LargeStoresAreThinnedToThePixelWidth)
{
    // 30,000 records over about a month, one key per hundred records.
    std::vector<std::array<int64_t, 3>> records;
    for (int64_t r = 0; r < 30000; ++r)
        records.push_back({1797033600 + 90 * r, 2 * (r % 100), (r * 7919) % 1000 - 500});
    write_store("big", records);
    const std::string chart = root + "/big.svg";
    const process_result r = dump({"-metric=big", "--svg=" + chart});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const chart_summary s = read_chart(chart);
    EXPECT_TRUE(s.well_formed);
    EXPECT_EQ(s.polylines, 1);
    // At most two points per pixel column of a chart 1000 pixels wide.
    EXPECT_GT(s.most_points, 100);
    EXPECT_LE(s.most_points, 2000);
    EXPECT_LT(read_file_bytes(chart).size(), 100000u);
    // Dates on the time axis.
    EXPECT_TRUE(s.texts.filter(QRegularExpression("^2026-12-[0-9][0-9]$")).size() >= 2) << s.texts.join('|').toStdString();
}

TEST_F(Svg, LocalTimesOnTheTimeAxis)
{
    // 20:00 to 02:00 UTC, across midnight UTC: 01:30 to 07:30 of the next day
    // in India (+05:30), before midnight nowhere.
    write_store("f", {{{1797105600, 0, 1}}, {{1797112800, 0, 2}}, {{1797127200, 0, 3}}});
    env["TZ"] = "Asia/Kolkata";
    const std::string chart = root + "/chart.svg";
    struct axis_case {
        std::vector<std::string> args;
        QStringList texts, absent;
    };
    const axis_case cases[] = {
        {{}, {"time (UTC)", "2026-12-12", "2026-12-13", "records: 3, from 2026-12-12T20:00:00Z to 2026-12-13T02:00:00Z"},
         {"local time", "07:00"}},
        {{"--local"},
         {"local time", "2026-12-13", "02:00", "07:00",
          "records: 3, from 2026-12-13T01:30:00+05:30 to 2026-12-13T07:30:00+05:30"},
         {"time (UTC)", "2026-12-12"}},
    };
    for (const axis_case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-metric=f", "--svg=" + chart});
        const process_result r = dump(args);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const chart_summary s = read_chart(chart);
        EXPECT_TRUE(s.well_formed);
        for (const QString &text : c.texts)
            EXPECT_TRUE(s.texts.contains(text)) << text.toStdString() << " in " << s.texts.join('|').toStdString();
        for (const QString &text : c.absent)
            EXPECT_FALSE(s.texts.contains(text)) << text.toStdString() << " in " << s.texts.join('|').toStdString();
    }
}

TEST_F(Svg, UnwritableChartIsReported)
{
    add_abc5_abcd3_abc7_abc1();
    const process_result r = dump({"-metric=m", "--svg=" + root + "/no/such/dir/x.svg"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, store_error("Unable to write the chart " + root + "/no/such/dir/x.svg: No such file or directory"));
}

}  // namespace
