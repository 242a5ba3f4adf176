// The batches for the engines without an engine: the remote write request
// decoded back with the generated code after snappy, the line protocol as
// text, the limits, the URLs, the verdicts and their messages.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <snappy.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dump/ship/engine_batch.h"
#include "dump/ship/engine_send.h"
#include "dump/ship/remote_write.pb.h"
#include "printer/message_qt.h"

namespace {

// Base time in whole seconds shared by every case; the engines get it in milliseconds, so a record
// at t with millisecond 2 becomes 1781200000002, as the Influx case below expects.
constexpr int64_t t = 1781200000;
// Limits given as points, then bytes (the cases below read them as limits.points and
// limits.bytes); both are far above anything these cases make, so every record of a case lands in
// one batch.
const dump_engine_limits no_limit = {1000000, 100000000};

// A store of metric m, user ci, with its files named in order (null: by
// key) and records of (file, second, millisecond, values...).
struct store_case {
    // Defaults give one unlabelled value for user ci; the cases fill the fields in declaration
    // order: metric, user, labels, count, files, records.
    std::string metric = "build-time";
    std::string user = "ci";
    std::vector<std::string> labels;  // the values' labels, may be fewer than count
    // Values per record; each row of records carries exactly this many numbers after its first
    // three.
    int count = 1;
    std::vector<std::pair<uint32_t, const char *>> files;  // key, name
    std::vector<std::vector<int64_t>> records;             // file index, second, millisecond, values
};

// Names the store, registers the files in the listed order, and flattens the rows into the record
// list plus one shared values array. A record's first number is the file's position in that list:
// index 0 is the first file added, as the interleaved case's expected series show.
void build(const store_case &c, dump_engine_store *store, dump_engine_records *records)
{
    dump_value_labels labels{c.labels};
    // ASSERT_EQ in a void helper returns from build only; the test is marked failed, but the
    // caller goes on with an empty store.
    ASSERT_EQ(dump_engine_name_store(c.metric, c.user, &labels, c.count, store), 0);
    // The result of add_file is not kept here; the rows address files by position, which matches
    // it only because files are added in order starting from an empty store.
    for (const auto &f : c.files)
        dump_engine_add_file(store, f.first, f.second);
    // The values of record r sit at r*count to r*count+count-1 in the flat array, since each row
    // pushes its values right after those of the row before.
    records->count = static_cast<size_t>(c.count);
    for (const auto &r : c.records) {
        // Narrowed to the record's (file, second, millisecond); the test values for file and
        // millisecond are small enough to survive the cast to uint32_t.
        records->records.push_back({static_cast<uint32_t>(r[0]), r[1], static_cast<uint32_t>(r[2])});
        // Everything past the third number is a value, narrowed to int32_t; 2000000000 still fits,
        // so it comes back exactly.
        for (size_t v = 3; v < r.size(); ++v)
            records->values.push_back(static_cast<int32_t>(r[v]));
    }
}

// The request in a body: its series as "name=value,..." (in the order
// sent) -> their samples (time, value) in the order sent.
std::vector<std::pair<std::string, std::vector<std::pair<int64_t, double>>>> decoded(const std::string &body)
{
    // Undoes a Prometheus body: snappy block, then a protobuf WriteRequest. Each series becomes
    // its labels joined as "name=value" with commas, in the order carried, so comparing the
    // strings also checks the label order.
    std::vector<std::pair<std::string, std::vector<std::pair<int64_t, double>>>> out;
    std::string serialized;
    // The buffer is checked before Uncompress so that a body that is not snappy shows up as its
    // own failure. These are EXPECTs because a function returning a value cannot use ASSERT.
    EXPECT_TRUE(snappy::IsValidCompressedBuffer(body.data(), body.size()));
    EXPECT_TRUE(snappy::Uncompress(body.data(), body.size(), &serialized));
    velmora::remote_write::WriteRequest request;
    // If parsing fails, the request keeps whatever was read, and the comparison with the expected
    // series fails as well.
    EXPECT_TRUE(request.ParseFromString(serialized));
    for (const auto &series : request.timeseries()) {
        std::string labels;
        // Names and values are joined unescaped, so a file name holding ',' or '=' (the fourth
        // case) blurs the flat form; the cases only compare whole strings, and that is enough.
        for (const auto &label : series.labels())
            labels += (labels.empty() ? "" : ",") + label.name() + "=" + label.value();
        std::vector<std::pair<int64_t, double>> samples;
        // Timestamps stay in the milliseconds sent. Values come back as double, which holds every
        // int32 exactly, including 2000000000 and -7.
        for (const auto &sample : series.samples())
            samples.push_back({sample.timestamp(), sample.value()});
        // Series are kept in request order, so vector equality checks the order of the series as
        // well as the order of each series' samples.
        out.push_back({labels, samples});
    }
    return out;
}

// Each case goes through make_batch for Prometheus from record 0 with no limit, and the body is
// decoded back. There is one series per file and value, each sent once, and its samples are sorted
// by time.
TEST(EngineBatch, RemoteWriteRequestsDecodeBackToEachSeriesOnceWithItsSamplesInTimeOrder)
{
    // Byte 0xff cannot begin a UTF-8 sequence, so this name cannot go into a label; the file's key
    // in hex is sent instead.
    const std::string bad_utf8 = "\xff.c";
    struct encode_case {
        const char *what;
        store_case store;
        std::vector<std::pair<std::string, std::vector<std::pair<int64_t, double>>>> request;
    };
    // The expected names show the rules. The metric's disallowed characters become '_' and a
    // leading digit gets a '_' in front ("build-time" becomes build_time, "9 m" becomes _9_m).
    // Labels come sorted by name. The value label is the value's own label, or its number from 1.
    // A file key is written as 0x plus eight hex digits, so key 0 gives 0x00000000.
    const std::vector<encode_case> cases = {
        {"two values, two records: a series per value",
         {"build-time", "ci", {}, 2, {{0x56505294, "src/a.c"}}, {{0, t, 0, 5, -7}, {0, t + 1, 0, 6, 2000000000}}},
         {{"__name__=build_time,file=src/a.c,user=ci,value=1", {{t * 1000, 5}, {(t + 1) * 1000, 6}}},
          {"__name__=build_time,file=src/a.c,user=ci,value=2", {{t * 1000, -7}, {(t + 1) * 1000, 2000000000}}}}},
        {"records of a file out of time order, and of one second a millisecond apart",
         {"m", "ci", {"compile_ms"}, 1, {{1, "a"}},
          {{0, t + 60, 0, 1}, {0, t, 0, 2}, {0, t, 1, 3}, {0, t + 30, 0, 4}}},
         {{"__name__=m,file=a,user=ci,value=compile_ms",
           {{t * 1000, 2}, {t * 1000 + 1, 3}, {(t + 30) * 1000, 4}, {(t + 60) * 1000, 1}}}}},
        {"two files interleaved: each series once, in the order first seen",
         {"m", "ci", {}, 1, {{1, "b.c"}, {2, "a.c"}}, {{0, t, 0, 1}, {1, t, 0, 2}, {0, t + 1, 0, 3}, {1, t + 2, 0, 4}}},
         {{"__name__=m,file=b.c,user=ci,value=1", {{t * 1000, 1}, {(t + 1) * 1000, 3}}},
          {"__name__=m,file=a.c,user=ci,value=1", {{t * 1000, 2}, {(t + 2) * 1000, 4}}}}},
        {"names the request carries unescaped; not UTF-8 or none: the key",
         {"9 m", "c\"i", {}, 1, {{1, "we,ird \"na me\"=x\\y\nz"}, {0x12345678, bad_utf8.c_str()}, {0, nullptr}},
          {{0, t, 0, 1}, {1, t, 0, 2}, {2, t, 0, 3}}},
         {{"__name__=_9_m,file=we,ird \"na me\"=x\\y\nz,user=c\"i,value=1", {{t * 1000, 1}}},
          {"__name__=_9_m,file=0x12345678,user=c\"i,value=1", {{t * 1000, 2}}},
          {"__name__=_9_m,file=0x00000000,user=c\"i,value=1", {{t * 1000, 3}}}}},
    };
    // SCOPED_TRACE tags every failure inside the loop with the case's description.
    for (const encode_case &c : cases) {
        SCOPED_TRACE(c.what);
        dump_engine_store store;
        dump_engine_records records;
        build(c.store, &store, &records);
        dump_engine_batch batch;
        // With no limit from record 0, one batch takes everything: first stays 0, count is all
        // records, and points is every value. In the first case that is 2 records times 2 values,
        // so 4.
        ASSERT_EQ(dump_engine_make_batch(DUMP_ENGINE_PROMETHEUS, store, records, 0, no_limit, &batch), 0);
        EXPECT_EQ(batch.first, 0u);
        EXPECT_EQ(batch.count, records.records.size());
        EXPECT_EQ(batch.points, records.values.size());
        // One comparison of the whole decoded request checks the names, the series order and the
        // samples together.
        EXPECT_EQ(decoded(batch.body), c.request);
    }
}

// The line protocol keeps the store's record order instead of sorting by time (the first case
// sends t+1 before t). Each line's timestamp is second*1000 + millisecond, and every value is an
// integer field with the 'i' suffix.
TEST(EngineBatch, InfluxBatchesAreTheExportsLinesAtMillisecondPrecision)
{
    struct line_case {
        const char *what;
        store_case store;
        std::string body;
    };
    // Spaces, commas and '=' in the measurement, tags and field names are escaped with a
    // backslash. Labels name the fields; without labels the fields are value1, value2 and so on. A
    // name holding a backslash, and a missing name, are both replaced by the key in eight hex
    // digits, as 0x00000abc shows.
    const std::vector<line_case> cases = {
        {"labels name the fields, store order kept",
         {"build time", "ci", {"compile ms", "size=b"}, 2, {{1, "src/a.c"}},
          {{0, t + 1, 0, 5, 10}, {0, t, 2, -7, 2000000000}}},
         "build\\ time,file=src/a.c,user=ci compile\\ ms=5i,size\\=b=10i 1781200001000\n"
         "build\\ time,file=src/a.c,user=ci compile\\ ms=-7i,size\\=b=2000000000i 1781200000002\n"},
        {"no labels; a name the tag cannot carry, and none: the key",
         {"m", "ci", {}, 2, {{0xabc, "back\\slash"}, {0, nullptr}, {2, "a b,c=d"}},
          {{0, t, 0, 1, 2}, {1, t, 999, 3, 4}, {2, t, 0, 5, 6}}},
         "m,file=0x00000abc,user=ci value1=1i,value2=2i 1781200000000\n"
         "m,file=0x00000000,user=ci value1=3i,value2=4i 1781200000999\n"
         "m,file=a\\ b\\,c\\=d,user=ci value1=5i,value2=6i 1781200000000\n"},
    };
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.what);
        dump_engine_store store;
        dump_engine_records records;
        build(c.store, &store, &records);
        dump_engine_batch batch;
        // Unlike Prometheus, a point here is one line per record, so points equals the record
        // count and not the value count.
        ASSERT_EQ(dump_engine_make_batch(DUMP_ENGINE_INFLUXDB, store, records, 0, no_limit, &batch), 0);
        EXPECT_EQ(batch.body, c.body);
        EXPECT_EQ(batch.count, records.records.size());
        EXPECT_EQ(batch.points, records.records.size());
    }
}

