// The passes over a store's records that compute what its chart shows:
// titles, panels, series and their legend numbers, the time axis, and the
// notes and footer, read from the description before any SVG is written.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dump/chart/chart_passes.h"
#include "dump/chart/svg_writer.h"
#include "printer/message_qt.h"
#include "store/vlm_store.h"

namespace {

const int64_t t0 = 1797033600;  // 2026-12-12T00:00:00Z

// One record as the store lays it out: time, key, then (value, total) per value.
struct record {
    int32_t time;
    uint32_t key;
    std::vector<int32_t> pairs;
};

// A database file of count values a record, written byte for byte.
class ChartPasses : public ::testing::Test {
protected:
    QTemporaryDir dir;

    store_file_names write_store(int count, const std::vector<record> &records)
    {
        store_file_names files;
        files.label = "m.u." + std::to_string(count);
        files.db_name = (dir.path() + QStringLiteral("/")).toStdString() + files.label + ".vlm";
        files.index_name = files.db_name.substr(0, files.db_name.size() - 4) + ".idx";
        files.lock_name = files.db_name.substr(0, files.db_name.size() - 4) + ".lck";
        files.count = count;
        FILE *db = fopen(files.db_name.c_str(), "wb");
        EXPECT_NE(db, nullptr);
        for (const record &r : records) {
            EXPECT_EQ(r.pairs.size(), 2u * static_cast<size_t>(count));
            std::vector<uint32_t> words{static_cast<uint32_t>(r.time), r.key};
            for (const int32_t p : r.pairs)
                words.push_back(static_cast<uint32_t>(p));
            for (const uint32_t w : words) {
                const unsigned char bytes[4] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                                                static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
                EXPECT_EQ(fwrite(bytes, 1, 4, db), 4u);
            }
        }
        EXPECT_EQ(fclose(db), 0);
        return files;
    }

