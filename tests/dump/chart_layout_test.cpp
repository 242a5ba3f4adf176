// vlm_dump --svg at the smallest, a small, the default and a large size,
// with 1, 10 and 24 panels (and a footer) of one or ten lines: every text's box (from its
// position, anchor and size with the font's glyph widths) lies inside the
// picture and clear of every other one, and rsvg-convert draws the picture
// at its size with the texts' ink inside those boxes, and ink in each.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dump/chart/chart_text_metrics.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

// A text of the chart and the box it takes.
struct text_box {
    QString text;
    double left, top, right, bottom;
};

struct read_svg {
    bool well_formed = false;
    int width = 0, height = 0;
    std::vector<text_box> boxes;
    int breaks = 0;  // axis break marks
    QStringList more;  // the legends' "+N more" lines
};

read_svg read_boxes(const std::string &svg)
{
    read_svg r;
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (root) {
            r.width = a.value(QLatin1String("width")).toInt();
            r.height = a.value(QLatin1String("height")).toInt();
            root = false;
        }
        if (xml.name() == QLatin1String("g") && a.value(QLatin1String("class")) == QLatin1String("axis-break"))
            ++r.breaks;
        if (xml.name() != QLatin1String("text"))
            continue;
        const double x = a.value(QLatin1String("x")).toDouble(), y = a.value(QLatin1String("y")).toDouble();
        const double size = a.hasAttribute(QLatin1String("font-size")) ? a.value(QLatin1String("font-size")).toDouble()
                                                                       : 12;
        const bool bold = a.value(QLatin1String("font-weight")) == QLatin1String("bold");
        const QString anchor = a.value(QLatin1String("text-anchor")).toString();
        const bool more = a.value(QLatin1String("class")) == QLatin1String("more");
        text_box b;
        b.text = xml.readElementText();
        if (more)
            r.more << b.text;
        const double w = chart_text_width(b.text, size, bold);
        b.left = anchor == QLatin1String("middle") ? x - w / 2 : anchor == QLatin1String("end") ? x - w : x;
        b.right = b.left + w;
        b.top = y - chart_text_ascent(size);
        b.bottom = y + chart_text_descent(size);
        r.boxes.push_back(b);
    }
    r.well_formed = !xml.hasError();
    return r;
}

std::string box_text(const text_box &b)
{
    char where[96];
    snprintf(where, sizeof where, " [%.1f,%.1f %.1f,%.1f]", b.left, b.top, b.right, b.bottom);
    return "'" + b.text.toStdString() + "'" + where;
}

class ChartLayout : public VlmDumpTest {
protected:
    // A store "wide" of count values: ten files under a long common path,
    // each rebuilt every three hours for three weeks; the heaviest file's
    // values are a hundred times the others', value v of a record about
    // v times a thousand times the file's weight, and one file's values
    // jump by 60% halfway.
    void write_wide_store(int count)
    {
        const int files = 10;
        const int64_t start = 1796083200;  // 2026-12-01T00:00:00Z
        std::string db, index, names;
        std::vector<int64_t> latest(static_cast<size_t>(files * count), 0), totals(static_cast<size_t>(count), 0);
        std::vector<uint32_t> offsets(static_cast<size_t>(files), 0);
        uint32_t r = 0;
        for (int64_t hour = 0; hour < 21 * 24; hour += 3)
            for (int f = 0; f < files; ++f, ++r) {
                const uint32_t key = 0x1000u + static_cast<uint32_t>(f);
                offsets[static_cast<size_t>(f)] = static_cast<uint32_t>(db.size());
                db += le_words({start + hour * 3600 + f * 60, key});
                for (int v = 0; v < count; ++v) {
                    int64_t value = (f == 0 ? 100 : 1) * (v + 1) * 1000 + (r * 7919) % 500;
                    if (f == 3 && hour > 10 * 24)
                        value = value * 16 / 10;
                    int64_t &last = latest[static_cast<size_t>(f * count + v)];
                    totals[static_cast<size_t>(v)] += value - last;
                    last = value;
                    db += le_words({value, totals[static_cast<size_t>(v)]});
                }
            }
        for (int f = 0; f < files; ++f) {
            index += le_words({0x1000 + f, offsets[static_cast<size_t>(f)]});
            char line[128];
            snprintf(line, sizeof line, "0x%08x\tsrc/compiler/backend/generated/code_%02d_emitter.cpp\n", 0x1000 + f, f);
            names += line;
        }
        write_file_bytes(store_file("wide", count, ".vlm"), db);
        write_file_bytes(store_file("wide", count, ".idx"), index);
        write_file_bytes(store_file("wide", count, ".names"), names);
    }

