// A build farm's shipping as the installed units and docs/shipping.md set it up:
// each host's stores written by vlm_add, shipped by the command line of
// velmora-ship@.service (its ExecStart and EnvironmentFile read from the
// staged unit file, the environment file made from the installed example),
// into a prometheus and an influxd of Debian's packages started here; then
// the queries of docs/shipping.md for the slowest files of the week, read
// from that document itself, against what the engines hold.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dump/engine_servers.h"
#include "tests/support/process.h"

namespace {

const std::string unit_dir = std::string(VLM_STAGE_DIR) + "/lib/systemd/system";

// The staged installation's vlm_dump, which its unit names.
const std::string staged_dump = std::string(VLM_STAGE_DIR) + "/bin/vlm_dump";

// The values of the lines "key=value" of a unit's [Service] section, in order.
std::vector<std::string> unit_values(const std::string &unit_text, const std::string &key)
{
    std::vector<std::string> values;
    std::istringstream lines(unit_text);
    bool service = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '[')
            service = line == "[Service]";
        else if (service && line.rfind(key + "=", 0) == 0) {
            // A list of statuses is one line of words.
            if (key == "SuccessExitStatus") {
                std::istringstream words(line.substr(key.size() + 1));
                for (std::string word; words >> word;)
                    values.push_back(word);
            } else {
                values.push_back(line.substr(key.size() + 1));
            }
        }
    }
    return values;
}

// The specifiers of an EnvironmentFile= path: %E (the manager's
// configuration directory) and %i (the instance).
std::string with_specifiers(const std::string &path, const std::string &config_dir, const std::string &instance)
{
    std::string out;
    for (size_t at = 0; at < path.size(); ++at) {
        if (path[at] != '%' || at + 1 == path.size()) {
            out += path[at];
            continue;
        }
        const char specifier = path[++at];
        if (specifier == 'E')
            out += config_dir;
        else if (specifier == 'i')
            out += instance;
        else
            ADD_FAILURE() << "a specifier this test does not know: %" << specifier << " in " << path;
    }
    return out;
}

// An environment file's assignments (KEY=VALUE; blank lines and # comments
// skipped, double quotes around a value taken off), added to *env.
void read_environment_file(const std::string &text, env_map *env)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        (*env)[line.substr(0, equals)] = value;
    }
}

