// The exports read back by the real engines, from Debian's packages:
// promtool backfills the OpenMetrics text into Prometheus blocks and dumps
// them; an influxd started here, on 127.0.0.1 only, takes the line protocol
// over HTTP and answers a query. Both must give back the records' count,
// their sums per value and the file names, however they had to be escaped.
#include <sys/stat.h>

#include <array>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dump/engine_servers.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

// The records of the store the engines read: (time, file, value 1, value 2).
// The last record of src/a.c goes back in time: the OpenMetrics text puts
// it before the one above, in the order of time.
struct engine_record {
    // Seconds since the epoch; SetUp writes it into the CSV through iso(), and the engines'
    // answers are checked against it.
    int32_t time;
    std::string file;  // empty: no file
    // The two values of the record: first goes into the column "compile ms", second into "size=b".
    int32_t first, second;
};
// Every expected count and sum in the engine tests is added up from this list, so a record added
// here changes each total. The names take in a comma, a space, a quote, an equals sign, a
// backslash, a newline, a 0xff byte and the empty name: each character one of the exports has to
// escape or give up on.
const std::vector<engine_record> engine_records = {
    {1781200000, "src/a.c", 5, 10},
    {1781200001, "we,ird \"na me\"=x", -7, 2000000000},
    {1781200002, "back\\slash", 3, -4},
    {1781200003, "line\nfeed", 9, 1},
    {1781200004, "\xff.c", 11, 0},
    {1781200005, "", 100, -100},
    {1781200060, "src/a.c", 6, 20},
    {1781200030, "src/a.c", 40, 40},  // before the one above
};

// SetUp builds the same store under metric before each test through --import, and each test reads
// it back with its own engine. The exports, blocks and daemon logs go into work, which TearDown
// removes.
class Engines : public VlmDumpTest {
protected:
    std::string work;
    const std::string metric = "9build time";

    void SetUp() override
    {
        // The base setup runs first, so the dump call further down runs in the fixture's state.
        VlmDumpTest::SetUp();
        work = make_temp_dir("vlm-engines-");
        // The store, through --import of its CSV: names and labels with it.
        std::string csv = "time,key,name,compile ms,compile ms_total,size=b,size=b_total\n";
        for (const engine_record &r : engine_records) {
            // CSV quoting doubles each quote inside the field: we,ird "na me"=x becomes "we,ird
            // ""na me""=x". The name is quoted even when it needs no quoting, so the newline and
            // comma cases take no separate branch.
            std::string quoted = "\"";
            for (const char c : r.file)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted += '"';
            // "0x" with eight hex digits and the terminator needs 11 bytes, so 16 is enough; a
            // record with no file gets key 0x00000000.
            char key[16];
            snprintf(key, sizeof key, "0x%08x", r.file.empty() ? 0u : key_of(r.file));
            // Totals are replayed by the import; the file's are left at 0.
            csv += iso(r.time) + "," + key + "," + quoted + "," + std::to_string(r.first) + ",0," +
                   std::to_string(r.second) + ",0\n";
        }
        // The CSV goes into work rather than the root, so the store directory holds only what the
        // import writes.
        write_file_bytes(work + "/store.csv", csv);
        const process_result r = dump({"-metric=" + metric, "--import=" + work + "/store.csv"});
        // An ASSERT in SetUp fails the test before its body runs, so no engine is started on a
        // store that is missing or partly imported.
        ASSERT_EQ(r.exit_status, 0) << r.err;
    }
    void TearDown() override
    {
        // work is removed before the base teardown runs, the reverse of the order in SetUp.
        remove_tree(work);
        VlmDumpTest::TearDown();
    }

    // The file label or tag each record should get: its name, or its key
    // where the format cannot carry the name.
    std::string file_shown(const engine_record &r, bool openmetrics) const
    {
        // The same formatting as in SetUp, so the key shown here is the key stored for that name.
        char key[16];
        snprintf(key, sizeof key, "0x%08x", r.file.empty() ? 0u : key_of(r.file));
        // The empty name and the 0xff name come out as their key in both formats.
        if (r.file.empty() || r.file == "\xff.c")
            return key;
        // The line protocol also gives up on names holding a backslash or a newline: back\slash is
        // shown by name in OpenMetrics but by its key in the line protocol.
        if (!openmetrics && (r.file.find('\\') != std::string::npos || r.file.find('\n') != std::string::npos))
            return key;
        return r.file;
    }
};