    // Renders svg_path to png_path with rsvg-convert; true when it succeeded.
    bool render(const std::string &svg_path, const std::string &png_path)
    {
        const process_result r =
            run_process(VLM_RSVG_CONVERT, {VLM_RSVG_CONVERT, "-o", png_path, svg_path}, env_map{});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        return r.exit_status == 0;
    }

    // Checks the chart at svg_path: boxes inside and apart, the rendering's
    // size, and its texts' ink inside their boxes. Returns what was read.
    read_svg check_chart(const std::string &svg_path, const std::string &what)
    {
        const std::string svg = read_file_bytes(svg_path);
        const read_svg s = read_boxes(svg);
        EXPECT_TRUE(s.well_formed) << what;
        EXPECT_GT(s.boxes.size(), 3u) << what;
        for (size_t i = 0; i < s.boxes.size(); ++i) {
            const text_box &a = s.boxes[i];
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= s.width && a.bottom <= s.height)
                << what << ": " << box_text(a) << " leaves the picture of " << s.width << "x" << s.height;
            for (size_t j = i + 1; j < s.boxes.size(); ++j) {
                const text_box &b = s.boxes[j];
                const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
                EXPECT_TRUE(apart) << what << ": " << box_text(a) << " overlaps " << box_text(b);
            }
        }

        // The whole picture renders at its size.
        const std::string png = svg_path + ".png";
        if (!render(svg_path, png))
            return s;
        const QImage whole(QString::fromStdString(png));
        EXPECT_EQ(whole.width(), s.width) << what;
        EXPECT_EQ(whole.height(), s.height) << what;

        // The texts alone, on a transparent background: every inked pixel
        // lies in a text's box (give or take a pixel of anti-aliasing), and
        // every box has ink.
        std::string texts_only = svg;
        const size_t after_root = texts_only.find('>', texts_only.find("<svg ")) + 1;
        texts_only.insert(after_root, "<style>line,polyline,rect,circle{display:none}</style>");
        const std::string texts_svg = svg_path + ".texts.svg";
        write_file_bytes(texts_svg, texts_only);
        if (!render(texts_svg, png))
            return s;
        QImage ink(QString::fromStdString(png));
        ink = ink.convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(ink.width(), s.width) << what;
        std::vector<unsigned char> boxed(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0);
        for (const text_box &b : s.boxes)
            for (int y = std::max(0, static_cast<int>(b.top - 1.5)); y < std::min(s.height, static_cast<int>(b.bottom + 2.5)); ++y)
                for (int x = std::max(0, static_cast<int>(b.left - 1.5)); x < std::min(s.width, static_cast<int>(b.right + 2.5)); ++x)
                    boxed[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] = 1;
        int stray = 0;
        for (int y = 0; y < ink.height() && y < s.height; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(ink.constScanLine(y));
            for (int x = 0; x < ink.width() && x < s.width; ++x)
                if (qAlpha(line[x]) > 96 && !boxed[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)]) {
                    if (stray++ < 3)
                        ADD_FAILURE() << what << ": ink outside every text box at " << x << "," << y;
                }
        }
        EXPECT_EQ(stray, 0) << what;
        for (const text_box &b : s.boxes) {
            if (b.text.trimmed().isEmpty())
                continue;
            bool inked = false;
            for (int y = std::max(0, static_cast<int>(b.top)); !inked && y < std::min(ink.height(), static_cast<int>(b.bottom)); ++y)
                for (int x = std::max(0, static_cast<int>(b.left)); !inked && x < std::min(ink.width(), static_cast<int>(b.right)); ++x)
                    inked = qAlpha(ink.pixel(x, y)) > 96;
            EXPECT_TRUE(inked) << what << ": no ink in " << box_text(b);
        }
        return s;
    }
};

