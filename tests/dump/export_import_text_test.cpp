// The texts of the exports for time-series engines (names sanitised or
// escaped, or refused) and the reading of vlm_dump's own CSV records for
// --import: what is accepted, and the line named for what is not.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "dump/export/metric_export.h"
#include "dump/import/import_csv.h"
#include "dump/records/csv_records.h"
#include "dump/text/time_text.h"
#include "store/totals_replay.h"

namespace {

using namespace std::string_literals;

TEST(ExportText, OpenMetricsNamesAreSanitisedAndLabelValuesEscaped)
{
    const std::vector<std::pair<std::string, std::string>> metrics = {
        {"build_time", "build_time"},   {"build-time.v2", "build_time_v2"}, {"9lives", "_9lives"},
        {"a:b", "a:b"},                 {"caf\xc3\xa9 x", "caf___x"},        {"", "_"},
    };
    for (const auto &m : metrics)
        EXPECT_EQ(dump_openmetrics_metric_name(m.first), m.second) << m.first;

    const std::vector<std::pair<std::string, std::string>> values = {
        {"src/a.c", "src/a.c"},
        {"a\\b\"c\nd", "a\\\\b\\\"c\\nd"},
        {"tab\there, comma=equals", "tab\there, comma=equals"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto &v : values) {
        std::string out;
        EXPECT_TRUE(dump_openmetrics_label_value(v.first, &out)) << v.first;
        EXPECT_EQ(out, v.second) << v.first;
    }
    std::string out;
    EXPECT_FALSE(dump_openmetrics_label_value("\xff.c", &out));
}

TEST(ExportText, InfluxEscapesWhatLineProtocolEscapesAndRefusesTheRest)
{
    struct influx_case {
        std::string text;
        bool measurement;  // accepted as a measurement
        std::string as_measurement;
        bool tag;  // accepted as a tag value (and field key, but for "time")
        std::string as_tag;
    };
    const std::vector<influx_case> cases = {
        {"build_time", true, "build_time", true, "build_time"},
        {"a,b c=d", true, "a\\,b\\ c=d", true, "a\\,b\\ c\\=d"},
        {"we\"ird", true, "we\"ird", true, "we\"ird"},
        {"#comment", false, "", true, "#comment"},
        {"back\\slash", false, "", false, ""},
        {"line\nfeed", false, "", false, ""},
        {"tab\t", false, "", false, ""},
        {"\xff.c", false, "", false, ""},
        {"", false, "", false, ""},
    };
    for (const influx_case &c : cases) {
        std::string out;
        EXPECT_EQ(dump_influx_measurement(c.text, &out), c.measurement) << c.text;
        if (c.measurement) {
            EXPECT_EQ(out, c.as_measurement) << c.text;
        }
        EXPECT_EQ(dump_influx_tag_value(c.text, &out), c.tag) << c.text;
        if (c.tag) {
            EXPECT_EQ(out, c.as_tag) << c.text;
        }
        EXPECT_EQ(dump_influx_field_key(c.text, &out), c.tag) << c.text;
    }
    std::string out;
    EXPECT_FALSE(dump_influx_field_key("time", &out));
    EXPECT_TRUE(dump_influx_tag_value("time", &out));
}

TEST(CsvRecords, ReadsTimesInUtcAndWithTheirOffset)
{
    const std::vector<std::pair<std::string, int64_t>> good = {
        {"2026-12-12T13:34:19Z", 1797082459},      {"2026-12-12T14:34:19+01:00", 1797082459},
        {"2026-12-12T08:04:19-05:30", 1797082459}, {"1969-12-31T23:59:59Z", -1},
        {"2038-01-19T03:14:07Z", INT32_MAX},       {"1901-12-13T20:45:52Z", INT32_MIN},
        {"2000-02-29T00:00:00Z", 951782400},
    };
    for (const auto &g : good) {
        int32_t time = 7;
        EXPECT_TRUE(dump_read_csv_time(g.first, &time)) << g.first;
        EXPECT_EQ(time, g.second) << g.first;
    }
    for (const std::string bad : {"2026-12-12T13:34:19", "2026-12-12 13:34:19Z", "2026-02-30T00:00:00Z",
                                  "2026-12-12T24:00:00Z", "2038-01-19T03:14:08Z", "2026-12-12T13:34:19+01",
                                  "@1797082459", "2026-12-12", "2026-12-12T13:34:19+01:60"}) {
        int32_t time = 0;
        EXPECT_FALSE(dump_read_csv_time(bad, &time)) << bad;
    }
}

// The reading from bytes in a record takes the UTC form straight and hands
// anything else to the reading of the whole text: both must agree on every
// stamp, at the edges of each field and of the 32-bit range, with the bytes
// of the next field following the stamp as they do in a record.
TEST(CsvRecords, TimesReadInPlaceAgreeWithTheWholeTextReading)
{
    const std::vector<std::pair<std::string, int64_t>> good = {
        {"2026-12-31T23:59:59Z", 1798761599},      {"2004-02-29T12:00:00Z", 1078056000},
        {"2026-04-30T00:00:00Z", 1777507200},      {"2000-02-29T00:00:00Z", 951782400},
        {"2038-01-19T03:14:07Z", INT32_MAX},       {"1901-12-13T20:45:52Z", INT32_MIN},
        {"1970-01-01T00:00:00Z", 0},               {"1969-12-31T23:59:59Z", -1},
        {"2026-12-12T14:34:19+01:00", 1797082459}, {"2026-12-12T08:04:19-05:30", 1797082459},
    };
    const std::vector<std::string> bad = {
        "2038-01-19T03:14:08Z", "1901-12-13T20:45:51Z", "0000-01-01T00:00:00Z", "9999-12-31T23:59:59Z",
        "2001-02-29T00:00:00Z", "2000-02-30T00:00:00Z", "2026-04-31T00:00:00Z", "2026-00-12T13:34:19Z",
        "2026-13-12T13:34:19Z", "2026-12-00T13:34:19Z", "2026-12-32T13:34:19Z", "2026-12-12T24:00:00Z",
        "2026-12-12T23:60:00Z", "2026-12-12T23:59:60Z", "2026-12-1:T13:34:19Z", "2026-12-1/T13:34:19Z",
        "202a-12-12T13:34:19Z", "2026-12-12T1 :34:19Z", "2026-12-12T13:34:1:Z", "2026-12-12T13:3/:19Z",
        "2026-12-12t13:34:19Z", "2026-12-12 13:34:19Z", "2026-12-12T13:34:19z", "2026/12/12T13:34:19Z",
        "2026-12-12T13-34:19Z", "2026-12-12T13:34-19Z", "2026-12-12T13:34:19",  "2026-12-12T13:34:19ZZ",
        "+2026-12-12T13:34:19Z", "2026-12-12T13:34:19+01:60", "2026-12-12T13:34:19+24:00", "",
    };
    const auto read_in_place = [](const std::string &stamp, int32_t *time) {
        const std::string record = stamp + ",0x56505294,n,5,5\n";
        return dump_read_csv_time(record.data(), stamp.size(), time);
    };
    for (const auto &g : good) {
        int32_t in_place = 7, whole = 9;
        EXPECT_TRUE(read_in_place(g.first, &in_place)) << g.first;
        EXPECT_TRUE(dump_read_csv_time(g.first, &whole)) << g.first;
        EXPECT_EQ(in_place, g.second) << g.first;
        EXPECT_EQ(whole, g.second) << g.first;
    }
    for (const std::string &b : bad) {
        int32_t in_place = 7, whole = 9;
        EXPECT_FALSE(read_in_place(b, &in_place)) << b;
        EXPECT_FALSE(dump_read_csv_time(b, &whole)) << b;
        EXPECT_EQ(in_place, 7) << b;  // left as it was
    }
    // Every second of one day, and the first second of every day from 1991
    // to 2037, as --csv writes them, read both ways.
    for (int64_t t = 1797033600 - 86400 * 365 * 35, step = 86400; t < 1797033600 + 86400 * 365 * 11 + 86400;
         t += step) {
        for (int64_t s = t; s < t + (t == 1797033600 ? 86400 : 1); ++s) {
            char text[DUMP_ISO_TIME_LENGTH];
            dump_format_iso_time(static_cast<int32_t>(s), text);
            const std::string stamp(text, DUMP_ISO_TIME_LENGTH);
            int32_t in_place = 0, whole = 1;
            ASSERT_TRUE(read_in_place(stamp, &in_place)) << stamp;
            ASSERT_TRUE(dump_read_csv_time(stamp, &whole)) << stamp;
            ASSERT_EQ(in_place, whole) << stamp;
            ASSERT_EQ(in_place, s) << stamp;
        }
    }
}

// Fields in quotes are read into the reader's own strings while the others
// are read where they stand: a record quoting any of its fields, several at
// once, gives what the same record without quotes gives.
TEST(CsvRecords, QuotedFieldsReadAsTheSameFieldsWithoutQuotes)
{
    const std::string header = "time,key,name,value1,total1,value2,total2\n";
    const std::string plain = "2026-12-12T13:34:19Z,0x56505294,src/a.c,5,5,-7,-7\n"
                              "2026-12-12T13:34:20Z,0x00000010,src/b.c,1,1,2,2\n";
    const std::vector<std::string> quoted = {
        "\"2026-12-12T13:34:19Z\",0x56505294,src/a.c,5,5,-7,-7\n"
        "2026-12-12T13:34:20Z,\"0x00000010\",src/b.c,1,1,2,2\n",
        "\"2026-12-12T13:34:19Z\",\"0x56505294\",\"src/a.c\",\"5\",\"5\",\"-7\",\"-7\"\n"
        "\"2026-12-12T13:34:20Z\",\"0x00000010\",\"src/b.c\",\"1\",\"1\",\"2\",\"2\"\n",
        "2026-12-12T13:34:19Z,0x56505294,\"src/a.c\",5,\"5\",-7,\"-7\"\n"
        "2026-12-12T13:34:20Z,0x00000010,src/b.c,\"1\",1,\"2\",2\n",
    };
    dump_csv_records want;
    QString problem;
    const std::string plain_text = header + plain;
    ASSERT_TRUE(dump_read_csv_records(plain_text.data(), plain_text.size(), &want, &problem));
    ASSERT_EQ(want.times.size(), 2u);
    for (const std::string &q : quoted) {
        const std::string text = header + q;
        dump_csv_records got;
        ASSERT_TRUE(dump_read_csv_records(text.data(), text.size(), &got, &problem)) << problem.toStdString();
        EXPECT_EQ(got.times, want.times) << q;
        EXPECT_EQ(got.keys, want.keys) << q;
        EXPECT_EQ(got.values, want.values) << q;
        EXPECT_EQ(got.totals, want.totals) << q;
        EXPECT_EQ(got.names, want.names) << q;
        EXPECT_EQ(got.lines, want.lines) << q;
    }
}

TEST(CsvRecords, ReadsRecordsNamesAndLabels)
{
    const std::string text =
        "time,key,name,compile_ms,compile_ms_total,value2,total2\n"
        "2026-12-12T13:34:19Z,0x56505294,\"a,\"\"b\"\"\nc\",5,5,-2147483648,-2147483648\n"
        "2026-12-12T13:34:20Z,0x00000000,,1,6,2147483647,-1\n"
        "2026-12-12T13:34:21Z,0x56505294,other,2,3,0,2147483647\n";
    dump_csv_records records;
    QString problem;
    ASSERT_TRUE(dump_read_csv_records(text.data(), text.size(), &records, &problem)) << problem.toStdString();
    EXPECT_EQ(records.count, 2);
    EXPECT_EQ(records.labels.labels, std::vector<std::string>{"compile_ms"});
    EXPECT_EQ(records.times, (std::vector<int32_t>{1797082459, 1797082460, 1797082461}));
    EXPECT_EQ(records.keys, (std::vector<uint32_t>{0x56505294, 0, 0x56505294}));
    EXPECT_EQ(records.values, (std::vector<int32_t>{5, INT32_MIN, 1, INT32_MAX, 2, 0}));
    EXPECT_EQ(records.totals, (std::vector<int32_t>{5, INT32_MIN, 6, -1, 3, INT32_MAX}));
    EXPECT_EQ(records.lines, (std::vector<uint64_t>{2, 4, 5}));
    ASSERT_EQ(records.names.size(), 1u);
    EXPECT_EQ(records.names.at(0x56505294), "a,\"b\"\nc");  // the first name of the key

    // The totals as the store's writer replays them: 5 then 6, then 3 (abc's 5
    // replaced by 2); the second value's totals wrap around 32 bits.
    const auto first_wrong = [&records](uint64_t *differing) {
        size_t first = 0;
        EXPECT_EQ(vlm_find_wrong_totals(records.count, records.times.size(), records.keys.data(),
                                        records.values.data(), records.totals.data(), &first, differing),
                  0);
        return first;
    };
    uint64_t differing = 0;
    EXPECT_EQ(first_wrong(&differing), 3u);
    EXPECT_EQ(differing, 0u);
    records.totals[4] = 4;
    EXPECT_EQ(first_wrong(&differing), 2u);
    EXPECT_EQ(differing, 1u);
}

TEST(CsvRecords, RefusesWhatIsNotOneOfItsRecordsWithTheLineWhereItBegins)
{
    const std::string header = "time,key,name,value1,total1\n";
    const std::string good = "2026-12-12T13:34:19Z,0x56505294,abc,5,5\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "line 1: the line does not end with a line feed"},
        {"time,key,name,value1\n", "line 1: not the header"},
        {"time,key,name,value1,total2\n", "line 1: not the header"},
        {"time,key,name,a,b_total\n", "line 1: not the header"},
        {"time,key,name,a,a_total,a,a_total\n", "line 1: the values are not named by labels"},
        {header + good + "2026-12-12T13:34:19Z,0x56505294,abc,5\n", "line 3: 4 fields where the header has 5"},
        {header + good + "2026-12-12T13:34:19Z,0x56505294,abc,5,5", "line 3: the line does not end"},
        {header + "2026-12-12T13:34:19Z,0x56505294,\"a\nb\nc\",5,5\n" + "2026-12-12T13:34:19Z,0x5650529,abc,5,5\n",
         "line 5: '0x5650529' is not a file key"},
        {header + good + "2026-12-12T13:34:19Z,0x56505294,abc,5,+5\n", "line 3: '+5' is not a 32-bit integer"},
        {header + good + "2026-12-12T13:34:19Z,0x56505294,abc,2147483648,5\n", "line 3: '2147483648' is not"},
        {header + "2026-12-12T13:34:19Z,0x56505294,\"abc,5,5\n", "line 2: a quoted field is not closed"},
        {header + "2026-12-12T13:34:19Z,0x56505294,\"abc\"x,5,5\n", "line 2: text follows a quoted field"},
        {header + "2026-12-12T13:34:19Z,0x56505294,abc,5,5\r\n", "line 2: a field holds a quote or carriage"},
        {header + "1970-01-01T00:00:00Z,0x56505294,abc,5,5\n", "line 2: the time 1970-01-01T00:00:00Z cannot"},
        {header + "2026-12-12,0x56505294,abc,5,5\n", "line 2: '2026-12-12' is not a time stamp"},
        // NUL bytes, which would cut a name or label short, in any field.
        {"time,key,name,a\0b,a\0b_total\n"s, "line 1: a field holds a NUL byte"},
        {header + good + "2026-12-12T13:34:19Z,0x56505294,\0,5,5\n"s,
         "line 3: a field holds a NUL byte"},
        {header + "2026-12-12T13:34:19Z,0x56505294,\"a\nb\0\",5,5\n"s,
         "line 2: a field holds a NUL byte"},
        {header + good + "2026-12-12T13:34:19Z,0x56505294,abc,5\0,5\n"s,
         "line 3: a field holds a NUL byte"},
    };
    for (const auto &c : cases) {
        dump_csv_records records;
        QString problem;
        EXPECT_FALSE(dump_read_csv_records(c.first.data(), c.first.size(), &records, &problem)) << c.first;
        EXPECT_EQ(problem.toStdString().substr(0, c.second.size()), c.second) << c.first;
    }
    // A header alone is a file of no records.
    dump_csv_records records;
    QString problem;
    EXPECT_TRUE(dump_read_csv_records(header.data(), header.size(), &records, &problem));
    EXPECT_EQ(records.count, 1);
    EXPECT_TRUE(records.times.empty());
}

// What a reading of CSV records gave: the records, or the problem.
struct read_result {
    bool ok = false;
    std::string problem;
    int count = 0;
    std::vector<std::string> labels;
    std::vector<int32_t> times;
    std::vector<uint32_t> keys;
    std::vector<int32_t> values, totals;
    std::vector<uint64_t> lines;
    std::vector<std::string> names;  // the name field of each record

