// vlm_dump --svg: the chart is well-formed XML with one panel per value (its
// polyline, name and legend numbers), a bounded number of points whatever the
// number of records, and the options that pick values, size and title.
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

// One panel of a chart: its series's name, legend numbers and unit.
struct panel_summary {
    QString name, stats, unit;       // of its last series
    QStringList series, series_stats;  // of every series, in order
    int polylines = 0;
};

// What the chart holds, as an XML reader sees it.
struct chart_summary {
    bool well_formed = false;
    QString root;
    int width = 0, height = 0;  // of the root
    int polylines = 0;
    int most_points = 0;  // in one polyline
    QStringList texts;    // every <text> and <title>
    QString title;        // the <title> element
    QString note;         // the text in place of the panels
    std::vector<panel_summary> panels;
};

// Walks the start elements once, in document order, and never tracks closing tags. The first start
// element is taken as the root. Each later `<g class="panel">` opens a panel, and every polyline
// or labelled text after it is credited to that panel. A parse error ends the loop and leaves
// `well_formed` false.
chart_summary read_chart_bytes(const QByteArray &bytes)
{
    chart_summary s;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The class is read here because `readElementText` below moves the reader to the end
        // element, whose attributes are empty.
        const QString kind = xml.attributes().value(QLatin1String("class")).toString();
        // Only the first start element fills the root. `toInt` gives 0 when width or height is
        // absent or not a whole number.
        if (s.root.isEmpty()) {
            s.root = xml.name().toString();
            s.width = xml.attributes().value(QLatin1String("width")).toInt();
            s.height = xml.attributes().value(QLatin1String("height")).toInt();
        }
        // The XML is read flat, so a panel's contents are whatever comes between this start tag
        // and the next panel's.
        if (xml.name() == QLatin1String("g") && kind == QLatin1String("panel")) {
            s.panels.emplace_back();
        } else if (xml.name() == QLatin1String("polyline")) {
            ++s.polylines;
            // A polyline before any panel counts only toward the chart's total.
            if (!s.panels.empty())
                ++s.panels.back().polylines;
            const QString points = xml.attributes().value(QLatin1String("points")).toString();
            // Points are split on spaces with empty parts skipped, so "0,1 2,3 " counts 2.
            s.most_points = std::max<int>(s.most_points, points.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
        } else if (xml.name() == QLatin1String("text") || xml.name() == QLatin1String("title")) {
            const bool is_title = xml.name() == QLatin1String("title");
            // In `QXmlStreamReader`'s default mode, a child element inside a `<text>` or `<title>`
            // raises an error, so such a chart reads as not well-formed.
            const QString text = xml.readElementText();
            s.texts << text;
            // A title goes into `title` whatever its class. Names and stats are appended to the
            // panel's lists and also overwrite its single name and stats, so those end up holding
            // the last series. A name, stats or unit text seen before any panel is kept only in
            // `texts`.
            if (is_title)
                s.title = text;
            else if (kind == QLatin1String("note"))
                s.note = text;
            else if (!s.panels.empty() && kind == QLatin1String("name"))
                s.panels.back().series << (s.panels.back().name = text);
            else if (!s.panels.empty() && kind == QLatin1String("stats"))
                s.panels.back().series_stats << (s.panels.back().stats = text);
            else if (!s.panels.empty() && kind == QLatin1String("unit"))
                s.panels.back().unit = text;
        }
    }
    // `hasError` is checked only after the loop, so it covers errors met anywhere in the input.
    s.well_formed = !xml.hasError();
    return s;
}

// An absent or unreadable file gives a default summary with `well_formed` false, so a chart that
// was never written fails the `well_formed` checks.
chart_summary read_chart(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return chart_summary();
    return read_chart_bytes(file.readAll());
}

using Svg = VlmDumpTest;