TEST_F(ChartLayout, TextsStayApartAndInsideAtEverySize)
{
    ASSERT_TRUE(file_exists(VLM_RSVG_CONVERT)) << "rsvg-convert (package librsvg2-bin) is needed";
    // 26 values: 24 panels and the footer that counts the other two.
    for (const int count : {1, 10, 26})
        write_wide_store(count);
    const std::vector<std::string> sizes = {"--size=200x150", "--size=300x200", "", "--size=4000x2000"};
    const std::vector<std::vector<std::string>> kinds = {
        {},                                      // running totals: a line a panel
        {"--by=file", "--top=10"},               // ten files a panel
    };
    const std::string svg = root + "/layout chart.svg";
    for (const int count : {1, 10, 26})
        for (const std::string &size : sizes)
            for (const std::vector<std::string> &kind : kinds) {
                std::vector<std::string> args = {"-metric=wide", "-count=" + std::to_string(count), "--svg=" + svg};
                if (!size.empty())
                    args.push_back(size);
                args.insert(args.end(), kind.begin(), kind.end());
                const std::string what = std::to_string(count) + " values " + (size.empty() ? "default" : size) +
                                         (kind.empty() ? "" : " --by=file");
                const process_result r = dump(args);
                ASSERT_EQ(r.exit_status, 0) << what << ": " << r.err;
                const read_svg s = check_chart(svg, what);
                // The asked width is kept; the height grows only where the
                // panels need it.
                EXPECT_EQ(s.width, size.empty() ? 1000 : size == "--size=200x150" ? 200 : size == "--size=300x200" ? 300 : 4000) << what;
                if (count == 1 && size != "--size=200x150" && (kind.empty() || size != "--size=300x200")) {
                    EXPECT_EQ(s.height, size.empty() ? 600 : size == "--size=300x200" ? 200 : 2000) << what;
                }
                // Running totals far from zero: the axis starts near them,
                // marked with a break in each panel.
                if (kind.empty()) {
                    EXPECT_EQ(s.breaks, std::min(count, 24)) << what;
                }
                // Ten files: the lines that do not fit are counted, never
                // dropped silently.
                for (const QString &more : s.more)
                    EXPECT_TRUE(more.startsWith(QLatin1Char('+'))) << what;
                if (!kind.empty() && size == "--size=4000x2000" && count == 1) {
                    EXPECT_TRUE(s.more.contains(QStringLiteral("+2 more"))) << what;
                }
            }
}

// Daily builds: each build's records fall in one pixel column, so the
// first build's rise of the running totals is one column of 21. It is left
// aside: the axis starts near the totals of every later build, with its
// break, and does not flatten them against zero.
TEST_F(ChartLayout, DailyBuildsZoomOnTheTotalsAfterTheFirstBuild)
{
    const int files = 30;
    const int64_t start = 1796083200;  // 2026-12-01T00:00:00Z
    std::string db, index;
    std::vector<int64_t> latest(static_cast<size_t>(files), 0);
    std::vector<uint32_t> offsets(static_cast<size_t>(files), 0);
    int64_t total = 0;
    uint32_t r = 0;
    for (int day = 0; day < 21; ++day)
        for (int f = 0; f < files; ++f, ++r) {
            offsets[static_cast<size_t>(f)] = static_cast<uint32_t>(db.size());
            const int64_t value = 200 + 40 * f + (r * 7919) % 30;
            total += value - latest[static_cast<size_t>(f)];
            latest[static_cast<size_t>(f)] = value;
            db += le_words({start + day * 86400 + f * 30, 0x2000 + f, value, total});
        }
    for (int f = 0; f < files; ++f)
        index += le_words({0x2000 + f, offsets[static_cast<size_t>(f)]});
    write_file_bytes(store_file("daily", 1, ".vlm"), db);
    write_file_bytes(store_file("daily", 1, ".idx"), index);
    const std::string svg = root + "/daily.svg";
    const process_result run = dump({"-metric=daily", "--svg=" + svg});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(read_boxes(read_file_bytes(svg)).breaks, 1);
}

// Local times every six hours, the case that cut the last date: nothing
// leaves the picture, and the dates keep apart.
TEST_F(ChartLayout, LocalPeriodLabelsStayInside)
{
    ASSERT_TRUE(file_exists(VLM_RSVG_CONVERT)) << "rsvg-convert (package librsvg2-bin) is needed";
    write_wide_store(2);
    env["TZ"] = "America/New_York";
    const std::string svg = root + "/local.svg";
    for (const char *size : {"--size=1000x600", "--size=300x200", "--size=640x480"}) {
        const process_result r =
            dump({"-metric=wide", "-count=2", "--local", "--every=6h", "--svg=" + svg, size});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        check_chart(svg, std::string("--local --every=6h ") + size);
    }
}

}  // namespace