// dump_engine_name_store returns 1 for each of these: a metric starting with '#', a user with a
// line break or byte 0xff, a field label "time", and zero values.
TEST(EngineBatch, StoresNoEngineCanCarryAreRefused)
{
    const std::vector<std::pair<const char *, store_case>> cases = {
        {"a measurement that is a comment", {"#m", "ci", {}, 1, {}, {}}},
        {"a user with a line break", {"m", "c\ni", {}, 1, {}, {}}},
        {"a user not UTF-8", {"m", "\xff", {}, 1, {}, {}}},
        {"a field named time", {"m", "ci", {"time"}, 1, {}, {}}},
        {"no values", {"m", "ci", {}, 0, {}, {}}},
    };
    for (const auto &c : cases) {
        dump_engine_store store;
        // name_store takes the labels through a pointer, so they are copied out of the case first.
        dump_value_labels labels{c.second.labels};
        EXPECT_EQ(dump_engine_name_store(c.second.metric, c.second.user, &labels, c.second.count, &store), 1)
            << c.first;
    }
}

// Batches made one after the other within limits: every record once, in
// order, each batch within the limits unless it holds a single record.
TEST(EngineBatch, BatchesWithinTheLimitsCarryEveryRecordOnceInOrder)
{
    // Records have three values and alternate between the two files. Record i goes to file i%2 at
    // second t + i/2 with values i, -i and 7. Each second then holds one record per file, and
    // value 1 equals the record's index, so the loop below can check both order and completeness.
    store_case c{"m", "ci", {}, 3, {{1, "a.c"}, {2, "b.c"}}, {}};
    // i/2 gives records 2k and 2k+1 the same second: record 10 is a.c at t+5, record 11 is b.c at
    // t+5.
    for (int64_t i = 0; i < 50; ++i)
        c.records.push_back({i % 2, t + i / 2, 0, i, -i, 7});
    struct limit_case {
        dump_engine engine;
        dump_engine_limits limits;
        std::vector<size_t> counts;  // records per batch; empty: only the invariants
    };
    // Length of one line for record 10, used to set a byte limit of about three lines. Other
    // records differ by a few digits, so that case checks only the invariants and not exact
    // counts.
    const size_t line = std::string("m,file=a.c,user=ci value1=10i,value2=-10i,value3=7i 1781200005000\n").size();
    // Influx: 10 points gives 10 one-line records per batch; 7 gives 7*7=49 and then 1. Prometheus
    // counts 3 samples per record, so 30 and 31 both give 10 records, because 11 would be 33
    // samples. A limit of 2, or 1 byte, still gives one record per batch.
    const std::vector<limit_case> cases = {
        {DUMP_ENGINE_INFLUXDB, {10, 1000000}, {10, 10, 10, 10, 10}},
        {DUMP_ENGINE_INFLUXDB, {7, 1000000}, {7, 7, 7, 7, 7, 7, 7, 1}},
        {DUMP_ENGINE_INFLUXDB, {1000, 3 * line}, {}},
        {DUMP_ENGINE_INFLUXDB, {1000, 1}, std::vector<size_t>(50, 1)},  // one record each, beyond the bytes
        {DUMP_ENGINE_PROMETHEUS, {30, 100000000}, {10, 10, 10, 10, 10}},
        {DUMP_ENGINE_PROMETHEUS, {31, 100000000}, {10, 10, 10, 10, 10}},
        {DUMP_ENGINE_PROMETHEUS, {2, 100000000}, std::vector<size_t>(50, 1)},  // a record's samples stay together
        {DUMP_ENGINE_PROMETHEUS, {1000, 400}, {}},
        {DUMP_ENGINE_PROMETHEUS, {1000, 1}, std::vector<size_t>(50, 1)},
    };
    // Built once and shared by every limit case; each case starts over at record 0.
    dump_engine_store store;
    dump_engine_records records;
    build(c, &store, &records);
    for (const limit_case &l : cases) {
        SCOPED_TRACE(std::to_string(l.engine) + " " + std::to_string(l.limits.points) + " " +
                     std::to_string(l.limits.bytes));
        std::vector<size_t> counts;
        std::vector<double> first_values;  // value 1 of every record, in the order the batches carry them
        // Walks the records as a sender would: each batch starts where the last one stopped.
        for (size_t first = 0; first < records.records.size();) {
            dump_engine_batch batch;
            // batch.first must echo the start asked for, and count must be at least 1; otherwise
            // the loop would not advance.
            ASSERT_EQ(dump_engine_make_batch(l.engine, store, records, first, l.limits, &batch), 0);
            ASSERT_EQ(batch.first, first);
            ASSERT_GE(batch.count, 1u);
            // Only batches of more than one record must stay within the limits. A single record
            // over them is still made, as the one-byte cases show.
            if (batch.count > 1) {
                EXPECT_LE(batch.points, l.limits.points);
                EXPECT_LE(batch.body.size(), l.limits.bytes);
            }
            if (l.engine == DUMP_ENGINE_PROMETHEUS) {
                // Each record of three values adds three samples, one in each of its file's three
                // series.
                EXPECT_EQ(batch.points, 3 * batch.count);
                // Key is milliseconds*2 plus 0 for a.c or 1 for b.c. The two files share each
                // second, and a.c holds the even records, so the keys sort the records back into
                // index order.
                std::map<int64_t, double> by_time;  // a record's value 1 by its time and file
                for (const auto &series : decoded(batch.body))
                    if (series.first.find("value=1") != std::string::npos)
                        for (const auto &s : series.second)
                            by_time[s.first * 2 + (series.first.find("a.c") != std::string::npos ? 0 : 1)] =
                                s.second;
                for (const auto &v : by_time)
                    first_values.push_back(v.second);
            } else {
                EXPECT_EQ(batch.points, batch.count);
                // Each line has " value1=" once; std::stod reads the digits and stops at the 'i'
                // suffix, so "10i,..." gives 10.
                for (size_t at = 0; (at = batch.body.find(" value1=", at)) != std::string::npos; ++at)
                    first_values.push_back(std::stod(batch.body.substr(at + 8)));
            }
            counts.push_back(batch.count);
            first += batch.count;
        }
        std::vector<double> all;
        for (int i = 0; i < 50; ++i)
            all.push_back(i);
        // Value 1 of every record, 0 to 49, in order over all batches: each record went out once
        // and none was skipped or repeated.
        EXPECT_EQ(first_values, all);
        // Without exact counts, more than two batches shows that the byte limit did split the
        // records.
        if (!l.counts.empty())
            EXPECT_EQ(counts, l.counts);
        else
            EXPECT_GT(counts.size(), 2u);
    }
    // Starting at 50, one past the last record, make_batch returns 1 and makes no batch.
    dump_engine_batch batch;
    EXPECT_EQ(dump_engine_make_batch(DUMP_ENGINE_INFLUXDB, store, records, 50, no_limit, &batch), 1);
}

