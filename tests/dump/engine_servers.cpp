/*
 * Starts real time-series servers (influxd, Prometheus, victoria-metrics) as child processes on
 * loopback ports found free at run time, and talks to them with minimal blocking HTTP/1.0
 * requests. start_daemon is the shared core: each start_* function supplies a command built from
 * the chosen ports and a readiness probe, and start_daemon forks, execs with output sent to a log,
 * and polls until the server answers, the child ends, or about 30 s pass. engine_under_test wraps
 * one such server as a write target (url) and reads per-file count and sum back through held,
 * which parses JSON replies with numbers_by_file. count_and_sum gives the same map shape from test
 * records, and engine_test_stores supplies those record sets. daemon_process's destructor kills
 * and reaps its child, so a server does not outlive its owner.
 */
#include "tests/dump/engine_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "store/vlm_store.h"
#include "tests/support/process.h"

// The path of program in PATH (and the system directories), or empty.
std::string find_program(const std::string &program)
{
    // An unset PATH yields an empty string, so only the appended system directories are searched;
    // they are appended so a program in /usr/sbin is found even when PATH omits it.
    std::string dirs = getenv("PATH") != nullptr ? getenv("PATH") : "";
    dirs += ":/usr/bin:/usr/sbin:/bin:/sbin";
    std::stringstream split(dirs);
    for (std::string dir; std::getline(split, dir, ':');) {
        const std::string path = dir + "/" + program;
        // Empty fields from "::" or a leading colon are skipped rather than read as the current
        // directory; the first executable match wins, so PATH order comes before the appended
        // directories.
        if (!dir.empty() && access(path.c_str(), X_OK) == 0)
            return path;
    }
    return "";
}

