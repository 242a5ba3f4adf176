// vlm_dump --ship as a process against a listener of the test's own that
// answers as an engine should not: nobody listening, no answer, an answer
// cut short, a point refused, every batch too large, busy. Each run ends
// with its status and a line that says what happened, bounded by
// --timeout; the cursor stays before what was not taken, and once the
// listener answers well the next run ships every record, none lost.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <map>
#include <set>

#include "dump/ship/ship_cursor.h"
#include "tests/dump/engine_servers.h"
#include "tests/dump/test_http_server.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

const int64_t t = 1781200000;

const char *const accepted = "HTTP/1.1 204 No Content\r\n\r\n";

// A whole answer of status with body.
std::string answer(const std::string &status, const std::string &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class DumpShipAnswers : public VlmDumpTest {
protected:
    std::string work;
    void SetUp() override
    {
        VlmDumpTest::SetUp();
        work = make_temp_dir("vlm ship answers ");
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(proxy);
    }
    void TearDown() override
    {
        remove_tree(work);
        VlmDumpTest::TearDown();
    }

    static std::string url_of(const char *engine, int port)
    {
        return "http://127.0.0.1:" + std::to_string(port) + (engine[0] == 'p' ? "/api/v1/write" : "/write?db=t");
    }

    process_result ship(const char *engine, const std::string &metric, int port, std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"-metric=" + metric, "--ship=" + url_of(engine, port),
                                         std::string("--to=") + engine, "--batch=2"};
        args.insert(args.end(), more.begin(), more.end());
        return dump(args);
    }

    // The one cursor of metric in the default state directory.
    dump_ship_cursor cursor_of(const std::string &metric, const char *engine)
    {
        dump_ship_cursor cursor;
        const std::string name = cursor_name(metric, engine);
        EXPECT_TRUE(dump_decode_cursor(read_file_bytes(name), &cursor)) << name;
        return cursor;
    }
    std::string cursor_name(const std::string &metric, const char *engine)
    {
        std::string found;
        if (DIR *dir = opendir((root + "/.vlm-ship").c_str())) {
            while (const dirent *entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.rfind(metric + ".", 0) == 0 && name.find(std::string(".") + engine + "-") != std::string::npos)
                    found = root + "/.vlm-ship/" + name;
            }
            closedir(dir);
        }
        return found;
    }
};

