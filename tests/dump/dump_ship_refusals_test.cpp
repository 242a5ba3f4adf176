// vlm_dump --ship of a store with weeks of history to engines that refuse
// part of it for good: a Prometheus whose head stands at the present (its
// default head window), an InfluxDB database whose retention policy keeps
// an hour. The run ships what the engine takes, counts and names what it
// refuses, moves on (status 6), and the next runs ship the later records;
// a start-over after --import costs at most twice the requests of the
// first ship. VictoriaMetrics, which takes samples of any age, is a second
// receiver of both protocols and holds every record. Each engine is the
// real one of Debian's packages, started on 127.0.0.1 on free ports.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>

#include "dump/text/time_text.h"
#include "tests/dump/engine_servers.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

class DumpShipRefusals : public VlmDumpTest {
protected:
    std::string work;
    void SetUp() override
    {
        VlmDumpTest::SetUp();
        work = make_temp_dir("vlm ship refusals ");
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(proxy);
    }
    void TearDown() override
    {
        remove_tree(work);
        VlmDumpTest::TearDown();
    }

    process_result ship(const std::string &url, const char *engine, const std::string &metric,
                        std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"-metric=" + metric, "--ship=" + url, std::string("--to=") + engine};
        args.insert(args.end(), more.begin(), more.end());
        return dump(args);
    }

    // Appends records to the database of metric's store as vlm_add would
    // (the index is not read by --ship).
    void append(const std::string &metric, const engine_records &records)
    {
        std::string bytes;
        for (const auto &r : records)
            bytes += le_words({r[0], r[1], r[2], 0});
        std::ofstream(store_file(metric, 1, ".vlm"), std::ios::binary | std::ios::app) << bytes;
    }

};

// The requests of a run, from its last line.
int64_t requests_of(const process_result &r)
{
    std::smatch m;
    if (!std::regex_search(r.out, m, std::regex(" in ([0-9]+) requests\n")))
        return -1;
    return std::stoll(m[1]);
}

// The sum of a PromQL instant query's values at time (Prometheus or
// VictoriaMetrics at port).
int64_t promql_sum(int port, const std::string &query, int64_t time)
{
    const std::string answer = body_of(http(port, "GET",
                                            "/api/v1/query?time=" + std::to_string(time) +
                                                "&query=" + url_encoded("sum(" + query + ")")));
    std::smatch m;
    if (!std::regex_search(answer, m, std::regex("\"value\":\\[[0-9.]+,\"([0-9]+)\"\\]")))
        return answer.find("\"result\":[]") != std::string::npos ? 0 : -1;
    return std::stoll(m[1]);
}

// The write requests Prometheus at port has answered, from its own metric.
int64_t prometheus_writes(int port)
{
    const std::string metrics = body_of(http(port, "GET", "/metrics"));
    int64_t total = 0;
    const std::regex line("prometheus_http_requests_total\\{[^}]*handler=\"/api/v1/write\"[^}]*\\} ([0-9.e+]+)");
    for (auto it = std::sregex_iterator(metrics.begin(), metrics.end(), line); it != std::sregex_iterator(); ++it)
        total += static_cast<int64_t>(std::stod((*it)[1]));
    return total;
}

// Three weeks of history of two files, every six minutes up to six hours
// ago (4,980 records), then 20 records a minute apart up to a minute ago.
engine_records history_store(int64_t now, int64_t *first)
{
    const int64_t a = key_of("a.c"), b = key_of("b.c");
    engine_records records;
    *first = now - 21 * 86400;
    for (int i = 0; i < 4980; ++i)
        records.push_back({*first + i * 360, i % 2 == 0 ? a : b, i});
    for (int j = 0; j < 20; ++j)
        records.push_back({now - 20 * 60 + j * 60, j % 2 == 0 ? a : b, 10000 + j});
    return records;
}

