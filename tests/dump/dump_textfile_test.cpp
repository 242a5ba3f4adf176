// --latest --openmetrics: the latest record of each file as text exposition
// format, on the standard output stream or published whole with
// --textfile=DIR for node_exporter's textfile collector. The text itself
// (labels, shared keys, key 0, names shown by key), the real promtool check
// metrics and a real prometheus-node-exporter scraping it; a reader that
// never sees a partial file while replacements follow one another; and
// failures (real and injected) that leave the old file and no temporary.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "tests/dump/engine_servers.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

const std::string help_line = "# HELP m The latest value of each file of a vlm_add store.\n";

std::string key_text(uint32_t key)
{
    char text[16];
    snprintf(text, sizeof text, "0x%08x", key);
    return text;
}

// A line of a store's names catalogue: the key, a tab, the name with
// backslash, line feed and tab escaped as vlm_add writes them.
std::string catalogue_line(uint32_t key, const std::string &name)
{
    std::string line = key_text(key) + "\t";
    for (const char c : name) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\t')
            line += "\\t";
        else
            line += c;
    }
    return line + "\n";
}

// The text of store m (one value) whose samples are file label -> value,
// in order.
std::string text_of_m(const std::vector<std::pair<std::string, int32_t>> &samples)
{
    std::string text = help_line + "# TYPE m gauge\n";
    for (const auto &s : samples)
        text += "m{user=\"tester\",file=\"" + s.first + "\",value=\"1\"} " + std::to_string(s.second) + "\n";
    return text;
}

class LatestText : public VlmDumpTest {
protected:
    std::string dir;  // a textfile directory
    std::string target;

    void SetUp() override
    {
        VlmDumpTest::SetUp();
        dir = root + "/textfiles";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        target = dir + "/vlm_m_tester.prom";
    }

    // Store m of one value: records of (key, value), a second apart, and a
    // catalogue of (key, name) lines (none: no catalogue file).
    void write_m(const std::vector<std::pair<uint32_t, int32_t>> &records,
                 const std::vector<std::pair<uint32_t, std::string>> &catalogue)
    {
        std::vector<std::array<int64_t, 3>> rows;
        for (size_t r = 0; r < records.size(); ++r)
            rows.push_back({1781200000 + static_cast<int64_t>(r), records[r].first, records[r].second});
        write_store("m", rows);
        const std::string names = store_file("m", 1, ".names");
        std::remove(names.c_str());
        std::string lines;
        for (const auto &line : catalogue)
            lines += catalogue_line(line.first, line.second);
        if (!catalogue.empty())
            write_file_bytes(names, lines);
    }

    process_result latest(const std::vector<std::string> &more = {})
    {
        std::vector<std::string> args = {"-metric=m", "--latest", "--openmetrics"};
        args.insert(args.end(), more.begin(), more.end());
        return dump(args);
    }
};

