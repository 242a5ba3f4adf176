// The senders against the engines of Debian's packages (a prometheus with
// its remote write receiver, an influxd), each started here on 127.0.0.1
// with its own directory, and against sockets of the test's own that answer
// as an engine never should: no listener, no answer, an answer cut short,
// 413, 503. Every request is bounded in time by the policy it is sent with.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <chrono>

#include "dump/export/export_stamps.h"
#include "dump/ship/engine_batch.h"
#include "dump/ship/engine_send.h"
#include "printer/message_qt.h"
#include "store/record_reader.h"
#include "store/store_format.h"
#include "tests/dump/engine_servers.h"
#include "tests/dump/test_http_server.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

// Whole seconds; batches send t*1000 plus the record's millisecond.
const int64_t t = 1781200000;

// Short waits, so that the failures come quickly.
dump_send_policy quick_policy(int tries = 3)
{
    // Three tries by default, and a first pause of 20 ms before the second try. The timing check
    // below allows 20 ms and then 40 ms of pauses.
    dump_send_policy policy;
    policy.tries = tries;
    policy.first_pause_ms = 20;
    // Connection and request timeouts bound each try, so a server that never answers costs about
    // one second per try.
    policy.connect_timeout_ms = 2000;
    policy.request_timeout_ms = 1000;
    return policy;
}

// Verdict as the user would read it; failing expectations print it.
std::string text_of(const dump_send_verdict &verdict)
{
    return vlm_message_text(dump_send_verdict_message(verdict)).toStdString();
}

// A batch of one record of a store m of one value, for the test servers.
dump_engine_batch small_batch(dump_engine engine)
{
    // One unlabelled value under user tester. The return values are not checked because this input
    // is fixed.
    dump_engine_store store;
    dump_engine_name_store("m", "tester", nullptr, 1, &store);
    dump_engine_records records;
    records.count = 1;
    // The file field takes what dump_engine_add_file returns for key and name "abc".
    records.records.push_back({dump_engine_add_file(&store, 0x56505294, "abc"), t, 0});
    records.values.push_back(5);
    dump_engine_batch batch;
    // Limits of 100 points and 100000 bytes, far above one record, so the batch holds that one
    // record.
    dump_engine_make_batch(engine, store, records, 0, {100, 100000}, &batch);
    return batch;
}

class EngineSend : public VlmDumpTest {
protected:
    std::string work;
    void SetUp() override
    {
        VlmDumpTest::SetUp();
        // A fresh directory per test, removed in TearDown.
        work = make_temp_dir("vlm engine send ");
        // libcurl reads these proxy variables; clearing them makes requests go straight to
        // 127.0.0.1.
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(proxy);
        // Credentials are cleared so that only the header cases that set them send an
        // Authorization header.
        for (const char *credential : {"INFLUX_USERNAME", "INFLUX_PASSWORD", "INFLUX_TOKEN",
                                       "OBRAN_VLM_PROMETHEUS_USERNAME", "OBRAN_VLM_PROMETHEUS_PASSWORD",
                                       "OBRAN_VLM_PROMETHEUS_TOKEN"})
            unsetenv(credential);
    }
    void TearDown() override
    {
        remove_tree(work);
        VlmDumpTest::TearDown();
    }

    // The records of store metric (one value, files by key) as an engine
    // gets them: stamped per file, in time order.
    void read_store(const std::string &metric, dump_engine_store *store, dump_engine_records *out)
    {
        // The store is named with one value and no labels, so its field and value labels match the
        // queries below.
        ASSERT_EQ(dump_engine_name_store(metric, "tester", nullptr, 1, store), 0);
        struct reading {
            dump_engine_store *store;
            std::vector<dump_stamp_record> stamps;
            std::vector<int32_t> values;
        } r{store, {}, {}};
        // vlm_for_each_record calls the callback with r as its context, once for each record of
        // the store's file. The file's key is registered with no name, so engines see the key, and
        // value 0 is kept.
        ASSERT_EQ(vlm_for_each_record(
                      store_file(metric, 1, ".vlm").c_str(), 1, vlm_record_selection(),
                      [](void *context, const int32_t *record) {
                          reading *r = static_cast<reading *>(context);
                          r->stamps.push_back({vlm_record_time(record),
                                               dump_engine_add_file(r->store, vlm_record_key(record), nullptr)});
                          r->values.push_back(vlm_record_value(record, 0));
                      },
                      &r),
                  0);
        // dump_stamp_records gives each record a millisecond and a time order. When forward is
        // set, 0 to n-1 are appended, so the records go out in file order.
        dump_export_stamps stamps;
        dump_stamp_records(r.stamps, &stamps);
        std::vector<size_t> order = stamps.time_order;
        if (stamps.forward)
            for (size_t i = 0; i < r.stamps.size(); ++i)
                order.push_back(i);
        // One value per record, matching the store named above.
        out->count = 1;
        for (const size_t i : order) {
            // Records go out in time order: the stamp's series as the file, and its second with
            // the computed millisecond.
            out->records.push_back({r.stamps[i].series, r.stamps[i].second, stamps.millisecond[i]});
            out->values.push_back(r.values[i]);
        }
    }
};