TEST_F(DumpShipAnswers, EachBadAnswerEndsTheRunWithItsStatusAndTheNextRunShipsEveryRecord)
{
    struct answer_case {
        const char *what;
        test_http_server::mode mode;
        std::string response;  // empty with ANSWER: nobody listens
        int status;
        std::string says;  // in the error line
        double least_seconds;
        std::string influxdb_says;  // said after it for InfluxDB

    };
    const std::vector<answer_case> cases = {
        {"nobody listens", test_http_server::ANSWER, "", 5,
         "could not be reached at each of 3 tries: no connection", 0, ""},
        // Three tries of one second each, with --timeout=1.
        {"a server that never answers", test_http_server::SILENT, "", 5,
         "could not be reached at each of 3 tries: no answer within the time allowed", 3, ""},
        {"an answer cut short", test_http_server::CUT_SHORT, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab",
         5, "could not be reached at each of 3 tries: the answer was cut short", 0, ""},
        {"busy", test_http_server::ANSWER, answer("503 Service Unavailable", "busy\n"), 5,
         "failed to take 2 points at each of 3 tries (HTTP 503): busy", 0, ""},
        // The first bad point, when InfluxDB's answer quotes it, is named.
        {"a point refused", test_http_server::ANSWER,
         answer("400 Bad Request", "unable to parse 'ship_m,file=a.c value1=x': bad\n"), 4,
         "refused 2 points (HTTP 400): unable to parse 'ship_m,file=a.c value1=x': bad", 0,
         "; the first bad point: ship_m,file=a.c value1=x"},
        // Halved down to one record, which is still too large.
        {"every batch too large", test_http_server::ANSWER,
         answer("413 Payload Too Large", ""), 4,
         "found 1 points too many for one request (HTTP 413)", 0, ""},
    };
    const std::vector<std::array<int64_t, 3>> records = {
        {t, key_of("a.c"), 1}, {t, key_of("a.c"), 2}, {t + 1, key_of("b.c"), 3}, {t + 2, 0, 4}, {t + 3, 0, 5}};
    int n = 0;
    for (const char *engine : {"prometheus", "influxdb"}) {
        for (const answer_case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " (" + engine + ")");
            const std::string metric = "ship_m" + std::to_string(n++);
            write_store(metric, records);
            // A case without a response has nothing listening on its port.
            int port = free_port();
            std::unique_ptr<test_http_server> server;
            if (!c.response.empty() || c.mode != test_http_server::ANSWER) {
                server.reset(new test_http_server(c.mode, c.response));
                port = server->port;
            }
            ASSERT_NE(port, 0);

            const auto began = std::chrono::steady_clock::now();
            const process_result failed = ship(engine, metric, port, {"--timeout=1"});
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            EXPECT_EQ(failed.exit_status, c.status) << failed.err;
            EXPECT_EQ(failed.out, "");
            // InfluxDB's URL as sent carries the precision of the points.
            const bool influxdb = engine[0] == 'i';
            const std::string sent_to = url_of(engine, port) + (influxdb ? "&precision=ms" : "");
            EXPECT_NE(failed.err.find(sent_to + " " + c.says + (influxdb ? c.influxdb_says : "") +
                                      "; 0 records shipped in this run, the rest is left for the next one\n"),
                      std::string::npos)
                << failed.err;
            // Tries of at most a second each, and pauses of at most 0.5 s and 1 s.
            EXPECT_GE(seconds, c.least_seconds);
            EXPECT_LT(seconds, 3 * 1.0 + 1.5 + 3.0);
            const dump_ship_cursor kept = cursor_of(metric, engine);
            EXPECT_EQ(kept.position, 0u);
            // Without a cursor before it, the run cannot know what the
            // engine holds: the whole store stays marked as maybe held.
            EXPECT_EQ(kept.pending, 5 * 16u);

            // The listener answers well now: every record goes, once more
            // for nothing.
            if (!server) {
                server.reset(new test_http_server(test_http_server::ANSWER, accepted, port));
                ASSERT_EQ(server->port, port) << "the port was taken meanwhile";
            }
            server->set_answer(test_http_server::ANSWER, accepted);
            const process_result shipped = ship(engine, metric, port);
            EXPECT_EQ(shipped.exit_status, 0) << shipped.err;
            EXPECT_NE(shipped.out.find("Shipped 5 records (5 points) of " + metric + ".tester.1 to "),
                      std::string::npos)
                << shipped.out;
            EXPECT_EQ(cursor_of(metric, engine).position, 5 * 16u);
            if (engine[0] == 'i') {
                // The points InfluxDB got: each record at its millisecond,
                // and nothing else (the requests of the failed run that
                // reached the listener count as well: the same points).
                std::string lines;
                std::set<std::string> points;
                for (const std::string &request : server->requests()) {
                    const std::string body = body_of(request);
                    lines += body;
                    for (size_t at = 0, end; (end = body.find('\n', at)) != std::string::npos; at = end + 1)
                        points.insert(body.substr(at, end - at + 1));
                }
                // No names catalogue: a file is named by its key.
                for (const char *point : {",file=0x56c85294,user=tester value1=1i 1781200000000\n",
                                          ",file=0x56c85294,user=tester value1=2i 1781200000001\n",
                                          ",file=0x50c85294,user=tester value1=3i 1781200001000\n",
                                          ",file=0x00000000,user=tester value1=5i 1781200003000\n"})
                    EXPECT_NE(lines.find(metric + point), std::string::npos) << point << " in\n" << lines;
                EXPECT_EQ(points.size(), 5u) << lines;
            }
            EXPECT_EQ(ship(engine, metric, port).exit_status, 3);
        }
    }
}