// A TCP port of 127.0.0.1 that was free a moment ago.
int free_port()
{
    // Binding to port 0 lets the kernel choose; the socket closes at once, so another process may
    // take the port before the daemon binds it, which start_daemon covers by retrying with new
    // ports.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Stays 0 if bind or getsockname fails; 0 is the failure value callers test.
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Percent-encodes every byte except letters, digits and "-_.~", for query strings: "CREATE
// DATABASE t" becomes "CREATE%20DATABASE%20t" and a double quote becomes "%22".
std::string url_encoded(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // The unsigned copy keeps isalnum's argument non-negative and makes u >> 4 index hex
        // within 0..15 for bytes above 0x7F.
        const unsigned char u = static_cast<unsigned char>(c);
        if (isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    return out;
}

// One HTTP/1.0 request to 127.0.0.1:port; the whole response (status line,
// headers, body), or empty when the connection fails. Each read waits 30 s
// at most.
std::string http(int port, const std::string &method, const std::string &target, const std::string &body)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The timeouts bound each send and recv call, not the whole exchange.
    timeval limit = {30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string response;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        // HTTP/1.0 with Connection: close makes the server close after its reply, so reading until
        // recv returns 0 collects it all without parsing Content-Length.
        const std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        bool sent = true;
        for (size_t at = 0; sent && at < request.size();) {
            // MSG_NOSIGNAL keeps a server that has closed from raising SIGPIPE in the test
            // process; the loop is needed because send may accept only part of the request.
            const ssize_t n = send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
            sent = n > 0;
            at += sent ? static_cast<size_t>(n) : 0;
        }
        char block[4096];
        // A recv error or timeout ends reading like end of stream, so a partial response is
        // returned as it stands; a failed send skips reading and leaves it empty.
        for (ssize_t n; sent && (n = recv(fd, block, sizeof block, 0)) > 0;)
            response.append(block, static_cast<size_t>(n));
    }
    close(fd);
    return response;
}

// The body of an HTTP response.
std::string body_of(const std::string &response)
{
    // An empty response from a failed connection, or one with no blank line, gives an empty body.
    const size_t at = response.find("\r\n\r\n");
    return at == std::string::npos ? "" : response.substr(at + 4);
}

// A daemon started in the background, killed and waited for on every way
// out of the test.
daemon_process::~daemon_process()
{
    // start_daemon sets pid to -1 once it has reaped the child, so a reaped pid, which may have
    // been reused, is never signalled; SIGKILL cannot be caught, and waitpid then reaps.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

int start_daemon(daemon_process *daemon, int port_count, const daemon_command &command,
                 const std::string &log_name, const std::function<bool(int)> &answers)
{
    // Up to five starts, each with fresh ports; only a child that ended early leads to another
    // start, since a running but silent one returns 0 at once.
    for (int start = 0; start < 5; ++start) {
        std::vector<int> ports;
        for (int p = 0; p < port_count; ++p) {
            ports.push_back(free_port());
            if (ports.back() == 0)
                return 0;
        }
        // Everything the child needs is made before the fork: a test's
        // threads may hold the allocator's lock at that moment.
        std::vector<std::string> args = command(ports);
        // The command may write files, as start_influxd's writes its config, and gives up by
        // returning no arguments.
        if (args.empty())
            return 0;
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        daemon->pid = fork();
        if (daemon->pid < 0)
            return 0;
        if (daemon->pid == 0) {
            // Stdout and stderr go to the log, truncated on every start, so it holds only the last
            // attempt's output.
            const int log = open(log_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, 1);
            dup2(log, 2);
            execv(argv[0], argv.data());
            // _exit rather than exit, so the child runs none of the parent's atexit handlers and
            // flushes no inherited stdio buffers; 127 is the shell's code for a command that could
            // not run.
            _exit(127);
        }
        // A daemon that has ended did not answer, whatever the port says:
        // another test's server may be listening there now.
        const auto ended = [daemon] {
            if (daemon->pid <= 0)
                return true;
            // With WNOHANG, waitpid returns 0 while the child runs; reaping it here is what lets
            // pid become -1.
            if (waitpid(daemon->pid, nullptr, WNOHANG) != daemon->pid)
                return false;
            daemon->pid = -1;
            return true;
        };
        // 300 attempts at 100 ms make about 30 s, plus whatever time each probe takes.
        for (int attempt = 0; attempt < 300 && !ended(); ++attempt) {
            // ended is checked again after a positive probe, because the child may end while the
            // probe waits.
            if (answers(ports[0]) && !ended())
                return ports[0];
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (daemon->pid > 0)
            return 0;  // running, but silent for 30 s
    }
    return 0;
}

// Starts an influxd of its own: every listener on 127.0.0.1, on ports
// free at run time, its files under dir. Its HTTP port once it answers,
// or 0 (its log is in dir/influxd.log).
int start_influxd(daemon_process *daemon, const std::string &dir, const std::string &http_settings)
{
    const std::string influxd = find_program("influxd");
    if (influxd.empty())
        return 0;
    // A failing mkdir, as for an existing directory, is ignored.
    mkdir(dir.c_str(), 0700);
    const std::string config_name = dir + "/influxdb.conf";
    const auto command = [&](const std::vector<int> &ports) {
        // The config is rewritten on every attempt with that attempt's ports: ports[0] is the HTTP
        // listener that is probed and returned, ports[1] the other bind-address. http_settings
        // lands inside the [http] section, so it must be whole lines ending in a newline.
        write_file_bytes(config_name,
                         "reporting-disabled = true\n"
                         "bind-address = \"127.0.0.1:" + std::to_string(ports[1]) + "\"\n"
                         "[meta]\n  dir = \"" + dir + "/meta\"\n"
                         "[data]\n  dir = \"" + dir + "/data\"\n  wal-dir = \"" + dir + "/wal\"\n"
                         "  query-log-enabled = false\n"
                         "[monitor]\n  store-enabled = false\n"
                         "[http]\n  bind-address = \"127.0.0.1:" + std::to_string(ports[0]) + "\"\n"
                         "  log-enabled = false\n" + http_settings +
                         "[continuous_queries]\n  enabled = false\n");
        return std::vector<std::string>{influxd, "-config", config_name};
    };
    return start_daemon(daemon, 2, command, dir + "/influxd.log", [](int port) {
        const std::string ping = http(port, "GET", "/ping");
        // rfind at position 0 is a prefix test; 204 is accepted under either HTTP version.
        return ping.rfind("HTTP/1.0 204", 0) == 0 || ping.rfind("HTTP/1.1 204", 0) == 0;
    });
}

// Starts a Prometheus server of its own on the blocks in dir (its
// storage), listening on a free port of 127.0.0.1 and scraping nothing.
// Its port once it is ready, or 0 (its log is in dir/../prometheus.log).
int start_prometheus(daemon_process *daemon, const std::string &dir, const std::vector<std::string> &more_options)
{
    const std::string prometheus = find_program("prometheus");
    if (prometheus.empty())
        return 0;
    // The config and log sit in dir's parent; with no scrape_configs the server scrapes nothing.
    write_file_bytes(dir + "/../prometheus.yml", "global: {}\n");
    const auto command = [&](const std::vector<int> &ports) {
        std::vector<std::string> args = {prometheus, "--config.file=" + dir + "/../prometheus.yml",
                                         "--storage.tsdb.path=" + dir,
                                         "--web.listen-address=127.0.0.1:" + std::to_string(ports[0]),
                                         "--storage.tsdb.retention.time=100y"};
        // Caller options come after the defaults.
        args.insert(args.end(), more_options.begin(), more_options.end());
        return args;
    };
    return start_daemon(daemon, 1, command, dir + "/../prometheus.log", [](int port) {
        return http(port, "GET", "/-/ready").find(" 200 ") != std::string::npos;
    });
}

// Like start_prometheus with one HTTP port and its log in dir's parent; latencyOffset=0s and
// disableCache let queries see samples written just before.
int start_victoria_metrics(daemon_process *daemon, const std::string &dir)
{
    const std::string program = find_program("victoria-metrics");
    if (program.empty())
        return 0;
    mkdir(dir.c_str(), 0700);
    const auto command = [&](const std::vector<int> &ports) {
        return std::vector<std::string>{program, "-httpListenAddr=127.0.0.1:" + std::to_string(ports[0]),
                                        "-storageDataPath=" + dir, "-retentionPeriod=100y",
                                        "-search.latencyOffset=0s", "-search.disableCache"};
    };
    return start_daemon(daemon, 1, command, dir + "/../victoria-metrics.log", [](int port) {
        return http(port, "GET", "/health").find(" 200 ") != std::string::npos;
    });
}

// The number after each "file" in a JSON answer: from PromQL
// ({"metric":{"file":"F",...},"value":[T,"N"]}) or InfluxQL
// ({"tags":{"file":"F"},...,"values":[["1970-01-01T00:00:00Z",N,M]]}, the
// column-th number).
std::map<std::string, int64_t> numbers_by_file(const std::string &json, bool influxql, int column)
{
    std::map<std::string, int64_t> out;
    // Each "file":" match starts one entry, and the next search resumes after it.
    for (size_t at = json.find("\"file\":\""); at != std::string::npos; at = json.find("\"file\":\"", at)) {
        at += 8;
        const std::string file = json.substr(at, json.find('"', at) - at);
        // The search starts after the file name, so the first value or values found belongs to
        // that file.
        size_t number = influxql ? json.find("\"values\":[[\"", at) : json.find("\"value\":[", at);
        if (number == std::string::npos)
            break;
        // Skips past the first comma: in PromQL past timestamp T to "N", in InfluxQL past the time
        // string; each further column skips one more comma, so for [["1970-01-01T00:00:00Z",4,10]]
        // column 1 reads 10.
        number = json.find(',', number) + 1;
        for (int c = 0; c < column; ++c)
            number = json.find(',', number) + 1;
        if (!influxql)
            ++number;  // the opening quote
        // strtoll stops at the closing quote or bracket; a file seen twice keeps its last number.
        out[file] = std::strtoll(json.c_str() + number, nullptr, 10);
    }
    return out;
}


// Keys each record by r[1] formatted as "0x%08x" (0 gives "0x00000000"), then counts records and
// sums r[2] per key; 16 bytes hold the 10 characters and the terminator.
std::map<std::string, std::pair<int64_t, int64_t>> count_and_sum(const engine_records &records)
{
    std::map<std::string, std::pair<int64_t, int64_t>> out;
    for (const auto &r : records) {
        char key[16];
        snprintf(key, sizeof key, "0x%08x", static_cast<uint32_t>(r[1]));
        out[key].first += 1;
        out[key].second += r[2];
    }
    return out;
}

std::vector<engine_test_store> engine_test_stores()
{
    uint32_t abc = 0, abcd = 0;
    vlm_file_key("abc", &abc);
    vlm_file_key("abcd", &abcd);
    const int64_t t = engine_test_second;
    // Per key, same_second gives abc 4 records summing 10, 0 four summing 100, abcd one summing
    // 100; back_in_time gives abc 5 summing 21, abcd 1 summing 3, 0 three summing 21.
    return {
        {"same_second",
         {{t, abc, 1}, {t, abc, 2}, {t, 0, 10}, {t, abc, 3}, {t, 0, 20}, {t, abcd, 100}, {t + 1, abc, 4},
          {t + 1, 0, 30}, {t + 1, 0, 40}}},
        // Imported or written by another program: back in time, and back to
        // a second a file already had.
        {"back_in_time",
         {{t + 60, abc, 1}, {t, abc, 2}, {t + 10, abcd, 3}, {t + 30, abc, 4}, {t, abc, 5}, {t + 5, 0, 6},
          {t + 5, 0, 7}, {t + 1, 0, 8}, {t + 60, abc, 9}}},
    };
}

::testing::AssertionResult engine_under_test::start_under(const std::string &work, const char *which)
{
    // Each engine gets its own directory under work, named by which.
    const std::string dir = work + "/" + which;
    mkdir(dir.c_str(), 0700);
    std::string log;
    if (start(which, dir, &log))
        return ::testing::AssertionSuccess();
    // On failure the server's log becomes the assertion message.
    return ::testing::AssertionFailure() << log;
}

// Any name but "prometheus" starts influxd; the log is read whether or not the start succeeded.
bool engine_under_test::start(const std::string &engine, const std::string &dir, std::string *log)
{
    name = engine;
    if (engine == "prometheus") {
        const std::string data = dir + "/prometheus";
        mkdir(data.c_str(), 0700);
        // The remote-write receiver option makes url's /api/v1/write accept writes.
        port = start_prometheus(&server, data, {"--web.enable-remote-write-receiver"});
        *log = read_file_bytes(dir + "/prometheus.log");
        url = "http://127.0.0.1:" + std::to_string(port) + "/api/v1/write";
    } else {
        port = start_influxd(&server, dir);
        *log = read_file_bytes(dir + "/influxd.log");
        // Database t must exist for url's db=t writes; a reply without statement_id counts as a
        // failed start.
        if (port != 0 &&
            body_of(http(port, "POST", "/query?q=" + url_encoded("CREATE DATABASE t"))).find("statement_id") ==
                std::string::npos)
            port = 0;
        // url is built even when port is 0, so callers check the result first.
        url = "http://127.0.0.1:" + std::to_string(port) + "/write?db=t";
    }
    return port != 0;
}

std::map<std::string, std::pair<int64_t, int64_t>> engine_under_test::held(const std::string &metric,
                                                                           const std::string &user)
{
    std::map<std::string, std::pair<int64_t, int64_t>> out;
    if (name == "prometheus") {
        // Two instant queries evaluated at engine_test_second + 7200 over a 1d range;
        // count_over_time fills first and sum_over_time fills second, told apart by the function's
        // first letter.
        for (const char *function : {"count_over_time", "sum_over_time"}) {
            const std::string query = std::string(function) + "(" + metric + "{user=\"" + user + "\"}[1d])";
            const std::string answer =
                body_of(http(port, "GET",
                             "/api/v1/query?time=" + std::to_string(engine_test_second + 7200) +
                                 "&query=" + url_encoded(query)));
            EXPECT_NE(answer.find("\"status\":\"success\""), std::string::npos) << answer;
            for (const auto &f : numbers_by_file(answer, false))
                (function[0] == 'c' ? out[f.first].first : out[f.first].second) = f.second;
        }
        return out;
    }
    // One InfluxQL query returns both aggregates per file group, in column 0 for the count and
    // column 1 for the sum.
    const std::string query = "SELECT count(value1), sum(value1) FROM \"" + metric + "\" WHERE \"user\" = '" +
                              user + "' GROUP BY \"file\"";
    const std::string answer = body_of(http(port, "GET", "/query?db=t&q=" + url_encoded(query)));
    for (const auto &f : numbers_by_file(answer, true, 0))
        out[f.first].first = f.second;
    for (const auto &f : numbers_by_file(answer, true, 1))
        out[f.first].second = f.second;
    return out;
}