// Round trips the empty string, one byte, a long run of one byte, 100000 pseudo-random bytes, and
// a string with NUL bytes inside.
TEST(EngineBatch, SnappyGivesBackWhatItCompressed)
{
    std::string random;
    // Fixed-seed linear congruential generator, so the bytes are the same on every run. Only the
    // top byte of x is kept, because it varies most.
    uint32_t x = 12345;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245 + 12345;
        random += static_cast<char>(x >> 24);
    }
    // The length 4 is passed so that the NUL bytes at both ends stay in the string.
    for (const std::string &text : {std::string(), std::string("a"), std::string(1000000, 'x'), random,
                                    std::string("\0\1\2\0", 4)}) {
        std::string compressed, back;
        snappy::Compress(text.data(), text.size(), &compressed);
        ASSERT_TRUE(snappy::Uncompress(compressed.data(), compressed.size(), &back));
        EXPECT_EQ(back, text);
    }
}

// dump_engine_url returns 0 and writes the URL to send, or returns 1 and writes an empty string;
// "left" being overwritten shows the output is set in both cases.
TEST(EngineVerdict, UrlsTakeNoCredentialsAndInfluxGetsMillisecondPrecision)
{
    struct url_case {
        dump_engine engine;
        const char *given;
        int status;
        const char *sent;
    };
    // For Influx, precision=ms is appended with '&' or '?', and kept if it is already ms. Another
    // precision is refused. Credentials as user info or as u and p parameters are refused, and so
    // are a scheme other than http or https, an empty host, and a missing scheme.
    const std::vector<url_case> cases = {
        {DUMP_ENGINE_PROMETHEUS, "http://127.0.0.1:9090/api/v1/write", 0, "http://127.0.0.1:9090/api/v1/write"},
        {DUMP_ENGINE_PROMETHEUS, "https://p.example/api/v1/write?x=1", 0, "https://p.example/api/v1/write?x=1"},
        {DUMP_ENGINE_INFLUXDB, "http://h:8086/write?db=b", 0, "http://h:8086/write?db=b&precision=ms"},
        {DUMP_ENGINE_INFLUXDB, "http://h:8086/write?db=b&rp=r", 0, "http://h:8086/write?db=b&rp=r&precision=ms"},
        {DUMP_ENGINE_INFLUXDB, "http://h:8086/write?precision=ms&db=b", 0, "http://h:8086/write?precision=ms&db=b"},
        {DUMP_ENGINE_INFLUXDB, "http://h:8086/write", 0, "http://h:8086/write?precision=ms"},
        {DUMP_ENGINE_INFLUXDB, "http://h:8086/write?db=b&precision=s", 1, ""},
        {DUMP_ENGINE_INFLUXDB, "http://h:8086/write?db=b&u=me&p=secret", 1, ""},
        {DUMP_ENGINE_INFLUXDB, "http://me:secret@h:8086/write?db=b", 1, ""},
        {DUMP_ENGINE_PROMETHEUS, "http://me@h/api/v1/write", 1, ""},
        {DUMP_ENGINE_PROMETHEUS, "file:///etc/passwd", 1, ""},
        {DUMP_ENGINE_PROMETHEUS, "http:///api/v1/write", 1, ""},
        {DUMP_ENGINE_PROMETHEUS, "127.0.0.1:9090/api/v1/write", 1, ""},
    };
    for (const url_case &c : cases) {
        std::string sent = "left";
        EXPECT_EQ(dump_engine_url(c.engine, c.given, &sent), c.status) << c.given;
        EXPECT_EQ(sent, c.sent) << c.given;
    }
}