// A cursor copied from another store (both shipped to one URL) is not
// followed: the store's own records all go again.
TEST_F(DumpShipAnswers, ACursorOfAnotherStoreStartsOver)
{
    test_http_server server(test_http_server::ANSWER, accepted);
    ASSERT_NE(server.port, 0);
    write_store("mine", {{t, key_of("a.c"), 1}, {t + 1, key_of("a.c"), 2}});
    write_store("theirs", {{t, key_of("a.c"), 1}, {t + 1, key_of("a.c"), 2}, {t + 2, key_of("a.c"), 3}});
    for (const char *metric : {"mine", "theirs"})
        ASSERT_EQ(ship("influxdb", metric, server.port).exit_status, 0);
    const std::string mine = cursor_name("mine", "influxdb");
    write_file_bytes(mine, read_file_bytes(cursor_name("theirs", "influxdb")));
    const process_result r = ship("influxdb", "mine", server.port);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("Notice: the cursor " + mine + " is not followed: the database is another file now"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Shipped 2 records (2 points) of mine.tester.1"), std::string::npos) << r.out;
    EXPECT_EQ(cursor_of("mine", "influxdb").position, 2 * 16u);
}

// An engine's answer that echoes the request's credentials (a proxy's
// error page, a debugging server) never puts them on the terminal: the
// request carried them, the message shows "[redacted]" in their place.
TEST_F(DumpShipAnswers, CredentialsEchoedByTheEngineAreRedactedFromTheMessage)
{
    const std::string token = "T0ken-of-the-farm-5ecret";
    const std::string password = "hunter2-of-the-farm";
    struct echo_case {
        const char *engine;
        std::map<std::string, std::string> environment;
        std::string sent;    // the credential as the request carried it
        std::string answer;  // the engine's answer, echoing it
        std::string shown;   // what the message shows instead
    };
    // "ann:hunter2-of-the-farm" in base64.
    const std::string basic = "YW5uOmh1bnRlcjItb2YtdGhlLWZhcm0=";
    const std::vector<echo_case> cases = {
        {"prometheus", {{"OBRAN_VLM_PROMETHEUS_TOKEN", token}}, "Authorization: Bearer " + token,
         answer("400 Bad Request", "bad request; you sent:\r\nAuthorization: Bearer " + token +
                                       "\r\nUser-Agent: vlm_dump\r\n"),
         "you sent:  Authorization: [redacted]  User-Agent: vlm_dump"},
        {"influxdb", {{"INFLUX_USERNAME", "ann"}, {"INFLUX_PASSWORD", password}}, "Authorization: Basic " + basic,
         answer("400 Bad Request", "{\"error\":\"no such user; headers: {\\\"Authorization\\\":[\\\"Basic " + basic +
                                       "\\\"]} password " + password + "\"}"),
         "no such user; headers: {\"Authorization\":[\"[redacted]\"]} password [redacted]"},
        {"influxdb", {{"INFLUX_TOKEN", token}}, "Authorization: Token " + token,
         answer("401 Unauthorized", std::string(470, '.') + " token " + token), " token [redacted]"},
    };
    int n = 0;
    for (const echo_case &c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + c.sent);
        test_http_server server(test_http_server::ANSWER, c.answer);
        ASSERT_NE(server.port, 0);
        const std::string metric = "echo" + std::to_string(n++);
        write_store(metric, {{t, key_of("a.c"), 1}});
        for (const auto &e : c.environment)
            env[e.first] = e.second;
        const process_result r = ship(c.engine, metric, server.port);
        for (const auto &e : c.environment)
            env.erase(e.first);
        EXPECT_EQ(r.exit_status, 4) << r.err;
        // Sent, and never shown, not even a part of it.
        const std::vector<std::string> requests = server.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_NE(requests[0].find(c.sent + "\r\n"), std::string::npos) << requests[0];
        for (const std::string &secret : {token, password, basic})
            for (size_t cut = 6; cut <= secret.size(); ++cut) {
                EXPECT_EQ(r.err.find(secret.substr(0, cut)), std::string::npos) << r.err;
                EXPECT_EQ(r.out.find(secret.substr(0, cut)), std::string::npos) << r.out;
            }
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    }
}

// A redirect is named, with its target, and not followed: the target
// (another listener) gets nothing, and the cursor stays.
TEST_F(DumpShipAnswers, ARedirectIsNamedWithItsTargetAndNotFollowed)
{
    test_http_server target(test_http_server::ANSWER, accepted);
    ASSERT_NE(target.port, 0);
    const std::string elsewhere = "http://127.0.0.1:" + std::to_string(target.port) + "/api/v1/write";
    struct redirect_case {
        const char *status;
        std::string headers;
        std::string says;
    };
    const std::vector<redirect_case> cases = {
        {"307 Temporary Redirect", "Location: " + elsewhere + "\r\n",
         "answered with a redirect (HTTP 307) to " + elsewhere + ", which is not followed: give --ship that URL if "
         "the engine is there; 0 records shipped in this run, the rest is left for the next one\n"},
        {"301 Moved Permanently", "location:   " + elsewhere + "?token=abc123secret \r\n",
         "answered with a redirect (HTTP 301) to " + elsewhere + "?token=[redacted], which is not followed"},
        {"302 Found", "", "answered with a redirect (HTTP 302) that names no target; it is not followed"},
    };
    int n = 0;
    for (const char *engine : {"prometheus", "influxdb"}) {
        for (const redirect_case &c : cases) {
            SCOPED_TRACE(std::string(engine) + " " + c.status);
            test_http_server server(test_http_server::ANSWER,
                                    std::string("HTTP/1.1 ") + c.status + "\r\n" + c.headers +
                                        "Content-Length: 0\r\n\r\n");
            ASSERT_NE(server.port, 0);
            const std::string metric = "moved" + std::to_string(n++);
            write_store(metric, {{t, key_of("a.c"), 1}, {t + 1, key_of("a.c"), 2}});
            const process_result r = ship(engine, metric, server.port);
            EXPECT_EQ(r.exit_status, 4) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(server.requests().size(), 1u);
            EXPECT_EQ(cursor_of(metric, engine).position, 0u);
        }
    }
    EXPECT_TRUE(target.requests().empty());
}