    bool operator==(const read_result &o) const
    {
        return ok == o.ok && problem == o.problem && count == o.count && labels == o.labels && times == o.times &&
               keys == o.keys && values == o.values && totals == o.totals && lines == o.lines && names == o.names;
    }
};

// Reads text with dump_csv_start and dump_csv_next, from a file descriptor
// (fd >= 0, read in blocks) or from memory.
read_result read_stream(const std::string &text, int fd)
{
    read_result r;
    dump_csv_stream stream;
    QString problem;
    if (!dump_csv_start(&stream, fd, text.data(), text.size(), &problem)) {
        r.problem = problem.toStdString();
        return r;
    }
    r.count = stream.count;
    r.labels = stream.labels.labels;
    dump_csv_record record;
    int got;
    while ((got = dump_csv_next(&stream, &record, &problem)) == 1) {
        r.times.push_back(record.time);
        r.keys.push_back(record.key);
        r.values.insert(r.values.end(), record.values.begin(), record.values.end());
        r.totals.insert(r.totals.end(), record.totals.begin(), record.totals.end());
        r.lines.push_back(record.line);
        r.names.push_back(*record.name);
    }
    r.ok = got == 0;
    r.problem = problem.toStdString();
    return r;
}

// text written to a file, read back in blocks.
read_result read_from_file(const std::string &text)
{
    FILE *file = tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return read_result();
    const int fd = fileno(file);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    lseek(fd, 0, SEEK_SET);
    read_result r = read_stream(text, fd);
    fclose(file);
    return r;
}

// A file is read in blocks of 64 KiB: whatever byte of a record a block ends
// at (inside a quoted field, between two quotes, before a line feed, inside
// a record longer than a block), the records and the problems are the ones
// read from the whole text in memory, at the same lines.
TEST(CsvRecords, AFileReadInBlocksGivesWhatTheWholeTextGives)
{
    const std::string header = "time,key,name,compile_ms,compile_ms_total\n";
    const std::string good = "2026-12-12T13:34:19Z,0x56505294,abc,5,5\n";
    const std::vector<std::string> tails = {
        good + "2026-12-12T13:34:20Z,0xaca0a4b8,\"a,\"\"b\"\"\nc\",3,8\n" + good,
        "2026-12-12T13:34:20Z,0xaca0a4b8,\"\"\"\",3,8\n",
        "2026-12-12T13:34:20Z,0xaca0a4b8,\"ab\"c,3,8\n",
        "2026-12-12T13:34:20Z,0xaca0a4b8,\"ab\nc,3,8\n",
        "2026-12-12T13:34:20Z,0xaca0a4b8,abc,3,8",
        "2026-12-12T13:34:20Z,0xaca0a4b8,\"abc\"",
        "2026-12-12T13:34:20Z,0xaca0a4b8,abc,3,8\r\n",
        "2026-12-12T13:34:20Z,0xaca0a4b8,\"a\nb\0\",3,8\n"s,
        "2026-12-12T13:34:20Z,0xaca0a4b8,abc,3\n",
        "2026-12-12T13:34:20Z,0xaca0a4b,abc,3,8\n",
        "2026-12-12T13:34:20Z,0xaca0a4b8,abc,3,99999999999\n",
    };
    const size_t block = 1 << 16;
    for (const std::string &tail : tails) {
        // A first record whose name puts the tail's first byte `before` bytes
        // ahead of the end of the first block, for every byte of the tail.
        for (size_t before = 0; before <= tail.size() + 1; ++before) {
            const std::string start = header + "2026-12-12T13:34:18Z,0x00000002,";
            const std::string end = ",1,1\n";
            const std::string text =
                start + std::string(block - before - start.size() - end.size(), 'n') + end + tail;
            ASSERT_EQ(text.size() - tail.size(), block - before);
            const read_result whole = read_stream(text, -1);
            const read_result blocks = read_from_file(text);
            EXPECT_TRUE(blocks == whole) << "tail " << tail << ", " << before << " bytes before the block's end: "
                                         << blocks.problem << " / " << whole.problem;
        }
    }
    // The texts above are read, or refused, as dump_read_csv_records reads
    // them: the reading compared is the one it makes.
    const std::string first = header + tails[0];
    const read_result r = read_from_file(first);
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(r.names, (std::vector<std::string>{"abc", "a,\"b\"\nc", "abc"}));
    EXPECT_EQ(r.lines, (std::vector<uint64_t>{2, 3, 5}));
    EXPECT_EQ(r.labels, std::vector<std::string>{"compile_ms"});
    const std::string bad = header + tails[3];
    EXPECT_EQ(read_from_file(bad).problem, "line 2: a quoted field is not closed");
    dump_csv_records records;
    QString problem;
    EXPECT_FALSE(dump_read_csv_records(bad.data(), bad.size(), &records, &problem));
    EXPECT_EQ(problem.toStdString(), "line 2: a quoted field is not closed");
}

}  // namespace