TEST_F(Engines, PromtoolBackfillsTheOpenMetricsTextWithEveryRecord)
{
    // An empty path means the program was not found, and the test is skipped rather than failed.
    const std::string promtool = find_program("promtool");
    if (promtool.empty())
        GTEST_SKIP() << "promtool (Debian package prometheus) is not installed";
    const process_result exported = dump({"-metric=" + metric, "--openmetrics"});
    ASSERT_EQ(exported.exit_status, 0);
    EXPECT_EQ(exported.err, "");
    // rfind with position 0 tests for a prefix: the text has to begin with this TYPE line.
    ASSERT_EQ(exported.out.rfind("# TYPE _9build_time gauge\n", 0), 0u) << exported.out;
    // This bound keeps substr(size - 6) from underflowing when the text is shorter than "# EOF\n".
    ASSERT_GE(exported.out.size(), 6u);
    EXPECT_EQ(exported.out.substr(exported.out.size() - 6), "# EOF\n");
    write_file_bytes(work + "/export.om", exported.out);

    const std::string timeout = find_program("timeout");
    const std::string blocks = work + "/blocks";
    // timeout kills a promtool that hangs after 120 seconds, so the test cannot block forever.
    process_result r = run_process(timeout, {timeout, "120", promtool, "tsdb", "create-blocks-from", "openmetrics",
                                             work + "/export.om", blocks},
                                   env);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    mkdir((blocks + "/wal").c_str(), 0700);  // the dump reads a write-ahead log too
    // The dump writes one line per sample, with the labels sorted by name, which the parse below
    // depends on.
    r = run_process(timeout, {timeout, "120", promtool, "tsdb", "dump", blocks}, env);
    ASSERT_EQ(r.exit_status, 0) << r.err;

    // {__name__="_9build_time", file="...", user="tester", value="..."} VALUE MILLISECONDS
    std::map<std::string, std::pair<int64_t, int64_t>> by_value;  // value label -> count, sum
    std::multiset<std::string> files;
    std::stringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // rfind takes the last "} ", so a "} " inside an escaped file label cannot cut the line at
        // the wrong place.
        const size_t close = line.rfind("} ");
        ASSERT_NE(close, std::string::npos) << line;
        EXPECT_EQ(line.rfind("{__name__=\"_9build_time\", file=\"", 0), 0u) << line;
        // The file label runs from just after file=" up to the fixed text that follows it, a
        // closing quote that is not escaped.
        const size_t file_at = line.find("file=\"") + 6, file_end = line.find("\", user=\"tester\", value=\"");
        ASSERT_NE(file_end, std::string::npos) << line;
        // 25 is the length of the separator searched for above, so the value label starts right
        // after value=" and stops one character before close, dropping its closing quote: in
        // value="size=b"} 10 1781200000000 it is size=b.
        const std::string value_label = line.substr(file_end + 25, close - 1 - (file_end + 25));
        files.insert(line.substr(file_at, file_end - file_at));
        std::stringstream numbers(line.substr(close + 2));
        double value = 0;
        int64_t milliseconds = 0;
        // The line ends with the sample value and its time stamp in milliseconds.
        numbers >> value >> milliseconds;
        // No file has two records in one second in this store (src/a.c has three records, each in
        // its own second), so every stamp is a whole second.
        EXPECT_EQ(milliseconds % 1000, 0) << line;
        by_value[value_label].first += 1;
        // Every value in this store is an integer, so the cast drops nothing; the sums are
        // compared exactly.
        by_value[value_label].second += static_cast<int64_t>(value);
    }
    std::map<std::string, std::pair<int64_t, int64_t>> expected;
    std::multiset<std::string> expected_files;
    // Each record adds one sample to each value label, so both labels expect a count of 8 here and
    // the sums of the first and second columns.
    for (const engine_record &e : engine_records) {
        expected["compile ms"].first += 1;
        expected["compile ms"].second += e.first;
        expected["size=b"].first += 1;
        expected["size=b"].second += e.second;
        std::string escaped;  // as OpenMetrics and the dump escape it
        for (const char c : file_shown(e, true)) {
            // A newline becomes \n, and a backslash or a quote gets a backslash in front:
            // back\slash is expected as back\\slash.
            if (c == '\n')
                escaped += "\\n";
            else
                escaped += c == '\\' || c == '"' ? "\\" + std::string(1, c) : std::string(1, c);
        }
        // Each record makes two samples, one per value label, and both carry its file label, so
        // the name goes in twice.
        expected_files.insert(escaped);  // a sample per value
        expected_files.insert(escaped);
    }
    // Comparing whole maps also fails on a value label the dump has that is not expected.
    EXPECT_EQ(by_value, expected);
    EXPECT_EQ(files, expected_files);
}