// The text itself, on the standard output stream: which records, which file
// label each key gets, how names are escaped.
TEST_F(LatestText, EachFileLatestValueWithItsLabel)
{
    const uint32_t abc = key_of("abc"), abcd = key_of("abcd"), a = key_of("src/a.c");
    const std::string nb = "locale/nb/LC_MESSAGES/shadow.mo", nn = "locale/nn/LC_MESSAGES/shadow.mo";
    const uint32_t shared = key_of(nb);
    ASSERT_EQ(key_of(nn), shared);
    const std::string odd = "we\"ird\\na\nme\tx";  // quote, backslash, line feed, tab
    const uint32_t odd_key = key_of(odd), latin1 = key_of("caf\xe9.c");
    const uint32_t looks_like_abc = key_of(key_text(abc));  // the name "0x56505294", another key
    struct text_case {
        const char *what;
        std::vector<std::pair<uint32_t, int32_t>> records;
        std::vector<std::pair<uint32_t, std::string>> catalogue;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, int32_t>> samples;
    };
    const std::vector<text_case> cases = {
        {"the latest record of each key, in index order; no names: keys",
         {{abc, 5}, {abcd, 3}, {abc, 7}, {abc, -1}},
         {},
         {},
         {{key_text(abc), -1}, {key_text(abcd), 3}}},
        {"names from the catalogue, escaped as label values",
         {{a, 1}, {odd_key, 2147483647}, {a, -2147483647 - 1}},
         {{a, "src/a.c"}, {odd_key, odd}},
         {},
         {{"src/a.c", -2147483647 - 1}, {"we\\\"ird\\\\na\\nme\tx", 2147483647}}},
        {"key 0, the records of no file, by its key",
         {{0, 4}, {abc, 5}, {0, 6}},
         {{abc, "abc"}},
         {},
         {{"0x00000000", 6}, {"abc", 5}}},
        {"a shared key: its names joined as the other outputs join them",
         {{shared, 5}, {a, 3}, {shared, 7}},
         {{shared, nb}, {a, "src/a.c"}, {shared, nn}},
         {},
         {{nb + " | " + nn, 7}, {"src/a.c", 3}}},
        {"a name that is not UTF-8: by its key",
         {{latin1, 9}, {a, 1}},
         {{latin1, "caf\xe9.c"}, {a, "src/a.c"}},
         {},
         {{key_text(latin1), 9}, {"src/a.c", 1}}},
        {"names listed with --names name the keys the catalogue leaves unnamed",
         {{abc, 1}, {abcd, 2}},
         {{abc, "abc"}},
         {"--names=" + root + "/list"},
         {{"abc", 1}, {"abcd", 2}}},
        {"a name that reads as another key: both by their keys, no series twice",
         {{abc, 1}, {looks_like_abc, 2}},
         {{looks_like_abc, key_text(abc)}},
         {},
         {{key_text(abc), 1}, {key_text(looks_like_abc), 2}}},
        {"--file: that file alone",
         {{abc, 5}, {abcd, 3}, {abc, 7}},
         {{abc, "abc"}, {abcd, "abcd"}},
         {"--file=abcd"},
         {{"abcd", 3}}},
        {"an empty store: the family alone", {}, {}, {}, {}},
    };
    write_file_bytes(root + "/list", "abcd\n");
    for (const text_case &c : cases) {
        SCOPED_TRACE(c.what);
        write_m(c.records, c.catalogue);
        const process_result r = latest(c.args);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, text_of_m(c.samples));
    }
}

// Several values: a sample per value in position order, named by the
// labels; the family and user as --openmetrics names them.
TEST_F(LatestText, ValuesInPositionOrderUnderTheFamilyOfTheMetric)
{
    for (const std::vector<std::string> &a : std::vector<std::vector<std::string>>{
             {"-file=src/a.c", "1520", "48200"}, {"-file=b.c", "7", "-3"}, {"-file=src/a.c", "1600", "48000"}}) {
        std::vector<std::string> args = {"-metric=9build-time.v2"};
        args.insert(args.end(), a.begin(), a.end());
        ASSERT_EQ(add(args).exit_status, 0);
    }
    const std::string head = "# HELP _9build_time_v2 The latest value of each file of a vlm_add store.\n"
                             "# TYPE _9build_time_v2 gauge\n";
    struct values_case {
        std::vector<std::string> args;
        std::string samples;
    };
    const std::vector<values_case> cases = {
        {{},
         "_9build_time_v2{user=\"tester\",file=\"src/a.c\",value=\"1\"} 1600\n"
         "_9build_time_v2{user=\"tester\",file=\"src/a.c\",value=\"2\"} 48000\n"
         "_9build_time_v2{user=\"tester\",file=\"b.c\",value=\"1\"} 7\n"
         "_9build_time_v2{user=\"tester\",file=\"b.c\",value=\"2\"} -3\n"},
        {{"--labels=compile ms"},
         "_9build_time_v2{user=\"tester\",file=\"src/a.c\",value=\"compile ms\"} 1600\n"
         "_9build_time_v2{user=\"tester\",file=\"src/a.c\",value=\"2\"} 48000\n"
         "_9build_time_v2{user=\"tester\",file=\"b.c\",value=\"compile ms\"} 7\n"
         "_9build_time_v2{user=\"tester\",file=\"b.c\",value=\"2\"} -3\n"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> args = {"-metric=9build-time.v2", "--latest", "--openmetrics"};
        args.insert(args.end(), cases[i].args.begin(), cases[i].args.end());
        const process_result r = dump(args);
        SCOPED_TRACE(i);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, head + cases[i].samples);
    }
    // A store given by its path: metric and user read from its name.
    const process_result by_path =
        dump({store_file("9build-time.v2", 2, ".idx"), "--latest", "--openmetrics"});
    EXPECT_EQ(by_path.exit_status, 0);
    EXPECT_EQ(by_path.out, head + cases[0].samples);
}