TEST_F(EngineSend, PrometheusTakesEveryBatchOnceAndPromQLCountsAndSumsEachFileAsTheStore)
{
    // Skips, not fails, where prometheus is not installed.
    if (find_program("prometheus").empty())
        GTEST_SKIP() << "prometheus (Debian package prometheus) is not installed";
    const std::string data = work + "/prometheus";
    mkdir(data.c_str(), 0700);
    daemon_process server;
    // Port 0 means the server did not come up; the log is printed instead.
    const int port = start_prometheus(&server, data, {"--web.enable-remote-write-receiver"});
    ASSERT_NE(port, 0) << read_file_bytes(work + "/prometheus.log");
    std::string url;
    // Built through dump_engine_url so that the URL is checked and completed as a user's would be.
    ASSERT_EQ(dump_engine_url(DUMP_ENGINE_PROMETHEUS, "http://127.0.0.1:" + std::to_string(port) + "/api/v1/write",
                              &url),
              0);
    // Each test store is written, read back as an engine would get it, and sent in batches of at
    // most 4 samples.
    for (const engine_test_store &s : engine_test_stores()) {
        SCOPED_TRACE(s.metric);
        write_store(s.metric, s.records);
        dump_engine_store store;
        dump_engine_records records;
        read_store(s.metric, &store, &records);
        // Batches of 4 samples, each sent twice: the second send of a batch
        // whose series have one sample each is taken again unchanged; of
        // one with an earlier sample, refused as out of order.
        int batches = 0;
        // batches counts each loop pass; first moves past the records each batch took.
        for (size_t first = 0; first < records.records.size(); ++batches) {
            dump_engine_batch batch;
            ASSERT_EQ(dump_engine_make_batch(DUMP_ENGINE_PROMETHEUS, store, records, first, {4, 100000}, &batch), 0);
            dump_send_verdict verdict;
            EXPECT_EQ(dump_send_batch(DUMP_ENGINE_PROMETHEUS, url, batch, quick_policy(), &verdict), 0)
                << text_of(verdict);
            EXPECT_EQ(verdict.outcome, DUMP_SEND_ACCEPTED);
            // One try: the first send was accepted at once.
            EXPECT_EQ(verdict.tries, 1);
            // one_each is true when no file has two records in the batch. Only then does the
            // second send of the same samples leave nothing out of order.
            std::map<uint32_t, int> per_file;
            for (size_t r = first; r < first + batch.count; ++r)
                ++per_file[records.records[r].file];
            bool one_each = true;
            for (const auto &f : per_file)
                one_each = one_each && f.second == 1;
            // Its return value is not checked; the outcome below carries the result.
            dump_send_batch(DUMP_ENGINE_PROMETHEUS, url, batch, quick_policy(), &verdict);
            if (one_each) {
                EXPECT_EQ(verdict.outcome, DUMP_SEND_ACCEPTED) << text_of(verdict);
            } else {
                EXPECT_EQ(verdict.outcome, DUMP_SEND_REFUSED) << text_of(verdict);
                EXPECT_EQ(verdict.status, 400);
                EXPECT_EQ(verdict.engine_message, "out of order sample") << text_of(verdict);
            }
            first += batch.count;
        }
        // At least 3 batches of at most 4 samples means more than 8 records, so the batching is
        // exercised.
        EXPECT_GE(batches, 3);
    }
    // count_over_time and sum_over_time over one day, at t+3600, per file. Matching count_and_sum
    // of the written records shows each sample stored once despite the second sends.
    for (const engine_test_store &s : engine_test_stores()) {
        SCOPED_TRACE(s.metric);
        std::map<std::string, std::pair<int64_t, int64_t>> answered;
        for (const char *function : {"count_over_time", "sum_over_time"}) {
            const std::string query = std::string(function) + "(" + s.metric + "{user=\"tester\"}[1d])";
            const std::string answer = body_of(http(
                port, "GET", "/api/v1/query?time=" + std::to_string(t + 3600) + "&query=" + url_encoded(query)));
            ASSERT_NE(answer.find("\"status\":\"success\""), std::string::npos) << answer;
            // The function's first letter, 'c' or 's', picks the count or the sum slot.
            for (const auto &f : numbers_by_file(answer, false))
                (function[0] == 'c' ? answered[f.first].first : answered[f.first].second) = f.second;
        }
        EXPECT_EQ(answered, count_and_sum(s.records));
    }

    // A record older than the last of its file: refused whole, with
    // Prometheus's message, and nothing of it stored.
    write_store("late", {{t + 100, key_of("abc"), 1}});
    // The first send stores value 1 at t+100. The record is then moved to t+50 with value 1000 and
    // sent again.
    dump_engine_store store;
    dump_engine_records records;
    read_store("late", &store, &records);
    dump_engine_batch batch;
    ASSERT_EQ(dump_engine_make_batch(DUMP_ENGINE_PROMETHEUS, store, records, 0, {100, 100000}, &batch), 0);
    dump_send_verdict verdict;
    ASSERT_EQ(dump_send_batch(DUMP_ENGINE_PROMETHEUS, url, batch, quick_policy(), &verdict), 0);
    // The records are edited in place and the batch is made again; the store and its file stay as
    // they were.
    records.records[0].second = t + 50;
    records.values[0] = 1000;
    ASSERT_EQ(dump_engine_make_batch(DUMP_ENGINE_PROMETHEUS, store, records, 0, {100, 100000}, &batch), 0);
    // Returns 1 on a refusal; one try, since a refusal is not tried again.
    EXPECT_EQ(dump_send_batch(DUMP_ENGINE_PROMETHEUS, url, batch, quick_policy(), &verdict), 1);
    EXPECT_EQ(verdict.outcome, DUMP_SEND_REFUSED);
    EXPECT_EQ(verdict.tries, 1);
    EXPECT_EQ(text_of(verdict), url + " refused 1 points (HTTP 400): out of order sample");
    const std::string sum = body_of(http(port, "GET", "/api/v1/query?time=" + std::to_string(t + 3600) + "&query=" +
                                                         url_encoded("sum_over_time(late[1d])")));
    // The sum stays "1": nothing of the refused sample was stored.
    EXPECT_NE(sum.find("\"value\":[" + std::to_string(t + 3600) + ",\"1\"]"), std::string::npos) << sum;
}