// A batch the engine refuses for good costs one more request, whatever its
// size: the newer half alone (Prometheus, which stores nothing of a request
// it refuses), or none (InfluxDB, which stored the rest and says how many
// it dropped). The records passed over are counted, the cursor moves past
// them, and the run goes on with the next batch.
TEST_F(DumpShipAnswers, ABatchRefusedForGoodCostsOneMoreRequestAndTheRunGoesOn)
{
    const std::string out_of_bounds = answer("400 Bad Request", "out of bounds\n");
    const std::string busy = answer("503 Service Unavailable", "busy\n");
    struct script_case {
        const char *what;
        const char *engine;
        std::vector<std::string> answers;  // to the requests in turn
        int status;
        size_t requests;
        std::string says;     // in the error output; empty: nothing there
        std::string shipped;  // the last line of the standard output; empty: none
        uint64_t position;    // of the cursor, in records
    };
    // Eight records, batches of four.
    const std::vector<script_case> cases = {
        {"the newer half taken", "prometheus", {out_of_bounds, accepted, accepted}, 6, 3,
         "Warning: 2 records of script0.tester.1 not shipped, the earliest at 2026-06-11T17:46:40Z: Prometheus "
         "refused them for good as older than its head takes; the cursor moved past them\n"
         "Notice: Prometheus answered 'out of bounds'. To keep them:",
         "Shipped 6 records (6 points) of script0.tester.1 to URL in 3 requests\n", 8},
        {"the newer half refused too", "prometheus", {out_of_bounds, out_of_bounds, accepted}, 6, 3,
         "Warning: 4 records of script1.tester.1 not shipped, the earliest at 2026-06-11T17:46:40Z",
         "Shipped 4 records (4 points) of script1.tester.1 to URL in 3 requests\n", 8},
        {"every batch refused", "prometheus", {out_of_bounds}, 6, 4,
         "Warning: 8 records of script2.tester.1 not shipped",
         "Shipped 0 records (0 points) of script2.tester.1 to URL in 4 requests\n", 8},
        // Records that may be held already (a first run): counted as held.
        {"out of order on a first run", "prometheus",
         {answer("400 Bad Request", "out of order sample\n"), accepted, accepted}, 0, 3,
         "Notice: 2 records were sent before and are held by Prometheus already",
         "Shipped 8 records (8 points) of script3.tester.1 to URL in 3 requests\n", 8},
        // The newer half unanswered: the run stops before the batch.
        {"the newer half unreachable", "prometheus", {out_of_bounds, busy}, 5, 4,
         "failed to take 2 points at each of 3 tries (HTTP 503): busy; 0 records shipped in this run", "", 0},
        {"InfluxDB drops what its retention policy does not keep", "influxdb",
         {answer("400 Bad Request", "{\"error\":\"partial write: points beyond retention policy dropped=3\"}"),
          accepted},
         6, 2,
         "Warning: 3 records of script5.tester.1 not shipped, the earliest at 2026-06-11T17:46:40Z: InfluxDB "
         "refused them for good as older than its retention policy keeps; the cursor moved past them\n"
         "Notice: InfluxDB answered 'partial write: points beyond retention policy dropped=3'. To keep them: ship "
         "to a retention policy that keeps them (ALTER RETENTION POLICY)\n",
         "Shipped 5 records (5 points) of script5.tester.1 to URL&precision=ms in 2 requests\n", 8},
    };
    std::vector<std::array<int64_t, 3>> records;
    for (int r = 0; r < 8; ++r)
        records.push_back({t + 60 * r, key_of(r % 2 == 0 ? "a.c" : "b.c"), r + 1});
    int n = 0;
    for (const script_case &c : cases) {
        SCOPED_TRACE(c.what);
        test_http_server server(test_http_server::ANSWER, accepted);
        ASSERT_NE(server.port, 0);
        server.set_answers(c.answers);
        const std::string metric = "script" + std::to_string(n++);
        write_store(metric, records);
        const process_result r = ship(c.engine, metric, server.port, {"--batch=4", "--timeout=5"});
        EXPECT_EQ(r.exit_status, c.status) << r.out << r.err;
        EXPECT_EQ(server.requests().size(), c.requests);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        std::string shipped = c.shipped;
        const size_t at = shipped.find("URL");
        if (at != std::string::npos)
            shipped.replace(at, 3, url_of(c.engine, server.port));
        EXPECT_EQ(r.out, shipped);
        EXPECT_EQ(cursor_of(metric, c.engine).position, c.position * 16);
    }
}

}  // namespace