// What the options refuse, before anything is read or written.
TEST_F(LatestText, TextfileGoesWithLatestOpenmetricsAndTheOtherExportsStayRefused)
{
    write_m({{key_of("abc"), 1}}, {});
    const std::string hint = "Run vlm_dump --help for the options.\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"-metric=m", "--textfile=" + dir}, "Error: --textfile goes with --latest --openmetrics\n"},
        {{"-metric=m", "--openmetrics", "--textfile", dir}, "Error: --textfile goes with --latest --openmetrics\n"},
        {{"-metric=m", "--latest", "--textfile=" + dir}, "Error: --textfile goes with --latest --openmetrics\n"},
        {{"-metric=m", "--latest", "--csv", "--textfile=" + dir},
         "Error: --textfile goes with --latest --openmetrics\n"},
        {{"-metric=m", "--check", "--textfile=" + dir}, "Error: --textfile cannot be combined with --check\n"},
        {{"-metric=m", "--latest", "--openmetrics", "--textfile"},
         "Error: option --textfile needs a value, as in --textfile=VALUE\n"},
        {{"-metric=m", "--latest", "--influx"}, "Error: --influx cannot be combined with --latest\n"},
        {{"-metric=m", "--latest", "--openmetrics", "--local"},
         "Error: --openmetrics cannot be combined with --local\n"},
        {{"-metric=m", "--latest", "--openmetrics", "--since=now-1d"},
         "Error: --since cannot be combined with --latest\n"},
    };
    for (const auto &c : refusals) {
        const process_result r = dump(c.first);
        EXPECT_EQ(r.exit_status, 2) << c.second;
        EXPECT_EQ(r.err, c.second + hint);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(directory_entries(dir), std::set<std::string>());
}

// promtool check metrics, Prometheus' own check of the exposition format and
// its lint (a HELP line for every family, names in snake_case), accepts the
// text of a store whose names need every escape.
TEST_F(LatestText, PromtoolCheckMetricsAcceptsTheText)
{
    const std::string promtool = find_program("promtool");
    if (promtool.empty())
        GTEST_SKIP() << "promtool (Debian package prometheus) is not installed";
    const std::string odd = "we\"ird\\na\nme\tx";
    const std::string nb = "locale/nb/LC_MESSAGES/shadow.mo", nn = "locale/nn/LC_MESSAGES/shadow.mo";
    write_m({{key_of("src/a.c"), 1}, {key_of(odd), 2}, {0, 3}, {key_of(nb), 4}, {key_of("\xff.c"), 5},
             {key_of("caf\xc3\xa9 \xe2\x9c\x93.c"), 6}},
            {{key_of("src/a.c"), "src/a.c"}, {key_of(odd), odd}, {key_of(nb), nb}, {key_of(nb), nn},
             {key_of("\xff.c"), "\xff.c"}, {key_of("caf\xc3\xa9 \xe2\x9c\x93.c"), "caf\xc3\xa9 \xe2\x9c\x93.c"}});
    const process_result text = latest({"--labels=compile_ms"});
    ASSERT_EQ(text.exit_status, 0) << text.err;
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 2 + 6);
    const std::string file = root + "/latest.prom";
    write_file_bytes(file, text.out);
    const std::string timeout = find_program("timeout");
    const process_result checked =
        run_process(timeout, {timeout, "60", promtool, "check", "metrics"}, env, [&file] {
            const int fd = open(file.c_str(), O_RDONLY);
            dup2(fd, 0);
        });
    EXPECT_EQ(checked.exit_status, 0) << checked.out << checked.err;
    EXPECT_EQ(checked.out + checked.err, "");

    // The same check refuses a text without the HELP line: it does judge.
    write_file_bytes(file, text.out.substr(text.out.find('\n') + 1));
    const process_result without_help =
        run_process(timeout, {timeout, "60", promtool, "check", "metrics"}, env, [&file] {
            const int fd = open(file.c_str(), O_RDONLY);
            dup2(fd, 0);
        });
    EXPECT_NE(without_help.exit_status, 0);
    EXPECT_NE((without_help.out + without_help.err).find("no help text"), std::string::npos);
}