// 2xx is accepted. Other 4xx and 3xx are refused. 413 is too large. 429 and 5xx count as
// unreachable, and the send tests show those being tried again.
TEST(EngineVerdict, StatusesGiveTheirOutcome)
{
    const std::vector<std::pair<long, dump_send_outcome>> cases = {
        {200, DUMP_SEND_ACCEPTED},    {204, DUMP_SEND_ACCEPTED},  {299, DUMP_SEND_ACCEPTED},
        {400, DUMP_SEND_REFUSED},     {401, DUMP_SEND_REFUSED},   {404, DUMP_SEND_REFUSED},
        {301, DUMP_SEND_REFUSED},     {413, DUMP_SEND_TOO_LARGE}, {429, DUMP_SEND_UNREACHABLE},
        {500, DUMP_SEND_UNREACHABLE}, {503, DUMP_SEND_UNREACHABLE},
    };
    // Streaming the status makes a failing case say which status it was.
    for (const auto &c : cases)
        EXPECT_EQ(dump_send_outcome_of(c.first), c.second) << c.first;
}

// The answers as the engines of Debian's packages give them (see
// engine_send_test.cpp), and some they may give.
TEST(EngineVerdict, TheEnginesMessageAndItsFirstBadPointAreReadFromItsAnswer)
{
    struct answer_case {
        dump_engine engine;
        std::string body, message, bad_point;
    };
    const std::vector<answer_case> cases = {
        {DUMP_ENGINE_INFLUXDB,
         "{\"error\":\"unable to parse 'bad line here': invalid field format\"}\n",
         "unable to parse 'bad line here': invalid field format", "bad line here"},
        {DUMP_ENGINE_INFLUXDB,
         "{\"error\":\"partial write: unable to parse 'm,file=a va\\\"l=1i 5': invalid field format\\n"
         "unable to parse 'x': missing fields dropped=0\"}",
         "partial write: unable to parse 'm,file=a va\"l=1i 5': invalid field format unable to parse 'x': missing "
         "fields dropped=0",
         "m,file=a va\"l=1i 5"},
        {DUMP_ENGINE_INFLUXDB,
         "{\"error\":\"partial write: field type conflict: input field \\\"value1\\\" on measurement \\\"m\\\" is "
         "type float, already exists as type integer dropped=1\"}",
         "partial write: field type conflict: input field \"value1\" on measurement \"m\" is type float, already "
         "exists as type integer dropped=1",
         ""},
        {DUMP_ENGINE_INFLUXDB, "{\"error\":\"database not found: \\\"nope\\\"\"}", "database not found: \"nope\"", ""},
        {DUMP_ENGINE_INFLUXDB, "Request Entity Too Large\n", "Request Entity Too Large", ""},
        {DUMP_ENGINE_INFLUXDB, "{\"error\":\"caf\\u00e9\"}", "caf\xc3\xa9", ""},
        {DUMP_ENGINE_PROMETHEUS, "out of order sample\n", "out of order sample", ""},
        {DUMP_ENGINE_PROMETHEUS, "out of order sample for series {__name__=\"m\", file=\"a\"}\n",
         "out of order sample for series {__name__=\"m\", file=\"a\"}", "{__name__=\"m\", file=\"a\"}"},
        {DUMP_ENGINE_PROMETHEUS, "", "", ""},
        {DUMP_ENGINE_PROMETHEUS, std::string(600, 'x'), std::string(500, 'x') + "...", ""},
    };
    for (const answer_case &c : cases) {
        // "left" shows that both outputs are always written, empty when there is nothing to give.
        std::string message = "left", bad_point = "left";
        dump_read_engine_answer(c.engine, c.body, &message, &bad_point);
        EXPECT_EQ(message, c.message) << c.body;
        EXPECT_EQ(bad_point, c.bad_point) << c.body;
    }
}