TEST_F(EngineSend, InfluxdTakesEveryBatchOnceAndInfluxQLCountsAndSumsEachFileAsTheStore)
{
    if (find_program("influxd").empty())
        GTEST_SKIP() << "influxd (Debian package influxdb) is not installed";
    daemon_process daemon;
    const int port = start_influxd(&daemon, work + "/influx");
    ASSERT_NE(port, 0) << read_file_bytes(work + "/influx/influxd.log");
    // Database t is created through the query endpoint; "statement_id" in the answer shows that it
    // ran.
    ASSERT_NE(body_of(http(port, "POST", "/query?q=" + url_encoded("CREATE DATABASE t"))).find("statement_id"),
              std::string::npos);
    std::string url;
    ASSERT_EQ(dump_engine_url(DUMP_ENGINE_INFLUXDB, "http://127.0.0.1:" + std::to_string(port) + "/write?db=t", &url),
              0);
    for (const engine_test_store &s : engine_test_stores()) {
        SCOPED_TRACE(s.metric);
        write_store(s.metric, s.records);
        dump_engine_store store;
        dump_engine_records records;
        read_store(s.metric, &store, &records);
        int batches = 0;
        for (size_t first = 0; first < records.records.size(); ++batches) {
            dump_engine_batch batch;
            ASSERT_EQ(dump_engine_make_batch(DUMP_ENGINE_INFLUXDB, store, records, first, {4, 100000}, &batch), 0);
            // Both sends succeed: a point sent again with the same tags and time replaces the
            // stored one, so the counts below still match.
            for (int send = 0; send < 2; ++send) {  // the same points again change nothing
                dump_send_verdict verdict;
                EXPECT_EQ(dump_send_batch(DUMP_ENGINE_INFLUXDB, url, batch, quick_policy(), &verdict), 0)
                    << text_of(verdict);
                // 204 is Influx's answer to a write it took.
                EXPECT_EQ(verdict.status, 204);
            }
            first += batch.count;
        }
        // Exactly 3 batches of at most 4 records means each test store has 9 to 12 records.
        EXPECT_EQ(batches, 3);
        const std::string query = std::string("SELECT count(\"value1\"), sum(\"value1\") FROM \"") + s.metric +
                                  "\" WHERE \"user\" = 'tester' GROUP BY \"file\"";
        const std::string answer = body_of(http(port, "GET", "/query?db=t&q=" + url_encoded(query)));
        std::map<std::string, std::pair<int64_t, int64_t>> answered;
        // Column 0 of each file's row is the count and column 1 is the sum.
        for (const auto &f : numbers_by_file(answer, true, 0))
            answered[f.first].first = f.second;
        for (const auto &f : numbers_by_file(answer, true, 1))
            answered[f.first].second = f.second;
        EXPECT_EQ(answered, count_and_sum(s.records)) << answer;
    }

    // A line InfluxDB cannot parse: the verdict names it; the good line is
    // stored all the same.
    dump_engine_batch batch;
    // Hand-made, bypassing make_batch; count and points only feed the verdict's text.
    batch.count = 2;
    batch.points = 2;
    batch.body = "bad,file=a,user=tester value1=7i 1781200000000\nbad line here\n";
    dump_send_verdict verdict;
    EXPECT_EQ(dump_send_batch(DUMP_ENGINE_INFLUXDB, url, batch, quick_policy(), &verdict), 1);
    EXPECT_EQ(verdict.outcome, DUMP_SEND_REFUSED);
    EXPECT_EQ(verdict.status, 400);
    EXPECT_EQ(verdict.tries, 1);
    // The bad point is the quoted line from Influx's "unable to parse" message.
    EXPECT_EQ(verdict.bad_point, "bad line here");
    EXPECT_EQ(text_of(verdict), url + " refused 2 points (HTTP 400): " + verdict.engine_message +
                                    "; the first bad point: bad line here");
    EXPECT_NE(verdict.engine_message.find("unable to parse 'bad line here'"), std::string::npos)
        << verdict.engine_message;
    const std::string answer = body_of(http(port, "GET", "/query?db=t&q=" + url_encoded("SELECT sum(value1) FROM bad")));
    // The row ends in sum 7: the good first line was stored though the request was refused.
    EXPECT_NE(answer.find(",7]]"), std::string::npos) << answer;

    // A database that does not exist.
    std::string nowhere;
    // dump_engine_url only checks the URL's form, so a missing database passes here and shows up
    // as a 404 from the engine.
    ASSERT_EQ(dump_engine_url(DUMP_ENGINE_INFLUXDB, "http://127.0.0.1:" + std::to_string(port) + "/write?db=nope",
                              &nowhere),
              0);
    EXPECT_EQ(dump_send_batch(DUMP_ENGINE_INFLUXDB, nowhere, small_batch(DUMP_ENGINE_INFLUXDB), quick_policy(),
                              &verdict),
              1);
    EXPECT_EQ(text_of(verdict), nowhere + " refused 1 points (HTTP 404): database not found: \"nope\"");
}