// A prometheus-node-exporter of its own (Debian's package), its textfile
// collector alone on the directory, on a free port of 127.0.0.1: the
// samples it serves are the store's latest values, before and after a
// replacement.
TEST_F(LatestText, NodeExporterServesTheStoresLatestValues)
{
    const std::string exporter = find_program("prometheus-node-exporter");
    if (exporter.empty())
        GTEST_SKIP() << "prometheus-node-exporter (Debian package) is not installed";
    const std::string odd = "we\"ird\\na\nme";
    for (const auto &m : std::vector<std::pair<std::string, std::string>>{
             {"src/a.c", "5"}, {odd, "-3"}, {"", "9"}, {"src/a.c", "8"}, {"\xff.c", "1"}}) {
        std::vector<std::string> args = {"-metric=m"};
        if (!m.first.empty())
            args.push_back("-file=" + m.first);
        args.push_back(m.second);
        ASSERT_EQ(add(args).exit_status, 0);
    }
    // Another file of the directory that is not this store's stays served.
    write_file_bytes(dir + "/other.prom", "# HELP other_metric x\n# TYPE other_metric gauge\nother_metric 1\n");

    daemon_process daemon;
    const auto command = [&](const std::vector<int> &ports) {
        return std::vector<std::string>{exporter, "--web.listen-address=127.0.0.1:" + std::to_string(ports[0]),
                                        "--collector.disable-defaults", "--collector.textfile",
                                        "--collector.textfile.directory=" + dir};
    };
    const int port = start_daemon(&daemon, 1, command, root + "/node-exporter.log", [](int p) {
        return http(p, "GET", "/metrics").find(" 200 ") != std::string::npos;
    });
    ASSERT_NE(port, 0) << read_file_bytes(root + "/node-exporter.log");

    // The store's latest values, from --latest --csv: file label -> value.
    const auto expected = [this] {
        const process_result csv = dump({"-metric=m", "--latest", "--csv"});
        EXPECT_EQ(csv.exit_status, 0);
        std::map<std::string, std::string> values;
        std::stringstream lines(csv.out);
        std::string line;
        std::getline(lines, line);  // time,key,name,value1,total1
        while (std::getline(lines, line)) {
            // A quoted name holds a line feed: read on until its quote closes.
            while (std::count(line.begin(), line.end(), '"') % 2 != 0) {
                std::string more;
                std::getline(lines, more);
                line += "\n" + more;
            }
            const size_t key_end = line.find(',', 21);
            const std::string key = line.substr(21, key_end - 21);
            const size_t value_start = line.rfind(',', line.rfind(',') - 1) + 1;
            std::string name = line.substr(key_end + 1, value_start - 1 - (key_end + 1));
            if (!name.empty() && name[0] == '"') {
                std::string unquoted;
                for (size_t i = 1; i + 1 < name.size(); ++i) {
                    unquoted += name[i];
                    if (name[i] == '"')
                        ++i;
                }
                name = unquoted;
            }
            // As a label value: the name escaped, or the key for none or
            // one that is not UTF-8.
            std::string label;
            if (name.empty() || name == "\xff.c")
                label = key;
            else
                for (const char c : name)
                    label += c == '\n' ? std::string("\\n")
                                       : c == '"' || c == '\\' ? "\\" + std::string(1, c) : std::string(1, c);
            values[label] = line.substr(value_start, line.find(',', value_start) - value_start);
        }
        return values;
    };
    // The samples of family m that the collector serves: file label -> value.
    const auto served = [port] {
        std::map<std::string, std::string> values;
        std::stringstream lines(http(port, "GET", "/metrics"));
        for (std::string line; std::getline(lines, line);) {
            const std::string head = "m{file=\"";
            if (line.rfind(head, 0) != 0)
                continue;
            const size_t end = line.find("\",user=\"tester\",value=\"1\"} ");
            EXPECT_NE(end, std::string::npos) << line;
            if (end != std::string::npos)
                values[line.substr(head.size(), end - head.size())] = line.substr(line.rfind(' ') + 1);
        }
        return values;
    };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const process_result r = latest({"--textfile=" + dir});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        const std::map<std::string, std::string> want = expected();
        ASSERT_EQ(want.size(), 4u + static_cast<size_t>(round));  // new.c from the second round on
        EXPECT_EQ(served(), want);
        const std::string page = http(port, "GET", "/metrics");
        EXPECT_NE(page.find("\nnode_textfile_scrape_error 0\n"), std::string::npos) << page;
        EXPECT_NE(page.find("\nother_metric 1\n"), std::string::npos);
        EXPECT_NE(page.find("\n# HELP m The latest value of each file of a vlm_add store.\n"), std::string::npos);
        // The next round: a new latest value for one file and a new file.
        ASSERT_EQ(add({"-metric=m", "-file=src/a.c", "-77"}).exit_status, 0);
        ASSERT_EQ(add({"-metric=m", "-file=new.c", "12"}).exit_status, 0);
        if (round == 0) {
            EXPECT_NE(served(), expected());  // served from the file, not the store
        }
    }
}