TEST(EngineVerdict, VerdictsReadAsMessages)
{
    // Every verdict carries 12 points and the same URL, so only the outcome, failure, status,
    // tries and texts differ between cases.
    auto verdict = [](dump_send_outcome outcome, dump_send_failure failure, long status, int tries,
                      const char *message, const char *bad_point, const char *detail) {
        dump_send_verdict v;
        v.outcome = outcome;
        v.failure = failure;
        v.status = status;
        v.tries = tries;
        v.points = 12;
        v.url = "http://h/w";
        v.engine_message = message;
        v.bad_point = bad_point;
        v.detail = detail;
        return v;
    };
    // Accepted gives no text. A refusal quotes the engine's message, then the bad point. "%1"
    // comes through as written. The escape byte is shown as \x1b. Unreachable names its failure
    // kind, or the detail for DUMP_FAILED_OTHER.
    const std::vector<std::pair<dump_send_verdict, std::string>> cases = {
        {verdict(DUMP_SEND_ACCEPTED, DUMP_FAILED_NOTHING, 204, 1, "", "", ""), ""},
        {verdict(DUMP_SEND_REFUSED, DUMP_FAILED_NOTHING, 400, 1, "unable to parse 'x %1': no", "x %1", ""),
         "http://h/w refused 12 points (HTTP 400): unable to parse 'x %1': no; the first bad point: x %1"},
        {verdict(DUMP_SEND_REFUSED, DUMP_FAILED_NOTHING, 400, 1, "out of order sample", "", ""),
         "http://h/w refused 12 points (HTTP 400): out of order sample"},
        {verdict(DUMP_SEND_REFUSED, DUMP_FAILED_NOTHING, 404, 1, "", "", ""),
         "http://h/w refused 12 points (HTTP 404) without saying why"},
        {verdict(DUMP_SEND_TOO_LARGE, DUMP_FAILED_NOTHING, 413, 1, "", "", ""),
         "http://h/w found 12 points too many for one request (HTTP 413)"},
        {verdict(DUMP_SEND_UNREACHABLE, DUMP_FAILED_BUSY, 503, 3, "busy\x1b", "", ""),
         "http://h/w failed to take 12 points at each of 3 tries (HTTP 503): busy\\x1b"},
        {verdict(DUMP_SEND_UNREACHABLE, DUMP_FAILED_CONNECT, 0, 3, "", "", ""),
         "http://h/w could not be reached at each of 3 tries: no connection"},
        {verdict(DUMP_SEND_UNREACHABLE, DUMP_FAILED_TIMEOUT, 0, 2, "", "", ""),
         "http://h/w could not be reached at each of 2 tries: no answer within the time allowed"},
        {verdict(DUMP_SEND_UNREACHABLE, DUMP_FAILED_CUT_SHORT, 200, 3, "", "", ""),
         "http://h/w could not be reached at each of 3 tries: the answer was cut short"},
        {verdict(DUMP_SEND_UNREACHABLE, DUMP_FAILED_OTHER, 0, 1, "", "", "SSL connect error"),
         "http://h/w could not be reached at each of 1 tries: SSL connect error"},
    };
    // vlm_message_text gives a QString, and it is compared as a std::string.
    for (const auto &c : cases)
        EXPECT_EQ(vlm_message_text(dump_send_verdict_message(c.first)).toStdString(), c.second);
}