TEST_F(EngineSend, InfluxdsBodyLimitGivesTooLargeAndHalfTheBatchIsTaken)
{
    if (find_program("influxd").empty())
        GTEST_SKIP() << "influxd (Debian package influxdb) is not installed";
    daemon_process daemon;
    // The body limit of 400 bytes is set in the configuration influxd is started with.
    const int port = start_influxd(&daemon, work + "/influx", "  max-body-size = 400\n");
    ASSERT_NE(port, 0) << read_file_bytes(work + "/influx/influxd.log");
    ASSERT_NE(body_of(http(port, "POST", "/query?q=" + url_encoded("CREATE DATABASE t"))).find("statement_id"),
              std::string::npos);
    std::string url;
    ASSERT_EQ(dump_engine_url(DUMP_ENGINE_INFLUXDB, "http://127.0.0.1:" + std::to_string(port) + "/write?db=t", &url),
              0);
    // 16 records of file abc at seconds t to t+15 with values 0 to 15, whose sum is 120.
    std::vector<std::array<int64_t, 3>> rows;
    for (int64_t i = 0; i < 16; ++i)
        rows.push_back({t + i, key_of("abc"), i});
    write_store("m", rows);
    dump_engine_store store;
    dump_engine_records records;
    read_store("m", &store, &records);
    // The caller's part: on too large, half the points from the same record.
    size_t points = 16, sent = 0;
    // Every batch's point count is recorded with its outcome, so the sequence of halvings can be
    // compared.
    std::vector<std::pair<size_t, dump_send_outcome>> seen;
    for (size_t first = 0; first < records.records.size();) {
        dump_engine_batch batch;
        ASSERT_EQ(dump_engine_make_batch(DUMP_ENGINE_INFLUXDB, store, records, first, {points, 1000000}, &batch), 0);
        dump_send_verdict verdict;
        dump_send_batch(DUMP_ENGINE_INFLUXDB, url, batch, quick_policy(), &verdict);
        seen.push_back({batch.points, verdict.outcome});
        EXPECT_EQ(verdict.tries, 1);
        // On too large, the same records are tried again with half the points, without moving
        // first.
        if (verdict.outcome == DUMP_SEND_TOO_LARGE) {
            EXPECT_EQ(text_of(verdict), url + " found " + std::to_string(batch.points) +
                                            " points too many for one request (HTTP 413)");
            // One point too large could not be halved further; the ASSERT stops the loop there.
            ASSERT_GT(batch.points, 1u);
            points = batch.points / 2;
            continue;
        }
        ASSERT_EQ(verdict.outcome, DUMP_SEND_ACCEPTED) << text_of(verdict);
        sent += batch.count;
        first += batch.count;
    }
    // 16 lines of 51 bytes, 8 and 4 are beyond 400 bytes; 4 fit.
    const std::vector<std::pair<size_t, dump_send_outcome>> expected = {
        {16, DUMP_SEND_TOO_LARGE}, {8, DUMP_SEND_TOO_LARGE}, {4, DUMP_SEND_ACCEPTED}, {4, DUMP_SEND_ACCEPTED},
        {4, DUMP_SEND_ACCEPTED},   {4, DUMP_SEND_ACCEPTED}};
    // 16 lines of 51 bytes make 816 bytes and 8 make 408, both over 400; 4 make 204 and are taken,
    // four times.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(sent, 16u);
    const std::string answer = body_of(http(port, "GET", "/query?db=t&q=" + url_encoded("SELECT count(value1), sum(value1) FROM m")));
    // Count 16 and sum 120: every record stored exactly once.
    EXPECT_NE(answer.find(",16,120]]"), std::string::npos) << answer;
}