    static uint32_t key_of(const char *name)
    {
        uint32_t key = 0;
        EXPECT_EQ(vlm_file_key(name, &key), 0);
        return key;
    }

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

// A series's legend numbers as one text, for comparisons in a table.
std::string numbers(const chart_series &s)
{
    return std::to_string(s.count) + ": last " + std::to_string(s.last) + ", min " + std::to_string(s.low) +
           ", max " + std::to_string(s.high) + ", sum " + std::to_string(s.sum);
}

// The columns of a series that hold a point.
std::vector<size_t> used_columns(const chart_series &s)
{
    std::vector<size_t> used;
    for (size_t c = 0; c < s.columns.size(); ++c)
        if (s.columns[c].used)
            used.push_back(c);
    return used;
}

TEST_F(ChartPasses, TotalsValuesAndFilesOfAStore)
{
    const uint32_t a = key_of("a.c"), b = key_of("b.c");
    // Two files, two values; the totals are what the store would hold.
    const store_file_names files = write_store(2, {{static_cast<int32_t>(t0), a, {10, 10, 100, 100}},
                                              {static_cast<int32_t>(t0 + 60), b, {4, 14, -50, 50}},
                                              {static_cast<int32_t>(t0 + 120), a, {30, 34, 200, 150}}});
    const vlm_record_selection all;

    // Running totals: one panel per value, one series each.
    dump_chart_request request;
    dump_chart chart;
    ASSERT_EQ(dump_compute_chart(files, all, nullptr, request, &chart), DUMP_OK);
    EXPECT_EQ(chart.title.toStdString(), "Running totals of m.u.2");
    EXPECT_EQ(chart.subtitle.toStdString(), "records: 3, from 2026-12-12T00:00:00Z to 2026-12-12T00:02:00Z");
    EXPECT_TRUE(chart.note.isEmpty());
    EXPECT_TRUE(chart.footer.isEmpty());
    EXPECT_EQ(chart.time_from, t0);
    EXPECT_EQ(chart.time_span, 120);
    ASSERT_EQ(chart.panels.size(), 2u);
    ASSERT_EQ(chart.panels[0].series.size(), 1u);
    ASSERT_EQ(chart.panels[1].series.size(), 1u);
    EXPECT_EQ(chart.panels[0].series[0].name.toStdString(), "total 1");
    EXPECT_EQ(chart.panels[1].series[0].name.toStdString(), "total 2");
    EXPECT_EQ(numbers(chart.panels[0].series[0]), "3: last 34, min 10, max 34, sum 58");
    EXPECT_EQ(numbers(chart.panels[1].series[0]), "3: last 150, min 50, max 150, sum 300");
    // The points: the first record in the first column, the last in the last.
    const chart_series &totals = chart.panels[0].series[0];
    const size_t columns = static_cast<size_t>(dump_chart_plot_width(chart.width));
    ASSERT_EQ(totals.columns.size(), columns);
    const std::vector<size_t> used = used_columns(totals);
    ASSERT_EQ(used.size(), 3u);
    EXPECT_EQ(used.front(), 0u);
    EXPECT_EQ(used.back(), columns - 1);
    EXPECT_EQ(totals.columns[used[1]].low, 14);

    // One file's values, the second value only, labelled with a unit.
    vlm_record_selection of_a;
    of_a.by_key = true;
    of_a.key = a;
    const QStringList labels{QStringLiteral("compile[ms]"), QStringLiteral("size[bytes]")};
    request.values = {2};
    request.value_names = &labels;
    ASSERT_EQ(dump_compute_chart(files, of_a, "a.c", request, &chart), DUMP_OK);
    EXPECT_EQ(chart.title.toStdString(), "Values of a.c in m.u.2");
    EXPECT_EQ(chart.subtitle.toStdString(), "records: 2, from 2026-12-12T00:00:00Z to 2026-12-12T00:02:00Z");
    ASSERT_EQ(chart.panels.size(), 1u);
    EXPECT_EQ(chart.panels[0].unit.toStdString(), "bytes");
    ASSERT_EQ(chart.panels[0].series.size(), 1u);
    EXPECT_EQ(chart.panels[0].series[0].name.toStdString(), "size");
    EXPECT_EQ(numbers(chart.panels[0].series[0]), "2: last 200, min 100, max 200, sum 300");

    // A line per file, in the order given, each with its own values.
    const std::vector<uint32_t> keys{b, a};
    dump_chart_request by_file;
    by_file.file_keys = &keys;
    by_file.values = {1};
    ASSERT_EQ(dump_compute_chart(files, all, nullptr, by_file, &chart), DUMP_OK);
    EXPECT_EQ(chart.title.toStdString(), "Values of the heaviest files in m.u.2");
    ASSERT_EQ(chart.panels.size(), 1u);
    ASSERT_EQ(chart.panels[0].series.size(), 2u);
    EXPECT_EQ(chart.panels[0].series[0].name, vlm_key_text(b) + QStringLiteral(" (value 1)"));
    EXPECT_EQ(chart.panels[0].series[1].name, vlm_key_text(a) + QStringLiteral(" (value 1)"));
    EXPECT_EQ(numbers(chart.panels[0].series[0]), "1: last 4, min 4, max 4, sum 4");
    EXPECT_EQ(numbers(chart.panels[0].series[1]), "2: last 30, min 10, max 30, sum 40");
    EXPECT_EQ(used_columns(chart.panels[0].series[0]).size(), 1u);
    EXPECT_EQ(used_columns(chart.panels[0].series[1]).size(), 2u);
}

TEST_F(ChartPasses, NotesFooterAndRefusals)
{
    const uint32_t a = key_of("a.c");
    const store_file_names two = write_store(2, {{static_cast<int32_t>(t0), a, {1, 1, 2, 2}}});
    dump_chart chart;

    // A single moment gets a two-minute window around it.
    ASSERT_EQ(dump_compute_chart(two, vlm_record_selection(), nullptr, dump_chart_request(), &chart), DUMP_OK);
    EXPECT_EQ(chart.time_from, t0 - 60);
    EXPECT_EQ(chart.time_span, 120);

    // Nothing kept: a note, no points gathered.
    vlm_record_selection later;
    later.has_since = true;
    later.since = t0 + 1;
    ASSERT_EQ(dump_compute_chart(two, later, nullptr, dump_chart_request(), &chart), DUMP_OK);
    EXPECT_EQ(chart.note.toStdString(), "No records to chart");
    EXPECT_TRUE(chart.subtitle.isEmpty());
    ASSERT_EQ(chart.panels.size(), 2u);
    EXPECT_EQ(chart.panels[0].series[0].count, 0u);
    EXPECT_TRUE(chart.panels[0].series[0].columns.empty());

    // A position beyond the store's count is refused.
    dump_chart_request beyond;
    beyond.values = {1, 3};
    EXPECT_EQ(dump_compute_chart(two, vlm_record_selection(), nullptr, beyond, &chart), DUMP_FAILURE);

    // Records without values.
    const store_file_names none = write_store(0, {{static_cast<int32_t>(t0), a, {}}});
    ASSERT_EQ(dump_compute_chart(none, vlm_record_selection(), nullptr, dump_chart_request(), &chart), DUMP_OK);
    EXPECT_EQ(chart.note.toStdString(), "No values to chart: the store's records hold none");
    EXPECT_TRUE(chart.panels.empty());

    // More values than panels: the first ones, and a footer that says so.
    const int many = DUMP_CHART_MOST_PANELS + 2;
    std::vector<int32_t> pairs;
    for (int i = 0; i < many; ++i) {
        pairs.push_back(i);
        pairs.push_back(i);
    }
    const store_file_names wide = write_store(many, {{static_cast<int32_t>(t0), a, pairs}});
    ASSERT_EQ(dump_compute_chart(wide, vlm_record_selection(), nullptr, dump_chart_request(), &chart), DUMP_OK);
    ASSERT_EQ(chart.panels.size(), static_cast<size_t>(DUMP_CHART_MOST_PANELS));
    EXPECT_EQ(chart.panels.back().series[0].name.toStdString(),
              "total " + std::to_string(DUMP_CHART_MOST_PANELS));
    EXPECT_EQ(chart.footer.toStdString(), "2 more values not shown: pick them with --values");
}

}  // namespace