TEST_F(DumpShipRefusals, PrometheusRefusesTheHistoryTheRunShipsTheRestMovesOnAndAStartOverCostsAtMostTwice)
{
    if (find_program("prometheus").empty())
        GTEST_SKIP() << "prometheus (Debian package prometheus) is not installed";
    engine_under_test engine;
    ASSERT_TRUE(engine.start_under(work, "prometheus"));
    const int64_t now = time(nullptr);
    const int64_t a = key_of("a.c");
    // Another store puts Prometheus' head at the present, as its own
    // scrapes would: it takes an hour before that, no more.
    write_store("warm", {{now, a, 1}});
    ASSERT_EQ(ship(engine.url, "prometheus", "warm").exit_status, 0);

    int64_t first = 0;
    const engine_records store = history_store(now, &first);
    write_store("history", store);
    const int64_t writes_before = prometheus_writes(engine.port);
    const process_result r = ship(engine.url, "prometheus", "history");
    EXPECT_EQ(r.exit_status, 6) << r.out << r.err;
    EXPECT_NE(r.err.find("Warning: 4980 records of history.tester.1 not shipped, the earliest at " +
                         dump_iso_time_text(first) +
                         ": Prometheus refused them for good as older than its head takes; the cursor moved past "
                         "them\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Notice: Prometheus answered 'out of bounds'. To keep them: let Prometheus take older "
                         "samples (storage.tsdb.out_of_order_time_window"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("promtool tsdb create-blocks-from openmetrics"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Shipped 20 records (20 points) of history.tester.1 to " + engine.url), std::string::npos)
        << r.out;
    const int64_t first_requests = requests_of(r);
    EXPECT_EQ(prometheus_writes(engine.port) - writes_before, first_requests);
    // Three batches of 2,000 records, each refused once and looked into once.
    EXPECT_LE(first_requests, 6);
    EXPECT_EQ(promql_sum(engine.port, "count_over_time(history{user=\"tester\"}[1h])", now), 20);

    // Later records ship on the next run, in one request.
    engine_records later;
    for (int k = 0; k < 5; ++k)
        later.push_back({now - 50 + k * 10, k % 2 == 0 ? a : key_of("b.c"), 20000 + k});
    append("history", later);
    process_result next = ship(engine.url, "prometheus", "history");
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_NE(next.out.find("Shipped 5 records (5 points) of history.tester.1 to " + engine.url + " in 1 requests"),
              std::string::npos)
        << next.out;
    EXPECT_EQ(promql_sum(engine.port, "count_over_time(history{user=\"tester\"}[1h])", now), 25);
    EXPECT_EQ(ship(engine.url, "prometheus", "history").exit_status, 3);

    // The store replaced by --import: the cursor starts over, Prometheus
    // refuses everything again (out of bounds, or out of order for the
    // records it holds), and the run costs at most twice the first one.
    replace_by_import("history", work);
    const int64_t writes_before_over = prometheus_writes(engine.port);
    const process_result over = ship(engine.url, "prometheus", "history");
    EXPECT_EQ(over.exit_status, 6) << over.out << over.err;
    EXPECT_NE(over.err.find("starts over from the first record"), std::string::npos) << over.err;
    EXPECT_NE(over.err.find("Notice: 25 records were sent before and are held by Prometheus already"),
              std::string::npos)
        << over.err;
    EXPECT_NE(over.err.find("Warning: 4980 records of history.tester.1 not shipped"), std::string::npos) << over.err;
    const int64_t over_requests = requests_of(over);
    EXPECT_EQ(prometheus_writes(engine.port) - writes_before_over, over_requests);
    EXPECT_GT(over_requests, 0);
    EXPECT_LE(over_requests, 2 * first_requests);
    // Nothing lost, nothing twice.
    EXPECT_EQ(promql_sum(engine.port, "count_over_time(history{user=\"tester\"}[1h])", now), 25);
    EXPECT_EQ(promql_sum(engine.port, "sum_over_time(history{user=\"tester\"}[1h])", now),
              20 * 10000 + 190 + 5 * 20000 + 10);
    EXPECT_EQ(ship(engine.url, "prometheus", "history").exit_status, 3);
}

// --since starts a cursor without a position there; once the cursor has
// one, it goes on from it and --since plays no part.
TEST_F(DumpShipRefusals, SinceStartsACursorWithoutPositionThere)
{
    if (find_program("prometheus").empty())
        GTEST_SKIP() << "prometheus (Debian package prometheus) is not installed";
    engine_under_test engine;
    ASSERT_TRUE(engine.start_under(work, "prometheus"));
    const int64_t now = time(nullptr);
    write_store("warm", {{now, key_of("a.c"), 1}});
    ASSERT_EQ(ship(engine.url, "prometheus", "warm").exit_status, 0);
    int64_t first = 0;
    write_store("history", history_store(now, &first));
    const int64_t writes_before = prometheus_writes(engine.port);
    const process_result r = ship(engine.url, "prometheus", "history", {"--since=@" + std::to_string(now - 1800)});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("Notice: 4980 records of history.tester.1 before --since not shipped; the cursor moved "
                         "past them\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Shipped 20 records (20 points) of history.tester.1 to " + engine.url + " in 1 requests"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(prometheus_writes(engine.port) - writes_before, 1);
    EXPECT_EQ(promql_sum(engine.port, "count_over_time(history{user=\"tester\"}[1h])", now), 20);

    append("history", {{now - 30, key_of("a.c"), 7}});
    const process_result next =
        ship(engine.url, "prometheus", "history", {"--since=@" + std::to_string(now - 10)});
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_NE(next.err.find("Notice: --since plays no part for history.tester.1"), std::string::npos) << next.err;
    EXPECT_NE(next.out.find("Shipped 1 records (1 points)"), std::string::npos) << next.out;
    EXPECT_EQ(promql_sum(engine.port, "count_over_time(history{user=\"tester\"}[1h])", now), 21);
}

// InfluxDB keeps an hour: it stores the new records of a batch and drops
// the older ones, which the run counts and names, and moves on.
TEST_F(DumpShipRefusals, InfluxDBDropsWhatItsRetentionPolicyDoesNotKeepAndTheRunMovesOn)
{
    if (find_program("influxd").empty())
        GTEST_SKIP() << "influxd (Debian package influxdb) is not installed";
    engine_under_test engine;
    ASSERT_TRUE(engine.start_under(work, "influxdb"));
    ASSERT_NE(body_of(http(engine.port, "POST",
                           "/query?q=" + url_encoded("CREATE DATABASE short WITH DURATION 1h SHARD DURATION 1h")))
                  .find("statement_id"),
              std::string::npos);
    const std::string url = "http://127.0.0.1:" + std::to_string(engine.port) + "/write?db=short";
    const int64_t now = time(nullptr);
    int64_t first = 0;
    write_store("history", history_store(now, &first));
    const process_result r = ship(url, "influxdb", "history");
    EXPECT_EQ(r.exit_status, 6) << r.out << r.err;
    EXPECT_NE(r.err.find("Warning: 4980 records of history.tester.1 not shipped, the earliest at " +
                         dump_iso_time_text(first) +
                         ": InfluxDB refused them for good as older than its retention policy keeps; the cursor "
                         "moved past them\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Notice: InfluxDB answered 'partial write: points beyond retention policy dropped="),
              std::string::npos)
        << r.err;
    // 5,000 lines a batch: one request, nothing sent twice.
    EXPECT_NE(r.out.find("Shipped 20 records (20 points) of history.tester.1 to " + url +
                         "&precision=ms in 1 requests"),
              std::string::npos)
        << r.out;
    const std::string answer = body_of(http(
        engine.port, "GET", "/query?db=short&q=" + url_encoded("SELECT count(value1) FROM history")));
    EXPECT_NE(answer.find("[\"1970-01-01T00:00:00Z\",20]"), std::string::npos) << answer;
    append("history", {{now - 30, key_of("a.c"), 7}});
    const process_result next = ship(url, "influxdb", "history");
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_NE(next.out.find("Shipped 1 records (1 points)"), std::string::npos) << next.out;
}

// VictoriaMetrics takes samples of any age: the same store shipped to it by
// remote write and by the line protocol is held whole, each time.
TEST_F(DumpShipRefusals, VictoriaMetricsHoldsEveryRecordByRemoteWriteAndByTheLineProtocol)
{
    if (find_program("victoria-metrics").empty())
        GTEST_SKIP() << "victoria-metrics (Debian package victoria-metrics) is not installed";
    daemon_process server;
    const std::string dir = work + "/victoria-metrics";
    mkdir(dir.c_str(), 0700);
    const int port = start_victoria_metrics(&server, dir + "/data");
    ASSERT_NE(port, 0) << read_file_bytes(dir + "/victoria-metrics.log");
    const int64_t now = time(nullptr);
    int64_t first = 0;
    engine_records store = history_store(now, &first);
    write_store("history", store);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    for (const char *engine : {"prometheus", "influxdb"}) {
        SCOPED_TRACE(engine);
        const std::string url = base + (engine[0] == 'p' ? "/api/v1/write" : "/write?db=t");
        const process_result r = ship(url, engine, "history");
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("Shipped 5000 records (5000 points) of history.tester.1"), std::string::npos) << r.out;
    }
    ASSERT_NE(http(port, "GET", "/internal/force_flush"), "");
    int64_t sum = 0;
    for (const auto &record : store)
        sum += record[2];
    // Remote write names the series history{file,user,value}; the line
    // protocol history_value1{db,file,user}.
    for (const char *metric : {"history", "history_value1"}) {
        SCOPED_TRACE(metric);
        const std::string selector = std::string(metric) + "{user=\"tester\"}[30d]";
        int64_t count = -1;
        // Its in-memory parts become searchable within seconds.
        for (int attempt = 0; attempt < 300 && count != 5000; ++attempt) {
            if (attempt > 0)
                usleep(100 * 1000);
            count = promql_sum(port, "count_over_time(" + selector + ")", now + 60);
        }
        EXPECT_EQ(count, 5000);
        EXPECT_EQ(promql_sum(port, "sum_over_time(" + selector + ")", now + 60), sum);
    }
}

}  // namespace