// Engines that cannot be reached or answer wrong: each gives its verdict
// after the tries of the policy, in a bounded time.
TEST_F(EngineSend, EnginesThatCannotBeReachedOrAnswerWrongGetTheirVerdict)
{
    struct bad_case {
        const char *what;
        test_http_server::mode mode;  // ANSWER with an empty response: nobody listens
        std::string response;
        int tries;
        dump_send_outcome outcome;
        dump_send_failure failure;
        long status;
        std::string message;  // after the URL
    };
    // Each case sets its status, tries and wording. Busy answers (429, 503) and cut-short answers
    // are tried again; 413, 400 and 301 stop after one try. The 400 body's "%1 %2" comes through
    // as written.
    const std::vector<bad_case> cases = {
        {"nobody listens", test_http_server::ANSWER, "", 3, DUMP_SEND_UNREACHABLE, DUMP_FAILED_CONNECT, 0,
         " could not be reached at each of 3 tries: no connection"},
        {"nobody answers", test_http_server::SILENT, "", 2, DUMP_SEND_UNREACHABLE, DUMP_FAILED_TIMEOUT, 0,
         " could not be reached at each of 2 tries: no answer within the time allowed"},
        {"an answer cut short", test_http_server::CUT_SHORT, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab", 3,
         DUMP_SEND_UNREACHABLE, DUMP_FAILED_CUT_SHORT, 200,
         " could not be reached at each of 3 tries: the answer was cut short"},
        {"an answer of nothing", test_http_server::CUT_SHORT, "", 3, DUMP_SEND_UNREACHABLE, DUMP_FAILED_CUT_SHORT, 0,
         " could not be reached at each of 3 tries: the answer was cut short"},
        {"busy", test_http_server::ANSWER, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 5\r\n\r\nbusy\n", 3,
         DUMP_SEND_UNREACHABLE, DUMP_FAILED_BUSY, 503, " failed to take 1 points at each of 3 tries (HTTP 503): busy"},
        {"too many requests", test_http_server::ANSWER, "HTTP/1.1 429 Too Many\r\nContent-Length: 0\r\n\r\n", 3,
         DUMP_SEND_UNREACHABLE, DUMP_FAILED_BUSY, 429, " failed to take 1 points at each of 3 tries (HTTP 429): "},
        {"too large", test_http_server::ANSWER, "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n\r\n", 1,
         DUMP_SEND_TOO_LARGE, DUMP_FAILED_NOTHING, 413, " found 1 points too many for one request (HTTP 413)"},
        {"refused", test_http_server::ANSWER,
         "HTTP/1.1 400 Bad Request\r\nContent-Length: 39\r\n\r\nduplicate sample for timestamp %1 %2\r\n\r\n", 1,
         DUMP_SEND_REFUSED, DUMP_FAILED_NOTHING, 400,
         " refused 1 points (HTTP 400): duplicate sample for timestamp %1 %2"},
        {"a redirection", test_http_server::ANSWER, "HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", 1,
         DUMP_SEND_REFUSED, DUMP_FAILED_NOTHING, 301,
         " answered with a redirect (HTTP 301) to /x, which is not followed: give --ship that URL if the engine is "
         "there"},
    };
    // The same cases for both engines: the verdicts do not depend on the protocol.
    for (const dump_engine engine : {DUMP_ENGINE_PROMETHEUS, DUMP_ENGINE_INFLUXDB}) {
        for (const bad_case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (engine == DUMP_ENGINE_PROMETHEUS ? " (prometheus)" : " (influxdb)"));
            std::unique_ptr<test_http_server> server;
            // With no server, free_port gives a port nobody listens on: the "nobody listens" case.
            int port = free_port();
            // A server is started for every other case: an empty response is only used with a mode
            // other than ANSWER.
            if (!c.response.empty() || c.mode != test_http_server::ANSWER) {
                server.reset(new test_http_server(c.mode, c.response));
                port = server->port;
            }
            ASSERT_NE(port, 0);
            std::string url;
            // dump_engine_url adds precision=ms for Influx; the expected text is built on the URL
            // it returns.
            ASSERT_EQ(dump_engine_url(engine, "http://127.0.0.1:" + std::to_string(port) + "/w?db=t", &url), 0);
            dump_send_verdict verdict;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(dump_send_batch(engine, url, small_batch(engine), quick_policy(c.tries), &verdict), 1);
            // The limit is one second of request time per try, 0.06 s of pauses and 2 s of margin:
            // 3 tries must end within 5.06 s.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(verdict.outcome, c.outcome);
            EXPECT_EQ(verdict.failure, c.failure);
            EXPECT_EQ(verdict.status, c.status);
            EXPECT_EQ(verdict.tries, c.tries);
            EXPECT_EQ(text_of(verdict), url + c.message);
            // The silent server's request count is not checked, since its requests are not counted
            // the same way as answered ones.
            if (server && c.mode != test_http_server::SILENT) {
                EXPECT_EQ(server->requests().size(), static_cast<size_t>(c.tries));
            }
            // Each try within the request's time limit; the pauses 20 ms and 40 ms at most.
            EXPECT_LT(seconds, c.tries * 1.0 + 0.06 + 2.0);
        }
    }
}