// dump_refusal_of counts a refusal as lasting only for status 400 with a known text. For Influx it
// also needs the "partial write:" prefix and dropped=N with N above 0; N is written to dropped.
// Anything else is DUMP_REFUSED_OTHER with 0 dropped.
TEST(EngineVerdict, RefusalsForGoodAreToldFromTheOthersAndInfluxDBsDroppedPointsCounted)
{
    struct refusal_case {
        dump_engine engine;
        long status;
        std::string text;
        dump_refusal_kind kind;
        size_t dropped;
    };
    const dump_engine p = DUMP_ENGINE_PROMETHEUS, i = DUMP_ENGINE_INFLUXDB;
    const std::vector<refusal_case> cases = {
        // Prometheus 2.42's answers, as its receiver writes them.
        {p, 400, "out of bounds\n", DUMP_REFUSED_OUT_OF_BOUNDS, 0},
        {p, 400, "too old sample\n", DUMP_REFUSED_TOO_OLD, 0},
        {p, 400, "out of order sample\n", DUMP_REFUSED_OUT_OF_ORDER, 0},
        {p, 400, "duplicate sample for timestamp\n", DUMP_REFUSED_DUPLICATE, 0},
        {p, 400, "out of order sample for series {__name__=\"m\"}\n", DUMP_REFUSED_OUT_OF_ORDER, 0},
        // Another status, or another text: not known to be for good.
        {p, 404, "out of bounds\n", DUMP_REFUSED_OTHER, 0},
        {p, 400, "snappy: corrupt input\n", DUMP_REFUSED_OTHER, 0},
        {p, 400, "", DUMP_REFUSED_OTHER, 0},
        // InfluxDB stored the rest of the request and says how much it dropped.
        {i, 400, "partial write: points beyond retention policy dropped=4980", DUMP_REFUSED_RETENTION, 4980},
        {i, 400,
         "partial write: field type conflict: input field \"value1\" on measurement \"m\" is type integer, "
         "already exists as type float dropped=10",
         DUMP_REFUSED_FIELD_TYPE, 10},
        {i, 400, "partial write: unable to parse 'x': missing fields dropped=1", DUMP_REFUSED_OTHER, 0},
        {i, 400, "partial write: points beyond retention policy dropped=0", DUMP_REFUSED_OTHER, 0},
        {i, 400, "partial write: points beyond retention policy", DUMP_REFUSED_OTHER, 0},
        {i, 400, "points beyond retention policy dropped=3", DUMP_REFUSED_OTHER, 0},
        {i, 404, "partial write: points beyond retention policy dropped=3", DUMP_REFUSED_OTHER, 0},
        {i, 400, "database not found: \"t\"", DUMP_REFUSED_OTHER, 0},
    };
    for (const refusal_case &c : cases) {
        // Set to 99 before the call, so each case shows that dropped is always written, 0 when
        // nothing is counted.
        size_t dropped = 99;
        EXPECT_EQ(dump_refusal_of(c.engine, c.status, c.text, &dropped), c.kind) << c.status << " " << c.text;
        EXPECT_EQ(dropped, c.dropped) << c.text;
    }
}