TEST_F(Engines, InfluxdTakesTheLineProtocolAndAQueryGivesTheSameCountAndSums)
{
    // Skipped when influxd is not installed, as with promtool above.
    if (find_program("influxd").empty())
        GTEST_SKIP() << "influxd (Debian package influxdb) is not installed";
    const process_result exported = dump({"-metric=" + metric, "--influx"});
    ASSERT_EQ(exported.exit_status, 0);
    EXPECT_EQ(exported.err, "");
    // In the first line the space in the measurement and in the field key is escaped, the = in
    // size=b is escaped, the integers carry an i, and the stamp is in seconds, the default
    // precision.
    EXPECT_EQ(exported.out.substr(0, exported.out.find('\n') + 1),
              "9build\\ time,file=src/a.c,user=tester compile\\ ms=5i,size\\=b=10i 1781200000\n");

    // Every listener on 127.0.0.1, on ports free at run time; its files here.
    daemon_process daemon;
    // start_influxd gives back 0 when the daemon did not come up, and its log is then shown.
    const int http_port = start_influxd(&daemon, work);
    ASSERT_NE(http_port, 0) << read_file_bytes(work + "/influxd.log");

    EXPECT_NE(body_of(http(http_port, "POST", "/query?q=" + url_encoded("CREATE DATABASE t"))).find("statement_id"),
              std::string::npos);
    // The write is sent with precision=s to match the export's default of seconds; a 204 answer
    // means the write was accepted.
    const std::string written = http(http_port, "POST", "/write?db=t&precision=s", exported.out);
    ASSERT_NE(written.find(" 204 "), std::string::npos) << written;

    int64_t sum1 = 0, sum2 = 0;
    for (const engine_record &e : engine_records) {
        sum1 += e.first;
        sum2 += e.second;
    }
    // Without GROUP BY time the aggregates cover every point, and InfluxDB stamps the single
    // result row at the epoch, which is why the expected row starts with 1970-01-01T00:00:00Z.
    const std::string query =
        "SELECT count(\"compile ms\"), sum(\"compile ms\"), count(\"size=b\"), sum(\"size=b\") FROM \"9build time\" "
        "WHERE \"user\" = 'tester'";
    const std::string answer = body_of(http(http_port, "GET", "/query?db=t&q=" + url_encoded(query)));
    // 8 for this store, the same for both fields, since every record has both values.
    const std::string n = std::to_string(engine_records.size());
    EXPECT_NE(answer.find("\"values\":[[\"1970-01-01T00:00:00Z\"," + n + "," + std::to_string(sum1) + "," + n + "," +
                          std::to_string(sum2) + "]]"),
              std::string::npos)
        << answer;

    const std::string tags = body_of(http(
        http_port, "GET", "/query?db=t&q=" + url_encoded("SHOW TAG VALUES FROM \"9build time\" WITH KEY = \"file\"")));
    // A set, because src/a.c appears three times and a tag value is listed only once.
    std::set<std::string> shown;
    for (const engine_record &e : engine_records)
        shown.insert(file_shown(e, false));
    for (const std::string &file : shown) {
        std::string json;  // as the answer's JSON writes it
        // In the JSON answer only the quote of we,ird "na me"=x needs escaping; names with a
        // backslash or newline are shown as keys here.
        for (const char c : file)
            json += c == '"' ? std::string("\\\"") : std::string(1, c);
        EXPECT_NE(tags.find("[\"file\",\"" + json + "\"]"), std::string::npos) << file << "\n" << tags;
    }
    // Each tag pair is one bracketed array, and four more brackets open the arrays of the answer
    // around them, so the count also fails on a tag value that should not be there.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), '['), static_cast<long>(shown.size()) + 4) << tags;
}