// A reader that reads the published file again and again while it is
// replaced 60 times, alternately by two texts of different lengths, sees
// one of the two whole texts each time, and no other *.prom file appears.
TEST_F(LatestText, AReaderNeverSeesAPartialText)
{
    // 3000 keys: a text of some 200 kB, written in many writes.
    std::vector<std::pair<uint32_t, int32_t>> records;
    for (uint32_t k = 1; k <= 3000; ++k)
        records.push_back({k * 7919u, static_cast<int32_t>(k)});
    write_m(records, {});
    const std::vector<std::string> labels = {"--labels=short", "--labels=a_rather_longer_label_than_the_other"};
    std::vector<std::string> texts;
    for (const std::string &label : labels) {
        const process_result r = latest({label});
        ASSERT_EQ(r.exit_status, 0);
        ASSERT_GT(r.out.size(), 150000u);
        texts.push_back(r.out);
    }
    ASSERT_EQ(latest({labels[0], "--textfile=" + dir}).exit_status, 0);
    ASSERT_EQ(read_file_bytes(target), texts[0]);

    std::atomic<bool> done{false};
    std::atomic<long> reads{0}, partial{0}, strangers{0};
    std::set<size_t> seen;
    std::thread reader([&] {
        while (!done) {
            const std::string text = read_file_bytes(target);
            ++reads;
            if (text == texts[0])
                seen.insert(0);
            else if (text == texts[1])
                seen.insert(1);
            else
                ++partial;
            for (const std::string &name : directory_entries(dir))
                if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".prom") == 0 &&
                    name != "vlm_m_tester.prom")
                    ++strangers;
        }
    });
    int failed_runs = 0;
    for (int i = 0; i < 60; ++i)
        failed_runs += latest({labels[static_cast<size_t>(i + 1) % 2], "--textfile=" + dir}).exit_status != 0;
    done = true;
    reader.join();
    EXPECT_EQ(failed_runs, 0);
    EXPECT_GT(reads.load(), 60);
    EXPECT_EQ(partial.load(), 0);
    EXPECT_EQ(strangers.load(), 0);
    EXPECT_EQ(seen, (std::set<size_t>{0, 1}));
    EXPECT_EQ(read_file_bytes(target), texts[0]);  // the last run's
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"vlm_m_tester.prom"});
}

// The file's mode is 0644 less the umask of the run, whatever the mode of
// the file it replaces.
TEST_F(LatestText, TheFilesModeIs0644LessTheUmask)
{
    write_m({{key_of("abc"), 1}}, {});
    write_file_bytes(target, "old\n");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const std::vector<std::pair<mode_t, mode_t>> cases = {{022, 0644}, {027, 0640}, {077, 0600}, {0, 0644}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        const mode_t mask = c.first;
        const process_result r =
            run({"-metric=m", "--latest", "--openmetrics", "--textfile=" + dir}, VLM_DUMP_PATH,
                [mask] { umask(mask); });
        ASSERT_EQ(r.exit_status, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.second);
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }
}