TEST(EngineVerdict, CredentialsAreRedactedFromAnswers)
{
    struct redaction_case {
        std::string text;
        std::vector<std::string> secrets;
        std::string redacted;
    };
    // Credentials passed in are replaced wherever they appear, unless too short to tell apart from
    // ordinary text. Credential headers and query parameters have their value replaced whatever it
    // holds, in a header echo, a JSON echo or a query. A bare name in prose is left alone.
    const std::vector<redaction_case> cases = {
        // The values the request carried, wherever they stand.
        {"echo: Bearer s3cr3t-T0ken and s3cr3t-T0ken again", {"s3cr3t-T0ken"},
         "echo: Bearer [redacted] and [redacted] again"},
        {"dXNlcjpwYXNz is basic", {"user:pass", "dXNlcjpwYXNz"}, "[redacted] is basic"},
        // Both ways at once: one "[redacted]", whole.
        {"[\"Authorization: Bearer s3cr3t-T0ken\"]", {"s3cr3t-T0ken"}, "[\"Authorization: [redacted]\"]"},
        {"Authorization: Bearer s3cr3t-T0ken]\r\n", {"s3cr3t-T0ken"}, "Authorization: [redacted]]\r\n"},
        // Too short to be told from the text: left.
        {"a b ab", {"ab"}, "a b ab"},
        // A credential header's value, whatever it is, in a header echo, a
        // JSON echo (Go's header map) or a query.
        {"POST /w HTTP/1.1\r\nAuthorization: Basic Zm9vOmJhcg==\r\nHost: h\r\n", {},
         "POST /w HTTP/1.1\r\nAuthorization: [redacted]\r\nHost: h\r\n"},
        {"{\"Authorization\":[\"Token abc def\"],\"User-Agent\":[\"vlm_dump\"]}", {},
         "{\"Authorization\":[\"[redacted]\"],\"User-Agent\":[\"vlm_dump\"]}"},
        {"proxy-authorization=xyz&Cookie: a=b; c=d\nx-api-key:  k1", {},
         "proxy-authorization=[redacted]&Cookie: [redacted]\nx-api-key:  [redacted]"},
        {"url /write?db=t&u=me&password=hunter2&token=t0k", {},
         "url /write?db=t&u=me&password=[redacted]&token=[redacted]"},
        // A name without a value, or in prose, is no credential.
        {"missing authorization header", {}, "missing authorization header"},
        {"no token given", {}, "no token given"},
    };
    // The text goes into the failure output, so a failing case shows the input next to the result.
    for (const redaction_case &c : cases)
        EXPECT_EQ(dump_redact_credentials(c.text, c.secrets), c.redacted) << c.text;
}