// Stores written record by record (one value each) whose files have
// several records in one second, and whose records go back in time. Every
// record must reach each engine once, however often the text is imported.
TEST_F(Engines, PrometheusCountsEveryRecordOfASecondAndOfAStoreOutOfOrderOnceAfterTwoImports)
{
    const std::string promtool = find_program("promtool");
    // Both programs are needed: promtool builds the blocks and prometheus answers the queries.
    if (promtool.empty() || find_program("prometheus").empty())
        GTEST_SKIP() << "promtool and prometheus (Debian package prometheus) are not installed";
    const std::string timeout = find_program("timeout");
    const std::string blocks = work + "/prometheus";
    for (const engine_test_store &store : engine_test_stores()) {
        SCOPED_TRACE(store.metric);
        write_store(store.metric, store.records);
        const process_result exported = dump({std::string("-metric=") + store.metric, "--openmetrics"});
        ASSERT_EQ(exported.exit_status, 0);
        EXPECT_EQ(exported.err, "");
        // A second export has to give the same text, so the two imports below read exactly the
        // same samples.
        EXPECT_EQ(exported.out, dump({std::string("-metric=") + store.metric, "--openmetrics"}).out);
        const std::string text = work + "/" + store.metric + ".om";
        write_file_bytes(text, exported.out);
        // The same text twice: the second import adds blocks over the first.
        for (int import = 0; import < 2; ++import) {
            const process_result r = run_process(
                timeout, {timeout, "120", promtool, "tsdb", "create-blocks-from", "openmetrics", text, blocks}, env);
            ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
        }
    }
    daemon_process server;
    const int port = start_prometheus(&server, blocks);
    ASSERT_NE(port, 0) << read_file_bytes(work + "/prometheus.log");
    for (const engine_test_store &store : engine_test_stores()) {
        SCOPED_TRACE(store.metric);
        std::map<std::string, std::pair<int64_t, int64_t>> answered;
        for (const char *function : {"count_over_time", "sum_over_time"}) {
            // Over one day, at an hour after engine_test_second, each query takes every sample of
            // the store and gives one result per file label.
            const std::string query = std::string(function) + "(" + store.metric + "{user=\"tester\"}[1d])";
            const std::string answer =
                body_of(http(port, "GET", "/api/v1/query?time=" + std::to_string(engine_test_second + 3600) +
                                              "&query=" + url_encoded(query)));
            ASSERT_NE(answer.find("\"status\":\"success\""), std::string::npos) << answer;
            for (const auto &f : numbers_by_file(answer, false))
                (function[0] == 'c' ? answered[f.first].first : answered[f.first].second) = f.second;
        }
        // Matching count_and_sum of the records shows each record counted once, even though the
        // text was imported twice.
        EXPECT_EQ(answered, count_and_sum(store.records));
    }
}

