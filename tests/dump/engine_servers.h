// The engines of Debian's packages started by the tests, and HTTP to them:
// each daemon on 127.0.0.1 only, on ports free at run time, with its files
// in a directory of its own, waited for a bounded time, and killed and
// waited for when its holder goes.
#ifndef VLM_TESTS_DUMP_ENGINE_SERVERS_H
#define VLM_TESTS_DUMP_ENGINE_SERVERS_H

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The path of program in PATH (and the system directories), or empty.
std::string find_program(const std::string &program);

// A TCP port of 127.0.0.1 that was free a moment ago.
int free_port();

// text with every byte but [A-Za-z0-9-_.~] as %XX.
std::string url_encoded(const std::string &text);

// One HTTP/1.0 request to 127.0.0.1:port; the whole response (status line,
// headers, body), or empty when the connection fails. Each read waits 30 s
// at most.
std::string http(int port, const std::string &method, const std::string &target, const std::string &body = "");

// The body of an HTTP response.
std::string body_of(const std::string &response);

// A daemon started in the background, killed and waited for on every way
// out of the test.
struct daemon_process {
    pid_t pid = -1;
    ~daemon_process();
};

// A daemon's command line for the ports chosen for it (writing whatever
// file it reads them from); empty when it cannot be made.
using daemon_command = std::function<std::vector<std::string>(const std::vector<int> &ports)>;

// Starts the daemon that command gives (its program's path first) on
// port_count ports of 127.0.0.1 free at run time, its output in log_name,
// and waits up to 30 s for answers(its first port). A daemon that ends
// first (a port taken meanwhile by another test, mostly) is started again
// on other ports, five times at most. Its first port once it answers, or 0.
int start_daemon(daemon_process *daemon, int port_count, const daemon_command &command,
                 const std::string &log_name, const std::function<bool(int)> &answers);

// Starts an influxd of its own: every listener on 127.0.0.1, on ports free
// at run time, its files under dir; http_settings are more lines of its
// [http] section ("  max-body-size = 300\n"). Its HTTP port once it
// answers, or 0 (its log is in dir/influxd.log).
int start_influxd(daemon_process *daemon, const std::string &dir, const std::string &http_settings = "");

// Starts a Prometheus server of its own on the blocks in dir (its storage),
// listening on a free port of 127.0.0.1 and scraping nothing, with the
// options more_options too. Its port once it is ready, or 0 (its log is in
// dir/../prometheus.log).
int start_prometheus(daemon_process *daemon, const std::string &dir,
                     const std::vector<std::string> &more_options = {});

// Starts a VictoriaMetrics server of its own (Debian's victoria-metrics)
// with its storage in dir, on a free port of 127.0.0.1, keeping samples of
// any age (a retention of 100 years) and answering queries up to now. It
// takes Prometheus' remote write at /api/v1/write and InfluxDB's line
// protocol at /write, and answers PromQL at /api/v1/query. Its port once
// it answers, or 0 (its log is in dir/../victoria-metrics.log).
int start_victoria_metrics(daemon_process *daemon, const std::string &dir);

// An engine of Debian's packages started for one test.
struct engine_under_test {
    std::string name;  // as --to names it
    daemon_process server;
    int port = 0;
    std::string url;

    // Starts it under dir; false (with the log in *log) when it did not come up.
    bool start(const std::string &engine, const std::string &dir, std::string *log);
    // Starts engine which with its files in work/<which>, made here; a
    // failure carries the engine's log.
    ::testing::AssertionResult start_under(const std::string &work, const char *which);

    // What the engine holds of metric and user, per file: count and sum
    // (records up to two hours after engine_test_second, and a day before).
    std::map<std::string, std::pair<int64_t, int64_t>> held(const std::string &metric, const std::string &user);
};

// The number after each "file" in a JSON answer: from PromQL
// ({"metric":{"file":"F",...},"value":[T,"N"]}) or InfluxQL
// ({"tags":{"file":"F"},...,"values":[["1970-01-01T00:00:00Z",N,M]]}, the
// column-th number).
std::map<std::string, int64_t> numbers_by_file(const std::string &json, bool influxql, int column = 0);

// Records of a one-value store, each (time, key, value).
using engine_records = std::vector<std::array<int64_t, 3>>;

// Per file key ("0x56505294"): the records' count and the sum of their
// values, as a query of an engine gives them back.
std::map<std::string, std::pair<int64_t, int64_t>> count_and_sum(const engine_records &records);

// The second the engine tests' stores start at.
constexpr int64_t engine_test_second = 1781200000;

// The stores every engine must take whole: several records of a file (and
// of the no-file key 0) in one second, and records going back in time.
struct engine_test_store {
    const char *metric;
    engine_records records;
};
std::vector<engine_test_store> engine_test_stores();

#endif