// The environment's credentials never come back out of an answer, even
// where the 500 bytes kept would cut one in two.
TEST(EngineVerdict, TheEnvironmentsCredentialsAreRedactedFromTheEnginesMessage)
{
    // The environment variables are set first; dump_engine_credentials reads them for each engine,
    // and the Influx list also holds the Basic form built from the user and password.
    const std::string token = "tok-0123456789abcdef";
    const std::string password = "pa55-word-xyz";
    setenv("OBRAN_VLM_PROMETHEUS_TOKEN", token.c_str(), 1);
    setenv("INFLUX_USERNAME", "ann", 1);
    setenv("INFLUX_PASSWORD", password.c_str(), 1);
    const std::vector<std::string> prometheus = dump_engine_credentials(DUMP_ENGINE_PROMETHEUS);
    const std::vector<std::string> influx = dump_engine_credentials(DUMP_ENGINE_INFLUXDB);
    // "ann:pa55-word-xyz" in base64, as curl sends it.
    const std::string basic = "YW5uOnBhNTUtd29yZC14eXo=";
    // find over each list shows the Basic form and the token are among the values to redact.
    EXPECT_NE(std::find(influx.begin(), influx.end(), basic), influx.end());
    EXPECT_NE(std::find(prometheus.begin(), prometheus.end(), token), prometheus.end());
    // Padding of 480 or 490 bytes puts the credential across the 500-byte cut, so only a prefix of
    // it may fall within the kept text.
    for (size_t pad : {0u, 480u, 490u}) {
        std::string message, bad_point;
        dump_read_engine_answer(DUMP_ENGINE_PROMETHEUS, std::string(pad, 'x') + " X-Echo: Bearer " + token + "\n",
                                &message, &bad_point);
        // Every prefix of 4 bytes or more is checked absent, so a credential cut by truncation
        // cannot slip through before redaction.
        for (size_t cut = 4; cut <= token.size(); ++cut)
            EXPECT_EQ(message.find(token.substr(0, cut)), std::string::npos) << message;
        dump_read_engine_answer(DUMP_ENGINE_INFLUXDB,
                                "{\"error\":\"" + std::string(pad, 'y') + " got Basic " + basic + " for " + password +
                                    "\"}",
                                &message, &bad_point);
        for (const std::string &secret : {basic, password})
            for (size_t cut = 4; cut <= secret.size(); ++cut)
                EXPECT_EQ(message.find(secret.substr(0, cut)), std::string::npos) << message;
        // Without padding, nothing is cut and the whole message is known: both credentials are
        // replaced and the leading space is gone.
        if (pad == 0) {
            EXPECT_EQ(message, "got Basic [redacted] for [redacted]");
        }
    }
    // Cleared so the credentials do not reach tests that run later in this process.
    unsetenv("OBRAN_VLM_PROMETHEUS_TOKEN");
    unsetenv("INFLUX_USERNAME");
    unsetenv("INFLUX_PASSWORD");
}

// A 3xx verdict is a refusal whose text names the Location target and tells the user to pass it to
// --ship. Without a location, it says there is no target.
TEST(EngineVerdict, ARedirectIsNamedWithItsTarget)
{
    dump_send_verdict v;
    v.outcome = DUMP_SEND_REFUSED;
    v.status = 307;
    v.points = 4;
    v.url = "http://h/w";
    v.location = "https://other:9090/api/v1/write";
    EXPECT_EQ(vlm_message_text(dump_send_verdict_message(v)).toStdString(),
              "http://h/w answered with a redirect (HTTP 307) to https://other:9090/api/v1/write, which is not "
              "followed: give --ship that URL if the engine is there");
    // Clearing the location switches to the message for a redirect with no target.
    v.location.clear();
    v.status = 301;
    EXPECT_EQ(vlm_message_text(dump_send_verdict_message(v)).toStdString(),
              "http://h/w answered with a redirect (HTTP 301) that names no target; it is not followed");
}

}  // namespace