TEST_F(Svg, OnePolylinePerSubValueWithLegend)
{
    add_abc5_abcd3_abc7_abc1();
    // The file name holds `&`, `<` and `>`. The reader decodes entities, so matching the raw name
    // among the texts shows the chart escaped it and did not break the XML.
    ASSERT_EQ(add({"-metric=three", "-file=a&b<c>.c", "1", "2", "3"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=three", "4", "5", "6"}).exit_status, 0);
    const std::string chart = root + "/chart.svg";

    struct chart_case {
        std::vector<std::string> args;
        int polylines;
        QStringList texts;  // among the chart's texts
    };
    // Without `--by`, each panel holds one series, so the number of panels is expected to equal
    // the number of polylines. The last case's `--since` lies after every record, leaving no panel
    // and only the note.
    const chart_case cases[] = {
        {{"-metric=m"}, 1, {"Running totals of m.tester.1", "total 1", "time (UTC)"}},
        {{"-metric=m", "--file=abc"}, 1, {"Values of abc in m.tester.1", "value 1"}},
        {{"-metric=three"}, 3, {"total 1", "total 2", "total 3"}},
        {{"-metric=three", "--file=a&b<c>.c"}, 3, {"Values of a&b<c>.c in three.tester.3", "value 3"}},
        {{"-metric=m", "--since=2100-01-01"}, 0, {"No records to chart"}},
    };
    for (const chart_case &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--svg=" + chart);
        // Removing the chart first stops a file left by the previous case from passing this case's
        // checks.
        remove(chart.c_str());
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 0) << c.args.back();
        EXPECT_EQ(r.err, "");
        // With `--svg` naming a file, nothing at all goes to the standard output.
        EXPECT_EQ(r.out, "");
        const chart_summary s = read_chart(chart);
        EXPECT_TRUE(s.well_formed) << c.args.back();
        EXPECT_EQ(s.root, "svg");
        EXPECT_EQ(s.polylines, c.polylines) << c.args.back();
        EXPECT_EQ(s.panels.size(), static_cast<size_t>(c.polylines)) << c.args.back();
        for (const QString &text : c.texts)
            EXPECT_TRUE(s.texts.contains(text)) << text.toStdString() << " in " << s.texts.join('|').toStdString();
    }
}

// --every draws each value's mean per period: one point per period, at its
// start, the mean rounded half away from zero.
TEST_F(Svg, PeriodsAreDrawnAsTheirMeans)
{
    // The records are given as time, a second word and a value. Per day the values are 1 and 3
    // (mean 2), then 10, then -4 and -5 (mean -4.5, rounded to -5).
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
    // Three days of records give three periods, hence three points in the single polyline.
    EXPECT_EQ(s.most_points, 3);
    for (const char *text : {"Means per 1d of p.tester.1", "periods: 3, from 2026-12-01T00:00:00Z to 2026-12-03T00:00:00Z",
                             "ms"})
        EXPECT_TRUE(s.texts.contains(QString::fromLatin1(text))) << text << " in " << s.texts.join('|').toStdString();
    // The means 2, 10 and -5 (-4.5 rounded away from zero): the heights of
    // the three points are in the ratio of the values.
    const QString svg = QString::fromStdString(read_file_bytes(chart));
    // Reads the first polyline's raw points attribute from the text; the chart holds only one.
    const QRegularExpressionMatch points = QRegularExpression("<polyline[^>]* points=\"([^\"]*)\"").match(svg);
    ASSERT_TRUE(points.hasMatch());
    std::vector<double> x, y;
    for (const QString &point : points.captured(1).split(' ')) {
        x.push_back(point.section(',', 0, 0).toDouble());
        y.push_back(point.section(',', 1, 1).toDouble());
    }
    ASSERT_EQ(y.size(), 3u);
    // The y mapping is linear, so the ratio cancels both scale and the flipped SVG axis. It equals
    // (-5 - 2) / (10 - 2) = -7/8.
    EXPECT_NEAR((y[2] - y[0]) / (y[1] - y[0]), -7.0 / 8.0, 0.01);
    // Points placed at the period starts (days 0, 1 and 2) give (1 - 0) / (2 - 0) = 0.5. Placing
    // them at the records' own times would shift this away from 0.5.
    EXPECT_NEAR((x[1] - x[0]) / (x[2] - x[0]), 0.5, 0.01);  // at the days' starts
}

TEST_F(Svg, LargeStoresAreThinnedToThePixelWidth)
{
    // 30,000 records over about a month, one key per hundred records.
    std::vector<std::array<int64_t, 3>> records;
    // Records are 90 s apart, so 30,000 of them span 2,700,000 s, about 31 days. The second word,
    // 2 * (r % 100), takes 100 distinct values, and the values scatter over -500 to 499.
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
    // A bound on the file's size, whatever the record count, so the chart does not grow with the
    // store.
    EXPECT_LT(read_file_bytes(chart).size(), 100000u);
    // Dates on the time axis: days of the month, and the months where they change.
    EXPECT_TRUE(s.texts.filter(QRegularExpression("^[0-3][0-9]$")).size() >= 2) << s.texts.join('|').toStdString();
    EXPECT_TRUE(s.texts.contains("2026-12") && s.texts.contains("2027-01")) << s.texts.join('|').toStdString();
}

TEST_F(Svg, LocalTimesOnTheTimeAxis)
{
    // 20:00 to 02:00 UTC, across midnight UTC: 01:30 to 07:30 of the next day
    // in India (+05:30), before midnight nowhere.
    write_store("f", {{{1797105600, 0, 1}}, {{1797112800, 0, 2}}, {{1797127200, 0, 3}}});
    // The dumps run with this time zone set. Without `--local`, the axis must still be in UTC.
    env["TZ"] = "Asia/Kolkata";
    const std::string chart = root + "/chart.svg";
    struct axis_case {
        std::vector<std::string> args;
        QStringList texts, absent;
    };
    // In UTC the span crosses midnight, so both dates label the axis, and 07:00 never appears. At
    // +05:30 all three records fall on the later date, from 01:30 to 07:30, so the earlier UTC
    // date and "time (UTC)" must both be absent.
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
        // The fixed options go in front, so each case's own options come last on the command line.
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
    // The directory does not exist, so the chart cannot be created. This is a failure after the
    // store is read: status 1 and the system's error text.
    const process_result r = dump({"-metric=m", "--svg=" + root + "/no/such/dir/x.svg"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, store_error("Unable to write the chart " + root + "/no/such/dir/x.svg: No such file or directory"));
}

// Store three of three values: a&b<c>.c 1 2 3, no file 4 5 6, a&b<c>.c 0 20 3
// (totals 1 2 3, 5 7 9, 4 25 9).
class SvgPanels : public VlmDumpTest {
protected:
    std::string chart;

    void SetUp() override
    {
        VlmDumpTest::SetUp();
        // `root` is set by the base `SetUp`, which is why it runs first.
        chart = root + "/chart.svg";
        // Totals here are the sum over files of each file's latest record. The third record
        // replaces the first for its file, so value 1's totals are 1, 5 and then 4, not 5.
        ASSERT_EQ(add({"-metric=three", "-file=a&b<c>.c", "1", "2", "3"}).exit_status, 0);
        ASSERT_EQ(add({"-metric=three", "4", "5", "6"}).exit_status, 0);
        ASSERT_EQ(add({"-metric=three", "-file=a&b<c>.c", "0", "20", "3"}).exit_status, 0);
    }
};

// Worked example: value 1's totals 1, 5 and 4 give min 1, max 5 and mean 10/3 = 3.3. Value 2's
// totals 2, 7 and 25 give mean 11.3. With `--file`, value 1's values 1 and 0 give mean 0.5.
// `--last=1` keeps only the newest record. `--values=3,1` keeps the order as given, and "-values",
// "2" is the separate-argument form.
TEST_F(SvgPanels, OnePanelPerValueWithItsLegendNumbers)
{
    struct panel_case {
        std::vector<std::string> args;
        std::vector<std::pair<QString, QString>> panels;  // name, legend numbers
    };
    const panel_case cases[] = {
        {{},
         {{"total 1", "last 4, min 1, max 5, mean 3.3"},
          {"total 2", "last 25, min 2, max 25, mean 11.3"},
          {"total 3", "last 9, min 3, max 9, mean 7.0"}}},
        {{"--values=3,1"}, {{"total 3", "last 9, min 3, max 9, mean 7.0"}, {"total 1", "last 4, min 1, max 5, mean 3.3"}}},
        {{"--file=a&b<c>.c"},
         {{"value 1", "last 0, min 0, max 1, mean 0.5"},
          {"value 2", "last 20, min 2, max 20, mean 11.0"},
          {"value 3", "last 3, min 3, max 3, mean 3.0"}}},
        {{"--file=a&b<c>.c", "-values", "2"}, {{"value 2", "last 20, min 2, max 20, mean 11.0"}}},
        {{"--since=2000-01-01", "--last=1", "--values=2"}, {{"total 2", "last 25, min 25, max 25, mean 25.0"}}},
    };
    for (const panel_case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-metric=three", "--svg=" + chart});
        const process_result r = dump(args);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const chart_summary s = read_chart(chart);
        EXPECT_TRUE(s.well_formed);
        ASSERT_EQ(s.panels.size(), c.panels.size()) << args.back();
        for (size_t i = 0; i < c.panels.size(); ++i) {
            EXPECT_EQ(s.panels[i].name, c.panels[i].first) << args.back();
            EXPECT_EQ(s.panels[i].stats, c.panels[i].second) << args.back();
            EXPECT_EQ(s.panels[i].polylines, 1);
            // With no labels given, no panel has a unit.
            EXPECT_EQ(s.panels[i].unit, "");
        }
        // The time axis is labelled once, under the bottom panel.
        EXPECT_EQ(s.texts.count("time (UTC)"), 1);
    }
}

// Labels name the panels ("total" and the label for running totals, the
// label alone for a file's values); "name[unit]" writes the unit above the
// panel's axis. Stored labels serve as --labels does.
TEST_F(SvgPanels, LabelsNameThePanelsAndGiveTheirUnits)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::pair<QString, QString>> panels;  // name, unit
    } cases[] = {
        {{"--labels=compile[ms],size[bytes]"}, {{"total compile", "ms"}, {"total size", "bytes"}, {"total 3", ""}}},
        {{"--labels=compile[ms]", "--file=a&b<c>.c", "--values=1,3"}, {{"compile", "ms"}, {"value 3", ""}}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-metric=three", "--svg=" + chart});
        ASSERT_EQ(dump(args).exit_status, 0) << args[2];
        const chart_summary s = read_chart(chart);
        ASSERT_EQ(s.panels.size(), c.panels.size()) << args[2];
        for (size_t i = 0; i < c.panels.size(); ++i) {
            EXPECT_EQ(s.panels[i].name, c.panels[i].first) << args[2];
            EXPECT_EQ(s.panels[i].unit, c.panels[i].second) << args[2];
        }
    }
    // `--set-labels` stores the labels with the metric. The next dump, without `--labels`, must
    // use them for both name and unit.
    ASSERT_EQ(dump({"-metric=three", "--set-labels=compile[ms]"}).exit_status, 0);
    ASSERT_EQ(dump({"-metric=three", "--svg=" + chart, "--values=1"}).exit_status, 0);
    const chart_summary s = read_chart(chart);
    ASSERT_EQ(s.panels.size(), 1u);
    EXPECT_EQ(s.panels[0].name, "total compile");
    EXPECT_EQ(s.panels[0].unit, "ms");
}

// --by=file: the heaviest files' values, a line each in every panel, in the
// order of the per-file summary, named by file (or key) and value.
TEST_F(SvgPanels, HeaviestFilesAreLinesOfEachPanel)
{
    struct files_case {
        std::vector<std::string> args;
        QStringList series, stats;  // of the panel of value 2
    };
    // The record added without `-file` appears under its key rather than under a file name. Its
    // single value 2 is 5, so all of its stats are 5.
    const QString named = "a&b<c>.c (value 2)", unnamed = "0x00000000 (value 2)";
    const QString named_stats = "last 20, min 2, max 20, mean 11.0", unnamed_stats = "last 5, min 5, max 5, mean 5.0";
    // By default the unnamed series comes first, and `--top=1` keeps only it. `--sort=count` puts
    // first the named file, which has two records. `--last=1` keeps only the newest record, the
    // named file's 20.
    const files_case cases[] = {
        {{"--by=file"}, {unnamed, named}, {unnamed_stats, named_stats}},
        {{"--by=file", "--top=1"}, {unnamed}, {unnamed_stats}},
        {{"--by=file", "--sort=count", "--top=1"}, {named}, {named_stats}},
        {{"--by=file", "--since=2000-01-01", "--last=1"}, {named}, {"last 20, min 20, max 20, mean 20.0"}},
    };
    for (const files_case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-metric=three", "--svg=" + chart, "--values=2"});
        const process_result r = dump(args);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const chart_summary s = read_chart(chart);
        EXPECT_TRUE(s.well_formed);
        EXPECT_EQ(s.title, "Values of the heaviest files in three.tester.3");
        ASSERT_EQ(s.panels.size(), 1u) << args.back();
        EXPECT_EQ(s.panels[0].series, c.series) << args.back();
        EXPECT_EQ(s.panels[0].series_stats, c.stats) << args.back();
        // Each series in the panel is one polyline.
        EXPECT_EQ(s.panels[0].polylines, c.series.size()) << args.back();
    }
}

// Files that all lie below one directory: the legends leave it out, and the
// subtitle says it once.
TEST_F(SvgPanels, HeaviestFilesLoseTheirCommonDirectory)
{
    // Both files lie below src/engine/, so the legends drop that prefix while keeping the deeper
    // codegen/ part of one name.
    ASSERT_EQ(add({"-metric=deep", "-file=src/engine/parser.c", "7"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=deep", "-file=src/engine/codegen/emit.c", "9"}).exit_status, 0);
    ASSERT_EQ(dump({"-metric=deep", "--svg=" + chart, "--by=file"}).exit_status, 0);
    const chart_summary s = read_chart(chart);
    ASSERT_EQ(s.panels.size(), 1u);
    EXPECT_EQ(s.panels[0].series, QStringList({"codegen/emit.c (value 1)", "parser.c (value 1)"}));
    EXPECT_TRUE(std::any_of(s.texts.begin(), s.texts.end(),
                            [](const QString &t) { return t.endsWith("; files in src/engine/"); }))
        << s.texts.join('|').toStdString();
}

TEST_F(SvgPanels, SizeTitleAndStandardOutput)
{
    // --size: as asked, or taller when the panels need it.
    struct size_case {
        std::vector<std::string> args;
        int width, least_height, most_height;
    };
    // The default size is 1000x600. At 300x150, three panels need more height than asked: at least
    // 151 and at most 600. One panel still ends above 150 but stays within 300.
    const size_case sizes[] = {
        {{}, 1000, 600, 600},
        {{"--size=640x480"}, 640, 480, 480},
        {{"--size", "10000x10000", "--values=2"}, 10000, 10000, 10000},
        {{"--size=300x150"}, 300, 151, 600},
        {{"--size=300x150", "--values=1"}, 300, 151, 300},
    };
    for (const size_case &c : sizes) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-metric=three", "--svg=" + chart});
        ASSERT_EQ(dump(args).exit_status, 0);
        const chart_summary s = read_chart(chart);
        EXPECT_TRUE(s.well_formed);
        EXPECT_EQ(s.width, c.width) << args.back();
        EXPECT_GE(s.height, c.least_height) << args.back();
        EXPECT_LE(s.height, c.most_height) << args.back();
    }

    // --title replaces the default title, escaped as XML.
    const std::string title = "<b>\"R&D\" 'build'</b> %1";
    ASSERT_EQ(dump({"-metric=three", "--svg=" + chart, "--title=" + title}).exit_status, 0);
    const chart_summary titled = read_chart(chart);
    EXPECT_TRUE(titled.well_formed);
    EXPECT_EQ(titled.title.toStdString(), title);
    EXPECT_TRUE(titled.texts.contains(QString::fromStdString(title)));
    EXPECT_FALSE(titled.texts.contains("Running totals of three.tester.3"));
    // In the raw bytes, `<`, `>`, `"` and `&` are escaped while the apostrophe stays as it is.
    EXPECT_NE(read_file_bytes(chart).find("&lt;b&gt;&quot;R&amp;D&quot; 'build'&lt;/b&gt; %1"), std::string::npos);

    // --svg=- writes the chart, and nothing else, to the standard output.
    remove(chart.c_str());
    // Both the `=` form and the separate-argument form are covered. The second run's `--values=1`
    // yields one panel instead of three, which the panel count below tells apart.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-metric=three", "--svg=-"},
                                                 std::vector<std::string>{"-metric=three", "--svg", "-", "--values=1"}}) {
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        // `rfind` with position 0 matches only at the start, so the output must begin with exactly
        // this declaration and root tag.
        ASSERT_EQ(r.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
        const chart_summary s = read_chart_bytes(QByteArray::fromStdString(r.out));
        EXPECT_TRUE(s.well_formed);
        EXPECT_EQ(s.panels.size(), args.size() == 2 ? 3u : 1u);
        // The output must end with the closing tag and one newline, with nothing after it.
        EXPECT_EQ(r.out.substr(r.out.size() - 7), "</svg>\n");
    }
    // Writing to the standard output must not create the chart file, which was removed above.
    EXPECT_FALSE(file_exists(chart));
}

TEST_F(SvgPanels, WrongChartOptionsAreRefused)
{
    // On the command line: status 2, nothing read or written.
    const std::string hint = "Run vlm_dump --help for the options.\n";
    // The refused forms are 0, an empty item, a repeated position, a trailing comma, an empty
    // list, a leading zero, 10000 and a negative number.
    const std::string values_error = "takes positions of values from 1 to 9999, each once, separated by commas (1,3), not";
    // The size must stay within 200x150 to 10000x10000 on each side. An upper-case X, a missing
    // height, a leading zero and a third part are all refused.
    const std::string size_error = "takes a width and a height in pixels, from 200x150 to 10000x10000, not";
    const std::pair<std::vector<std::string>, std::string> usage_cases[] = {
        {{"--values=0"}, "Error: --values " + values_error + " '0'\n"},
        {{"--values=1,,2"}, "Error: --values " + values_error + " '1,,2'\n"},
        {{"--values=2,2"}, "Error: --values " + values_error + " '2,2'\n"},
        {{"--values=1,"}, "Error: --values " + values_error + " '1,'\n"},
        {{"--values="}, "Error: --values " + values_error + " ''\n"},
        {{"-values=01"}, "Error: -values " + values_error + " '01'\n"},
        {{"--values=10000"}, "Error: --values " + values_error + " '10000'\n"},
        {{"--values=-1"}, "Error: --values " + values_error + " '-1'\n"},
        {{"--size=199x150"}, "Error: --size " + size_error + " '199x150'\n"},
        {{"--size=200x149"}, "Error: --size " + size_error + " '200x149'\n"},
        {{"--size=10001x600"}, "Error: --size " + size_error + " '10001x600'\n"},
        {{"--size=640X480"}, "Error: --size " + size_error + " '640X480'\n"},
        {{"--size=640x"}, "Error: --size " + size_error + " '640x'\n"},
        {{"--size=0640x480"}, "Error: --size " + size_error + " '0640x480'\n"},
        {{"--size=640x480x2"}, "Error: --size " + size_error + " '640x480x2'\n"},
    };
    for (const auto &c : usage_cases) {
        std::vector<std::string> args = c.first;
        args.insert(args.begin(), {"-metric=three", "--svg=" + chart});
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 2) << c.second;
        EXPECT_EQ(r.err, c.second + hint);
        EXPECT_EQ(r.out, "");
        // Usage errors are found before the store is opened, so no chart file may appear.
        EXPECT_FALSE(file_exists(chart));
    }
    // Options that need `--svg`, or that clash with another mode, are refused in the same way,
    // with status 2.
    const std::pair<std::vector<std::string>, std::string> mode_cases[] = {
        {{"-metric=three", "--values=1"}, "Error: --values goes with --svg\n"},
        {{"-metric=three", "--title=x", "--latest"}, "Error: --title cannot be combined with --latest\n"},
        {{"-metric=three", "--check", "--size=640x480"}, "Error: --size cannot be combined with --check\n"},
    };
    for (const auto &c : mode_cases) {
        const process_result r = dump(c.first);
        EXPECT_EQ(r.exit_status, 2) << c.second;
        EXPECT_EQ(r.err, c.second + hint);
        EXPECT_EQ(r.out, "");
    }

    // A position beyond the store's values is known once the store is open:
    // status 1 with a message, no chart written.
    for (const char *values : {"4", "1,4"}) {
        // Position 4 is valid in form, but the store holds only 3 values. This can be found only
        // after opening the store, so the status is 1, not 2.
        const process_result r = dump({"-metric=three", "--svg=" + chart, std::string("--values=") + values});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, store_error("The chart cannot show value 4: store three.tester.3 has 3 values"));
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(file_exists(chart));
    }
}

TEST_F(Svg, NothingToChartGivesANote)
{
    // A store without records, and one of no values with records.
    write_file_bytes(store_file("empty", 1, ".vlm"), "");
    write_file_bytes(store_file("empty", 1, ".idx"), "");
    // A store of zero values whose data and index are built from little-endian words. It has
    // records but nothing to draw.
    write_file_bytes(store_file("none", 0, ".vlm"), le_words({1797105600, 7, 1797105660, 7}));
    write_file_bytes(store_file("none", 0, ".idx"), le_words({7, 8}));
    const std::string chart = root + "/chart.svg";
    const struct {
        std::vector<std::string> args;
        QString note;
    } cases[] = {
        {{"-metric=empty"}, "No records to chart"},
        {{store_file("none", 0, ".vlm")}, "No values to chart: the store's records hold none"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--svg=" + chart);
        const process_result r = dump(args);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const chart_summary s = read_chart(chart);
        EXPECT_TRUE(s.well_formed);
        EXPECT_EQ(s.note, c.note);
        EXPECT_EQ(s.panels.size(), 0u);
        EXPECT_EQ(s.polylines, 0);
        // With nothing charted, no time axis is drawn.
        EXPECT_FALSE(s.texts.contains("time (UTC)"));
    }
}

TEST_F(Svg, PanelsBeyondTheMostAreLeftOutAndSaidSo)
{
    // A store of 26 values, one record of 1 to 26 (more than vlm_add takes).
    std::string record = le_words({1797105600, 0});
    for (int i = 1; i <= 26; ++i)
        record += le_words({i, i});
    write_file_bytes(store_file("wide", 26, ".vlm"), record);
    write_file_bytes(store_file("wide", 26, ".idx"), le_words({0, 0}));
    const std::string chart = root + "/chart.svg";
    const struct {
        std::vector<std::string> args;
        size_t panels;
        QString first, last, last_stats, footer;
    } cases[] = {
        {{}, 24, "total 1", "total 24", "last 24, min 24, max 24, mean 24.0",
         "2 more values not shown: pick them with --values"},
        {{"--values=26,25"}, 2, "total 26", "total 25", "last 25, min 25, max 25, mean 25.0", ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> dump_args = c.args;
        dump_args.insert(dump_args.begin(), {"-metric=wide", "--svg=" + chart});
        ASSERT_EQ(dump(dump_args).exit_status, 0);
        const chart_summary s = read_chart(chart);
        EXPECT_TRUE(s.well_formed);
        ASSERT_EQ(s.panels.size(), c.panels);
        EXPECT_EQ(s.panels.front().name, c.first);
        EXPECT_EQ(s.panels.back().name, c.last);
        EXPECT_EQ(s.panels.back().stats, c.last_stats);
        // An empty footer means no footer text should be present at all.
        EXPECT_EQ(s.texts.contains(c.footer), !c.footer.isEmpty());
        // Many panels make the picture taller than asked.
        EXPECT_EQ(s.height > 600, c.panels > 4);
    }
}

}  // namespace