TEST_F(Engines, InfluxdKeepsEveryRecordOfASecondAtMillisecondsAndSecondPrecisionWarnsOfWhatItMerges)
{
    if (find_program("influxd").empty())
        GTEST_SKIP() << "influxd (Debian package influxdb) is not installed";
    daemon_process daemon;
    const int port = start_influxd(&daemon, work + "/influx");
    ASSERT_NE(port, 0) << read_file_bytes(work + "/influx/influxd.log");
    // Two databases take the same store at two precisions, so their answers can be compared.
    for (const char *database : {"ms", "s"})
        ASSERT_NE(body_of(http(port, "POST", "/query?q=" + url_encoded(std::string("CREATE DATABASE ") + database)))
                      .find("statement_id"),
                  std::string::npos);
    // Per store: the records that share a second with an earlier record of
    // their file, and the first of them in store order.
    const std::map<std::string, std::pair<int64_t, int64_t>> merged = {
        {"same_second", {4, engine_test_second}},
        {"back_in_time", {3, engine_test_second}},
    };
    for (const engine_test_store &store : engine_test_stores()) {
        SCOPED_TRACE(store.metric);
        write_store(store.metric, store.records);
        const std::string metric = std::string("-metric=") + store.metric;
        const process_result in_ms = dump({metric, "--influx", "--precision=ms"});
        ASSERT_EQ(in_ms.exit_status, 0);
        EXPECT_EQ(in_ms.err, "");
        // The export has to give the same text twice, so both writes below send the same points.
        EXPECT_EQ(in_ms.out, dump({metric, "--influx", "--precision=ms"}).out);
        const process_result in_s = dump({metric, "--influx"});
        ASSERT_EQ(in_s.exit_status, 0);
        // Only second precision warns, and the warning quotes the count and the first second from
        // merged.
        EXPECT_EQ(in_s.err, "Warning: records in the same second as an earlier record of their file: " +
                                std::to_string(merged.at(store.metric).first) + " (the first at " +
                                iso(merged.at(store.metric).second) +
                                "); with second precision InfluxDB keeps only the last point of a file and "
                                "second: give --precision=ms, and precision=ms to the write, to keep them all\n");
        // Each text is written twice; the counts below still match the records, so the second
        // write adds no points.
        for (int write = 0; write < 2; ++write) {
            const std::string ms = http(port, "POST", "/write?db=ms&precision=ms", in_ms.out);
            ASSERT_NE(ms.find(" 204 "), std::string::npos) << ms;
            const std::string s = http(port, "POST", "/write?db=s&precision=s", in_s.out);
            ASSERT_NE(s.find(" 204 "), std::string::npos) << s;
        }

        const std::string query = std::string("SELECT count(\"value1\"), sum(\"value1\") FROM \"") + store.metric +
                                  "\" WHERE \"user\" = 'tester' GROUP BY \"file\"";
        // GROUP BY "file" gives one series per file; column 0 of its values is the count and
        // column 1 the sum.
        const std::string answer = body_of(http(port, "GET", "/query?db=ms&q=" + url_encoded(query)));
        std::map<std::string, std::pair<int64_t, int64_t>> answered;
        for (const auto &f : numbers_by_file(answer, true, 0))
            answered[f.first].first = f.second;
        for (const auto &f : numbers_by_file(answer, true, 1))
            answered[f.first].second = f.second;
        EXPECT_EQ(answered, count_and_sum(store.records)) << answer;

        // What the warning counts is what second precision lost.
        const std::string in_seconds = body_of(http(port, "GET", "/query?db=s&q=" + url_encoded(query)));
        int64_t kept = 0;
        for (const auto &f : numbers_by_file(in_seconds, true, 0))
            kept += f.second;
        // Second precision keeps one point per file and second, so the records kept are the
        // records less the count the warning reported.
        EXPECT_EQ(kept, static_cast<int64_t>(store.records.size()) - merged.at(store.metric).first) << in_seconds;
    }
}

// The exports without an engine: what they refuse.
class Exports : public VlmDumpTest {};