// The request as it reaches the engine: method, target, the protocol's
// headers, the body as made, and the credentials of the environment only.
TEST_F(EngineSend, RequestsCarryTheProtocolsHeadersAndTheEnvironmentsCredentials)
{
    struct header_case {
        dump_engine engine;
        std::vector<std::pair<const char *, const char *>> environment;
        std::vector<std::string> headers;  // after the request line and Host
    };
    // Each engine's protocol headers, without Authorization; with() puts one in front when the
    // environment carries credentials.
    const std::vector<std::string> prometheus = {"Accept: */*", "Content-Type: application/x-protobuf",
                                                 "Content-Encoding: snappy", "X-Prometheus-Remote-Write-Version: 0.1.0",
                                                 "User-Agent: vlm_dump"};
    const std::vector<std::string> influxdb = {"Accept: */*", "Content-Type: text/plain; charset=utf-8",
                                               "User-Agent: vlm_dump"};
    auto with = [](std::vector<std::string> headers, const char *authorization) {
        headers.insert(headers.begin(), authorization);
        return headers;
    };
    // Influx takes INFLUX_USERNAME with INFLUX_PASSWORD as Basic, or INFLUX_TOKEN as "Token".
    // Prometheus takes its own variables as Bearer or Basic. Each engine ignores the other's
    // variables.
    const std::vector<header_case> cases = {
        {DUMP_ENGINE_PROMETHEUS, {}, prometheus},
        {DUMP_ENGINE_INFLUXDB, {}, influxdb},
        {DUMP_ENGINE_INFLUXDB, {{"INFLUX_USERNAME", "me"}, {"INFLUX_PASSWORD", "s3cret"}},
         with(influxdb, "Authorization: Basic bWU6czNjcmV0")},
        {DUMP_ENGINE_INFLUXDB, {{"INFLUX_TOKEN", "me:s3cret"}}, with(influxdb, "Authorization: Token me:s3cret")},
        {DUMP_ENGINE_INFLUXDB, {{"OBRAN_VLM_PROMETHEUS_TOKEN", "t0k"}}, influxdb},
        {DUMP_ENGINE_PROMETHEUS, {{"OBRAN_VLM_PROMETHEUS_TOKEN", "t0k"}}, with(prometheus, "Authorization: Bearer t0k")},
        {DUMP_ENGINE_PROMETHEUS, {{"OBRAN_VLM_PROMETHEUS_USERNAME", "me"}, {"OBRAN_VLM_PROMETHEUS_PASSWORD", "s3cret"}},
         with(prometheus, "Authorization: Basic bWU6czNjcmV0")},
        {DUMP_ENGINE_PROMETHEUS, {{"INFLUX_USERNAME", "me"}, {"INFLUX_PASSWORD", "s3cret"}}, prometheus},
    };
    for (const header_case &c : cases) {
        SCOPED_TRACE(c.headers.front() + " " + std::to_string(c.environment.size()));
        // The variables are set only around the send and unset after it, so the next case starts
        // without them.
        for (const auto &e : c.environment)
            setenv(e.first, e.second, 1);
        // An answer of 204 with no body, so every send is accepted on its first try.
        test_http_server server(test_http_server::ANSWER, "HTTP/1.1 204 No Content\r\n\r\n");
        std::string url;
        ASSERT_EQ(dump_engine_url(c.engine, "http://127.0.0.1:" + std::to_string(server.port) + "/w?db=t", &url), 0);
        const dump_engine_batch batch = small_batch(c.engine);
        dump_send_verdict verdict;
        EXPECT_EQ(dump_send_batch(c.engine, url, batch, quick_policy(), &verdict), 0) << text_of(verdict);
        for (const auto &e : c.environment)
            unsetenv(e.first);
        // One request: accepted at once, never tried again.
        ASSERT_EQ(server.requests().size(), 1u);
        const std::string request = server.requests()[0];
        // The head ends at the first blank line; everything after it must be the batch body, byte
        // for byte.
        const size_t head = request.find("\r\n\r\n");
        ASSERT_NE(head, std::string::npos);
        EXPECT_EQ(request.substr(head + 4), batch.body);
        std::vector<std::string> lines;
        // Header lines are split at each CRLF up to the head's end.
        for (size_t at = 0; at < head;) {
            const size_t end = request.find("\r\n", at);
            lines.push_back(request.substr(at, end - at));
            at = end + 2;
        }
        // The request line's target shows the precision=ms that dump_engine_url added for Influx;
        // Prometheus keeps the target as given.
        std::vector<std::string> expected = {
            std::string("POST ") + (c.engine == DUMP_ENGINE_INFLUXDB ? "/w?db=t&precision=ms" : "/w?db=t") +
                " HTTP/1.1",
            "Host: 127.0.0.1:" + std::to_string(server.port)};
        expected.insert(expected.end(), c.headers.begin(), c.headers.end());
        // Content-Length equals the body's size.
        expected.push_back("Content-Length: " + std::to_string(batch.body.size()));
        // libcurl's order of the headers is its own.
        std::sort(lines.begin() + 1, lines.end());
        std::sort(expected.begin() + 1, expected.end());
        EXPECT_EQ(lines, expected);
    }
}

}  // namespace