// The arguments of an ExecStart= command line under env, as the service
// manager makes them: words split at blanks, "..." keeping its blanks,
// ${VAR} within a word replaced by the variable's value whole, $VAR as a
// word replaced by its value's words (none when unset or empty).
std::vector<std::string> command_words(const std::string &line, const env_map &env)
{
    auto value_of = [&env](const std::string &name) {
        const auto found = env.find(name);
        return found == env.end() ? std::string() : found->second;
    };
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        if (line[at] == '$' && at + 1 < line.size() && line[at + 1] != '{') {
            size_t end = at + 1;
            while (end < line.size() && (isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
                ++end;
            std::istringstream split(value_of(line.substr(at + 1, end - at - 1)));
            for (std::string word; split >> word;)
                words.push_back(word);
            at = end;
            continue;
        }
        std::string word;
        bool quoted = false;
        for (; at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t')); ++at) {
            if (line[at] == '"') {
                quoted = !quoted;
            } else if (line.compare(at, 2, "${") == 0) {
                const size_t end = line.find('}', at);
                word += value_of(line.substr(at + 2, end - at - 2));
                at = end;
            } else {
                EXPECT_NE(line[at], '%') << "a specifier in ExecStart: " << line;
                EXPECT_NE(line[at], '\\') << "an escape in ExecStart: " << line;
                word += line[at];
            }
        }
        words.push_back(word);
    }
    return words;
}

// The variables a command line refers to, as ${VAR} or $VAR.
std::vector<std::string> referenced_variables(const std::string &line)
{
    std::vector<std::string> names;
    for (size_t at = line.find('$'); at != std::string::npos; at = line.find('$', at + 1)) {
        size_t start = at + 1 + (line.compare(at, 2, "${") == 0 ? 1 : 0), end = start;
        while (end < line.size() && (isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
            ++end;
        names.push_back(line.substr(start, end - start));
    }
    return names;
}

// The first fenced block of the given language within the section of
// docs/shipping.md that starts with heading, without its fences.
std::string shipping_doc_block(const std::string &heading, const std::string &language)
{
    const std::string doc = read_file_bytes(std::string(VLM_SOURCE_DIR) + "/docs/shipping.md");
    const size_t section = doc.find("\n" + heading + "\n");
    if (section == std::string::npos)
        return "";
    const size_t section_end = std::min(doc.find("\n## ", section + 1), doc.find("\n### ", section + 1));
    const size_t fence = doc.find("\n```" + language + "\n", section);
    if (fence == std::string::npos || fence > section_end)
        return "";
    const size_t start = fence + 5 + language.size();
    const size_t end = doc.find("\n```", start);
    return doc.substr(start, end - start);
}

// Each file of an engine's answer with its number, in the answer's order:
// PromQL's {"metric":{...,"file":"F",...},"value":[T,"N"]} or InfluxQL's
// "values":[["time",N,"F"],...] (a value and a tag per row).
std::vector<std::pair<std::string, double>> files_in_order(const std::string &json, bool influxql)
{
    std::vector<std::pair<std::string, double>> out;
    if (!influxql) {
        for (size_t at = json.find("\"file\":\""); at != std::string::npos; at = json.find("\"file\":\"", at)) {
            at += 8;
            const std::string file = json.substr(at, json.find('"', at) - at);
            const size_t value = json.find("\"value\":[", at);
            if (value == std::string::npos)
                break;
            out.push_back({file, std::strtod(json.c_str() + json.find(",\"", value) + 2, nullptr)});
        }
        return out;
    }
    const size_t values = json.find("\"values\":[");
    if (values == std::string::npos)
        return out;
    for (size_t at = json.find("[\"", values + 10); at != std::string::npos && json[at - 1] != ']';
         at = json.find("[\"", at + 1)) {
        // ["2026-...Z",680,"flaky.cpp"]
        const size_t number = json.find(',', at) + 1;
        const size_t file = json.find(",\"", number) + 2;
        out.push_back({json.substr(file, json.find('"', file) - file), std::strtod(json.c_str() + number, nullptr)});
        if (json.compare(json.find(']', file), 2, "]]") == 0)
            break;
    }
    return out;
}

// One host of the farm: its user name (the stores' user, the "user" label)
// and its compile times in milliseconds, per file, in the order added.
struct farm_host {
    const char *user;
    std::vector<std::pair<const char *, int>> compiles;
};

// Means over the week: big.cpp 1000, gen.cpp 700, flaky.cpp 680, util.c
// 300, small.c 55. flaky.cpp's one slow build (3000) puts it first by the
// maximum, and first by the mean of each host's means (1550): a query that
// ranks either way fails.
const std::vector<farm_host> farm = {
    {"host-a", {{"big.cpp", 900}, {"small.c", 50}, {"flaky.cpp", 3000}, {"util.c", 300}, {"big.cpp", 1100}}},
    {"host-b",
     {{"big.cpp", 1000}, {"flaky.cpp", 100}, {"util.c", 310}, {"flaky.cpp", 100}, {"small.c", 60},
      {"flaky.cpp", 100}, {"util.c", 290}, {"flaky.cpp", 100}}},
    {"host-c", {{"gen.cpp", 700}, {"big.cpp", 1000}}},
};
const std::vector<std::pair<std::string, double>> slowest = {
    {"big.cpp", 1000}, {"gen.cpp", 700}, {"flaky.cpp", 680}, {"util.c", 300}, {"small.c", 55}};


class FarmShipping : public ::testing::Test {
protected:
    std::string work;
    std::string unit_text;

    void SetUp() override
    {
        if (find_program("prometheus").empty() || find_program("influxd").empty())
            GTEST_SKIP() << "prometheus and influxd (Debian packages prometheus and influxdb) are not installed";
        work = make_temp_dir("vlm farm-");
        unit_text = read_file_bytes(unit_dir + "/velmora-ship@.service");
        ASSERT_NE(unit_text, "") << unit_dir;
    }
    void TearDown() override
    {
        if (!work.empty())
            remove_tree(work);
    }

    std::string root_of(const farm_host &host) const { return work + "/" + host.user + "/store"; }

    // Each host's store build_time.<user>.1, written by vlm_add now, its
    // value labelled compile_ms.
    void record_builds()
    {
        for (const farm_host &host : farm) {
            mkdir((work + "/" + host.user).c_str(), 0700);
            mkdir(root_of(host).c_str(), 0700);
            const env_map env = {{"OBRAN_VLM_ROOT", root_of(host)}, {"OBRAN_VLM_USER", host.user},
                                 {"KESTALDIR", VLM_STAGE_DIR}, {"LC_ALL", "C"}};
            for (const auto &compile : host.compiles) {
                const process_result r = run_process(
                    VLM_ADD_PATH, {VLM_ADD_PATH, "-metric=build_time", std::string("-file=") + compile.first,
                                   std::to_string(compile.second)},
                    env);
                ASSERT_EQ(r.exit_status, 0) << r.err;
            }
            const process_result r = run_process(
                staged_dump, {staged_dump, "-metric=build_time", "--set-labels=compile_ms"}, env);
            ASSERT_EQ(r.exit_status, 0) << r.err;
        }
    }

    // Starts the engine which under work (InfluxDB with its database t).
    ::testing::AssertionResult start(const char *which, engine_under_test *engine)
    {
        return engine->start_under(work, which);
    }

    // Writes host's configuration for engine into its own %E/velmora/ from
    // the installed example: the example's variables (set or commented
    // out) with this host's values, the others left out.
    std::string configure(const farm_host &host, const engine_under_test &engine)
    {
        const std::string example =
            read_file_bytes(std::string(VLM_STAGE_DIR) + "/" + VLM_INSTALL_KESTALDIR + "/ship.env.example");
        EXPECT_NE(example, "");
        const std::map<std::string, std::string> values = {
            {"OBRAN_VLM_ROOT", root_of(host)}, {"VLM_SHIP_URL", engine.url}, {"VLM_SHIP_TO", engine.name}};
        std::string text;
        std::istringstream lines(example);
        std::map<std::string, bool> named;
        for (std::string line; std::getline(lines, line);) {
            const std::string assignment = line.substr(line.rfind('#', 0) == 0 ? 1 : 0);
            const size_t equals = assignment.find('=');
            if (equals == std::string::npos || assignment.find(' ') < equals)
                continue;
            const std::string key = assignment.substr(0, equals);
            named[key] = true;
            if (values.count(key) != 0 && text.find(key + "=") == std::string::npos)
                text += key + "=" + values.at(key) + "\n";
        }
        for (const std::string &variable : referenced_variables(unit_values(unit_text, "ExecStart").at(0)))
            EXPECT_TRUE(named[variable]) << "the example does not name " << variable << ", which ExecStart uses";
        for (const auto &value : values)
            EXPECT_TRUE(named[value.first]) << "the example does not name " << value.first;
        const std::string config_dir = work + "/" + host.user + "/config";
        mkdir(config_dir.c_str(), 0700);
        mkdir((config_dir + "/velmora").c_str(), 0700);
        write_file_bytes(config_dir + "/velmora/ship.env", text);
        return config_dir;
    }

    // Runs the unit's command line for host as the service manager would:
    // the environment files the unit names (an optional one, "-", may be
    // missing), on top of the manager's own PATH.
    process_result run_unit(const farm_host &host, const std::string &config_dir)
    {
        env_map env = {{"PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin"}};
        for (std::string file : unit_values(unit_text, "EnvironmentFile")) {
            const bool optional = !file.empty() && file[0] == '-';
            file = with_specifiers(file.substr(optional ? 1 : 0), config_dir, host.user);
            if (!file_exists(file)) {
                EXPECT_TRUE(optional) << "missing " << file;
                continue;
            }
            read_environment_file(read_file_bytes(file), &env);
        }
        const std::vector<std::string> exec = unit_values(unit_text, "ExecStart");
        EXPECT_EQ(exec.size(), 1u);
        const std::vector<std::string> args = command_words(exec.at(0), env);
        EXPECT_EQ(args.at(0), staged_dump);
        return run_process(staged_dump, args, env);
    }

    // The engine's records of build_time and user, per file: count and sum.
    std::map<std::string, std::pair<int64_t, int64_t>> held(const engine_under_test &engine, const std::string &user)
    {
        std::map<std::string, std::pair<int64_t, int64_t>> out;
        if (engine.name[0] == 'p') {
            for (const char *function : {"count_over_time", "sum_over_time"}) {
                const std::string query = std::string(function) + "(build_time{user=\"" + user + "\"}[7d])";
                const std::string answer =
                    body_of(http(engine.port, "GET", "/api/v1/query?query=" + url_encoded(query)));
                for (const auto &f : numbers_by_file(answer, false))
                    (function[0] == 'c' ? out[f.first].first : out[f.first].second) = f.second;
            }
            return out;
        }
        const std::string query =
            "SELECT count(compile_ms), sum(compile_ms) FROM build_time WHERE \"user\" = '" + user + "' GROUP BY file";
        const std::string answer = body_of(http(engine.port, "GET", "/query?db=t&q=" + url_encoded(query)));
        for (const auto &f : numbers_by_file(answer, true, 0))
            out[f.first].first = f.second;
        for (const auto &f : numbers_by_file(answer, true, 1))
            out[f.first].second = f.second;
        return out;
    }

    // Ships every host to engine with the unit's command line: status 0,
    // then 3 (nothing new) with nothing printed either time.
    void ship_farm(const engine_under_test &engine)
    {
        for (const farm_host &host : farm) {
            SCOPED_TRACE(host.user);
            const std::string config_dir = configure(host, engine);
            for (const int expected : {0, 3}) {
                const process_result r = run_unit(host, config_dir);
                EXPECT_EQ(r.exit_status, expected) << r.err;
                EXPECT_EQ(r.out + r.err, "");
                // Nothing new is a success of the unit, not a failure the
                // journal and `systemctl --failed` would show every five minutes.
                if (expected != 0) {
                    const std::vector<std::string> success = unit_values(unit_text, "SuccessExitStatus");
                    EXPECT_NE(std::find(success.begin(), success.end(), std::to_string(r.exit_status)),
                              success.end())
                        << "status " << r.exit_status << " fails the unit";
                }
            }
        }
    }
};

const char *const engines[] = {"prometheus", "influxdb"};

TEST_F(FarmShipping, TheUnitsCommandShipsEachHostOnceThenFindsNothingNew)
{
    record_builds();
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        engine_under_test engine;
        ASSERT_TRUE(start(which, &engine));
        ship_farm(engine);
        for (const farm_host &host : farm) {
            std::map<std::string, std::pair<int64_t, int64_t>> expected;
            for (const auto &compile : host.compiles) {
                expected[compile.first].first += 1;
                expected[compile.first].second += compile.second;
            }
            EXPECT_EQ(held(engine, host.user), expected) << host.user;
        }
    }
}

// The unit's successes are the runs that leave nothing to do again:
// nothing new (3), and records shipped with some the engine refused for
// good (6: counted in the journal, the cursor past them); a refusal that
// stops the run (4), an engine out of reach (5) and a store that cannot be
// read (1) fail it, so that `systemctl --failed` shows them.
TEST_F(FarmShipping, TheUnitTakesNothingNewAndRecordsRefusedForGoodForSuccessesOnly)
{
    std::vector<std::string> success = unit_values(unit_text, "SuccessExitStatus");
    std::sort(success.begin(), success.end());
    EXPECT_EQ(success, (std::vector<std::string>{"3", "6"})) << unit_text;
}

TEST_F(FarmShipping, TheShippingDocQueriesRankTheFarmsSlowestFilesByTheirMean)
{
    const std::string promql = shipping_doc_block("### Slowest files across the farm this week", "promql");
    const std::string influxql = shipping_doc_block("### Slowest files across the farm this week", "sql");
    ASSERT_NE(promql, "");
    ASSERT_NE(influxql, "");
    record_builds();
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        engine_under_test engine;
        ASSERT_TRUE(start(which, &engine));
        ship_farm(engine);
        const bool influx = which[0] == 'i';
        const std::string answer =
            influx ? body_of(http(engine.port, "GET", "/query?db=t&q=" + url_encoded(influxql)))
                   : body_of(http(engine.port, "GET", "/api/v1/query?query=" + url_encoded(promql)));
        EXPECT_EQ(files_in_order(answer, influx), slowest) << answer;
    }
}

}  // namespace