TEST_F(Exports, RefuseWhatTheirEngineCannotReadAndWriteNothing)
{
    // m takes a normal value; #m has a metric that begins with #, and none is a store with no
    // values.
    ASSERT_EQ(add({"-metric=m", "-file=a.c", "1"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=#m", "-file=a.c", "1"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=none", "-file=a.c"}).exit_status, 0);
    // A user of the store's name that the formats cannot carry.
    const std::string tab_user = std::string("tab\tuser"), bad_user = std::string("\xff");
    // Each user adds a record to m under its own name, to be read back below with -user.
    for (const std::string &user : {tab_user, bad_user}) {
        env["OBRAN_VLM_USER"] = user;
        ASSERT_EQ(add({"-metric=m", "-file=a.c", "1"}).exit_status, 0);
    }
    env["OBRAN_VLM_USER"] = "tester";
    // Each case pairs its arguments with part of the expected message. A refusal exits 1 with an
    // empty standard output and says nothing was written.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"-metric=m", "--influx", "--labels=time"}, "--influx cannot carry the label time as a field name"},
        {{"-metric=#m", "--influx"}, "--influx cannot carry the metric #m as a measurement"},
        {{"-metric=none", "--influx"}, "--influx cannot carry a store of no values: a point needs a field"},
        {{"-metric=m", "-user=" + tab_user, "--influx"}, "--influx cannot carry the user name 'tab\tuser' as a tag"},
        {{"-metric=m", "-user=" + bad_user, "--openmetrics"}, "--openmetrics cannot carry the user name \xff, which"},
    };
    for (const auto &c : refusals) {
        const process_result r = dump(c.first);
        EXPECT_EQ(r.exit_status, 1) << c.second;
        EXPECT_EQ(r.out, "") << c.second;
        EXPECT_NE(r.err.find(c.second), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; nothing written\n"), std::string::npos) << r.err;
    }
}

// The time stamps as the texts write them: a file's records of one second a
// millisecond apart in store order, in every precision, through --last.
TEST_F(Exports, StampAFilesRecordsOfOneSecondAMillisecondApart)
{
    // Series are told apart by file key: the no-file record at t keeps its own millisecond count,
    // apart from abc.
    const int64_t t = engine_test_second, abc = key_of("abc");
    // abc twice at t, the no-file key once, abc at t + 1, then abc back at t.
    write_store("m", {{t, abc, 1}, {t, 0, 2}, {t, abc, 3}, {t + 1, abc, 4}, {t, abc, 5}});
    const std::string om_abc = "m{user=\"tester\",file=\"0x56505294\",value=\"1\"} ",
                      om_none = "m{user=\"tester\",file=\"0x00000000\",value=\"1\"} ";
    const std::string in_abc = "m,file=0x56505294,user=tester value1=", in_none = "m,file=0x00000000,user=tester value1=";
    const std::string merged = "Warning: records in the same second as an earlier record of their file: 2 (the "
                               "first at " + iso(t) + "); with second precision InfluxDB keeps only the last point "
                               "of a file and second: give --precision=ms, and precision=ms to the write, to keep "
                               "them all\n";
    struct stamp_case {
        std::vector<std::string> args;
        std::string out, err;
    };
    // abc has three records at t, so its second and third get .001 and .002. OpenMetrics sorts
    // them by time, putting 5 before 4 at t + 1, while InfluxDB keeps store order and so writes 5
    // after 4. The warning counts 2, for records 3 and 5.
    const std::vector<stamp_case> cases = {
        // abc goes back in time: OpenMetrics takes the records by time.
        {{"--openmetrics"},
         "# TYPE m gauge\n" + om_abc + "1 1781200000\n" + om_none + "2 1781200000\n" + om_abc + "3 1781200000.001\n" +
             om_abc + "5 1781200000.002\n" + om_abc + "4 1781200001\n# EOF\n",
         ""},
        // InfluxDB keeps store order.
        {{"--influx", "--precision=ms"},
         in_abc + "1i 1781200000000\n" + in_none + "2i 1781200000000\n" + in_abc + "3i 1781200000001\n" + in_abc +
             "4i 1781200001000\n" + in_abc + "5i 1781200000002\n",
         ""},
        {{"--influx", "--precision=us"},
         in_abc + "1i 1781200000000000\n" + in_none + "2i 1781200000000000\n" + in_abc + "3i 1781200000001000\n" +
             in_abc + "4i 1781200001000000\n" + in_abc + "5i 1781200000002000\n",
         ""},
        {{"--influx", "--precision=ns"},
         in_abc + "1i 1781200000000000000\n" + in_none + "2i 1781200000000000000\n" + in_abc +
             "3i 1781200000001000000\n" + in_abc + "4i 1781200001000000000\n" + in_abc + "5i 1781200000002000000\n",
         ""},
        // Second precision, the default: the text as ever, and a warning.
        {{"--influx"},
         in_abc + "1i 1781200000\n" + in_none + "2i 1781200000\n" + in_abc + "3i 1781200000\n" + in_abc +
             "4i 1781200001\n" + in_abc + "5i 1781200000\n",
         merged},
        {{"--influx", "--precision=s"},
         in_abc + "1i 1781200000\n" + in_none + "2i 1781200000\n" + in_abc + "3i 1781200000\n" + in_abc +
             "4i 1781200001\n" + in_abc + "5i 1781200000\n",
         merged},
        // --last cuts the second t in two: the records kept keep their stamps.
        {{"--openmetrics", "--last=3"},
         "# TYPE m gauge\n" + om_abc + "3 1781200000.001\n" + om_abc + "5 1781200000.002\n" + om_abc +
             "4 1781200001\n# EOF\n",
         ""},
        {{"--influx", "--precision=ms", "--last=2"}, in_abc + "4i 1781200001000\n" + in_abc + "5i 1781200000002\n",
         ""},
        {{"--influx", "--precision=ms", "--file=abc", "--last=1"}, in_abc + "5i 1781200000002\n", ""},
        {{"--openmetrics", "--until=@" + std::to_string(t)},
         "# TYPE m gauge\n" + om_abc + "1 1781200000\n" + om_none + "2 1781200000\n" + om_abc + "3 1781200000.001\n" +
             om_abc + "5 1781200000.002\n# EOF\n",
         ""},
    };
    // Each case's arguments follow -metric=m, and the trace names the last of them.
    for (const stamp_case &c : cases) {
        std::vector<std::string> args = {"-metric=m"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const process_result r = dump(args);
        SCOPED_TRACE(args.back());
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Exports, AFilesRecordsBeyondTheThousandthOfOneSecondAreLeftOutAndCounted)
{
    const int64_t t = engine_test_second, abc = key_of("abc");
    std::vector<std::array<int64_t, 3>> records;
    // 1002 records of abc in one second: the first 1000 take milliseconds .000 to .999, and values
    // 1000 and 1001 have none left.
    for (int64_t i = 0; i < 1002; ++i)
        records.push_back({t, abc, i});
    records.push_back({t, 0, 7});  // another series: its own milliseconds
    records.push_back({t + 1, abc, 9});
    write_store("m", records);
    // The value 999 is the 1000th record, at .999, the last that fits.
    const std::string last_kept = "m{user=\"tester\",file=\"0x56505294\",value=\"1\"} 999 1781200000.999\n";
    const process_result om = dump({"-metric=m", "--openmetrics"});
    EXPECT_EQ(om.exit_status, 0);
    EXPECT_EQ(om.err, "Warning: records left out of the OpenMetrics text: 2 (the first at " + iso(t) +
                          "), each beyond the 1000th record of its file in one second, which has no millisecond "
                          "left for it\n");
    EXPECT_NE(om.out.find(last_kept), std::string::npos);
    EXPECT_EQ(om.out.find(" 1000 "), std::string::npos);
    EXPECT_EQ(om.out.find(" 1001 "), std::string::npos);
    EXPECT_NE(om.out.find("file=\"0x00000000\",value=\"1\"} 7 1781200000\n"), std::string::npos);
    // The lines are the TYPE line, 1000 kept records of abc, the no-file record, the record at t +
    // 1 and # EOF.
    EXPECT_EQ(std::count(om.out.begin(), om.out.end(), '\n'), 1 + 1000 + 1 + 1 + 1);

    const process_result ms = dump({"-metric=m", "--influx", "--precision=ms"});
    EXPECT_EQ(ms.exit_status, 0);
    EXPECT_EQ(ms.err, "Warning: records left out of the InfluxDB text: 2 (the first at " + iso(t) +
                          "), each beyond the 1000th record of its file in one second, which has no millisecond "
                          "left for it\n");
    // Without a TYPE or EOF line: the 1000 kept records, the no-file record and the record at t +
    // 1.
    EXPECT_EQ(std::count(ms.out.begin(), ms.out.end(), '\n'), 1000 + 1 + 1);
    EXPECT_NE(ms.out.find("value1=999i 1781200000999\n"), std::string::npos);

    // Second precision writes every record at its second.
    const process_result s = dump({"-metric=m", "--influx"});
    EXPECT_EQ(s.exit_status, 0);
    // At seconds nothing is left out, but 1001 records of abc share their second with the first,
    // so the warning counts 1001.
    EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), 1002 + 1 + 1);
    EXPECT_NE(s.err.find("their file: 1001 (the first at " + iso(t) + ")"), std::string::npos) << s.err;
}

TEST_F(Exports, PrecisionGoesWithInfluxAndTakesInfluxDBsUnits)
{
    ASSERT_EQ(add({"-metric=m", "-file=a.c", "1"}).exit_status, 0);
    // Usage errors exit 2 and add the hint to run --help; the single-dash spelling is named as it
    // was given.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"-metric=m", "--precision=ms"}, "Error: --precision goes with --influx\n"},
        {{"-metric=m", "--openmetrics", "--precision=ms"}, "Error: --precision goes with --influx\n"},
        {{"-metric=m", "--influx", "--precision=h"}, "Error: --precision takes s, ms, us or ns, not 'h'\n"},
        {{"-metric=m", "--influx", "-precision", "MS"}, "Error: -precision takes s, ms, us or ns, not 'MS'\n"},
        {{"-metric=m", "--influx", "--precision="}, "Error: --precision takes s, ms, us or ns, not ''\n"},
    };
    for (const auto &c : refusals) {
        const process_result r = dump(c.first);
        EXPECT_EQ(r.exit_status, 2) << c.second;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.second + "Run vlm_dump --help for the options.\n");
    }
}

}  // namespace