// A write that fails, for real or injected at each step, leaves the old
// file as it was and no temporary, and says which file it could not write.
TEST_F(LatestText, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    write_m({{key_of("abc"), 1}}, {});
    const std::string old_text = help_line + "# TYPE m gauge\nm{user=\"tester\",file=\"old\",value=\"1\"} 0\n";
    const auto message = [this](const std::string &file_dir, const std::string &reason) {
        return store_error("Unable to write " + file_dir + "/vlm_m_tester.prom: " + reason +
                           " (the file there, if any, is left as it was)");
    };
    struct failure_case {
        const char *what;
        std::string fault;   // VLM_FAULT for the faulty vlm_dump; empty: the real one
        std::string reason;  // the system's words
        bool as_root_too;    // false: root writes where the case forbids it
    };
    const std::vector<failure_case> cases = {
        {"a read-only directory", "", "Permission denied", false},
        {"the temporary cannot be created", "open@/.vlm_m_tester.prom.:1:EACCES", "Permission denied", true},
        {"the disk is full", "fwrite@/.vlm_m_tester.prom.:1:ENOSPC", "No space left on device", true},
        {"a short write", "fwrite@/.vlm_m_tester.prom.:1:short=100", "No space left on device", true},
        {"the close fails", "fclose@/.vlm_m_tester.prom.:1:EIO", "Input/output error", true},
        {"the rename fails", "rename@/.vlm_m_tester.prom.:1:EIO", "Input/output error", true},
    };
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.as_root_too && geteuid() == 0)
            continue;  // root writes into a 0555 directory: the injected cases stand in
        write_file_bytes(target, old_text);
        if (c.fault.empty())
            ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
        else
            env["VLM_FAULT"] = c.fault;
        const process_result r = run({"-metric=m", "--latest", "--openmetrics", "--textfile=" + dir},
                                     c.fault.empty() ? VLM_DUMP_PATH : VLM_DUMP_FAULTY_PATH);
        env.erase("VLM_FAULT");
        chmod(dir.c_str(), 0755);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, message(dir, c.reason));
        EXPECT_EQ(read_file_bytes(target), old_text);
        EXPECT_EQ(directory_entries(dir), std::set<std::string>{"vlm_m_tester.prom"});
    }

    // A directory where the file should be: the rename fails for anyone.
    ASSERT_EQ(std::remove(target.c_str()), 0);
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    write_file_bytes(target + "/kept", "x");
    process_result r = latest({"--textfile=" + dir});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, message(dir, "Is a directory"));
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"vlm_m_tester.prom"});
    EXPECT_EQ(read_file_bytes(target + "/kept"), "x");

    // DIR a file, DIR missing: nothing is created anywhere.
    const std::string plain = root + "/plain";
    write_file_bytes(plain, "plain\n");
    r = latest({"--textfile=" + plain});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, message(plain, "Not a directory"));
    EXPECT_EQ(read_file_bytes(plain), "plain\n");
    r = latest({"--textfile=" + root + "/missing"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, message(root + "/missing", "No such file or directory"));
    EXPECT_FALSE(file_exists(root + "/missing"));
}

// A store that --latest reports (index out of step, user not UTF-8): the
// text goes to the standard output stream as --latest shows its records,
// and a published file is left as it was.
TEST_F(LatestText, AStoreReadWithAFaultLeavesThePublishedFile)
{
    const uint32_t abc = key_of("abc"), abcd = key_of("abcd");
    write_m({{abc, 5}, {abcd, 3}, {abc, 7}}, {});
    // The index points abc at its first record, not its latest.
    write_file_bytes(store_file("m", 1, ".idx"), le_words({abc, 0, abcd, 16}));
    write_file_bytes(target, "old\n");
    const std::string out_of_step =
        store_error("The index file " + store_file("m", 1, ".idx") +
                    " is out of step with the DataBase file (keys: 1): the latest records shown were read from the "
                    "DataBase file; run vlm_dump --check");
    process_result r = latest();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, out_of_step);
    EXPECT_EQ(r.out, text_of_m({{key_text(abc), 7}, {key_text(abcd), 3}}));
    r = latest({"--textfile=" + dir});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, out_of_step + store_error(target + " is left as it was"));
    EXPECT_EQ(read_file_bytes(target), "old\n");
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"vlm_m_tester.prom"});

    // A user name that is not UTF-8 cannot be a label: refused, nothing read.
    env["OBRAN_VLM_USER"] = "\xff";
    ASSERT_EQ(add({"-metric=m", "-file=abc", "1"}).exit_status, 0);
    r = latest({"--textfile=" + dir});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, store_error("--openmetrics cannot carry the user name \xff, which is not UTF-8; nothing written"));
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"vlm_m_tester.prom"});
    // Qt's removal of the root passes over names that are not UTF-8.
    for (const char *ending : {".vlm", ".idx", ".names"})
        std::remove(store_file("m", 1, ending, "\xff").c_str());
}

}  // namespace
