// vlm_dump --before --after on generated stores with planted changes, --builds
// and --gap, local dates on the command line, and the lines refused.
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dump/c_library_time.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

struct planted_record {
    int64_t time;
    std::string name;
    int32_t value;
};

class Changes : public VlmDumpTest {
protected:
    // Writes the one-value store m of records (oldest first) with its index
    // and names catalogue, as vlm_add would have written them.
    void write_named_store(const std::vector<planted_record> &records)
    {
        std::vector<std::array<int64_t, 3>> rows;
        std::map<uint32_t, std::string> names;
        std::string catalogue;
        for (const planted_record &r : records) {
            const uint32_t key = key_of(r.name);
            rows.push_back({r.time, static_cast<int64_t>(key), r.value});
            if (names.emplace(key, r.name).second) {
                char line[16];
                snprintf(line, sizeof line, "0x%08x\t", key);
                catalogue += line + r.name + "\n";
            }
        }
        write_store("m", rows);
        write_file_bytes(store_file("m", 1, ".names"), catalogue);
    }

    // Six daily builds from 2026-12-01 09:00 UTC, a record every 5 seconds:
    // in each, 6 compiles of each of 40 files whose times only have noise
    // (8%), of src/slow.c (60% slower from the fourth build on) and of
    // src/fast.c (30% faster from it); src/gone.c only in the first three
    // builds, src/new.c only in the last three, src/few.c once in the first
    // and the last build, twice as slow in the last. Fixed seed.
    std::vector<planted_record> planted()
    {
        std::mt19937 random(2026);
        std::normal_distribution<double> noise(1.0, 0.08);
        std::vector<planted_record> records;
        for (int build = 1; build <= 6; ++build) {
            int64_t t = 1796115600 + (build - 1) * 86400;  // 2026-12-01T09:00:00Z, then a day apart
            const bool after = build >= 4;
            std::vector<std::string> files;
            for (int i = 0; i < 40; ++i) {
                char name[32];
                snprintf(name, sizeof name, "src/noisy%02d.c", i);
                files.push_back(name);
            }
            files.push_back("src/slow.c");
            files.push_back("src/fast.c");
            files.push_back(after ? "src/new.c" : "src/gone.c");
            for (int round = 0; round < 6; ++round) {
                for (const std::string &name : files) {
                    double base = 1000 + 20 * (name.size() % 7);
                    if (name == "src/slow.c" && after)
                        base *= 1.6;
                    if (name == "src/fast.c" && after)
                        base *= 0.7;
                    records.push_back({t, name, static_cast<int32_t>(base * noise(random))});
                    t += 5;
                }
            }
            if (build == 1 || build == 6) {
                records.push_back({t, "src/few.c", build == 1 ? 500 : 1000});
                t += 5;
            }
        }
        return records;
    }

    process_result dump_m(std::vector<std::string> args)
    {
        args.insert(args.begin(), "-metric=m");
        return dump(args);
    }
};

// The CSV's lines, header first, each split at commas (no name here holds
// one).
std::vector<std::vector<std::string>> csv_rows(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream cells(line);
        while (std::getline(cells, field, ','))
            fields.push_back(field);
        if (!line.empty() && line.back() == ',')
            fields.push_back("");
        rows.push_back(fields);
    }
    return rows;
}

TEST_F(Changes, FindsThePlantedChangesAtTheEndsAndFlagsNoNoise)
{
    write_named_store(planted());
    for (const std::vector<std::string> &ranges :
         {std::vector<std::string>{"--before=2026-12-01..2026-12-03", "--after=2026-12-04..2026-12-06"},
          std::vector<std::string>{"--before=..2026-12-03T23:00Z", "--after=2026-12-04.."}}) {
        std::vector<std::string> args = ranges;
        args.push_back("--csv");
        const process_result r = dump_m(args);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto rows = csv_rows(r.out);
        ASSERT_EQ(rows[0], (std::vector<std::string>{"key", "name", "value", "presence", "before_count",
                                                     "before_median", "before_p90", "after_count", "after_median",
                                                     "after_p90", "change", "change_percent", "p_value", "flag"}));
        // 40 noisy files, slow, fast, few, then new and gone: one row each.
        ASSERT_EQ(rows.size(), 1u + 45u);
        std::map<std::string, std::vector<std::string>> by_name;
        for (size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 14u) << i;
            by_name[rows[i][1]] = rows[i];
        }
        EXPECT_EQ(rows[1][1], "src/slow.c");
        EXPECT_EQ(rows[1][13], "slower");
        EXPECT_EQ(rows[1][4], "18");
        EXPECT_EQ(rows[1][7], "18");
        // The relative change is that of the medians, near the planted 60%.
        const double slow = std::stod(rows[1][11]);
        EXPECT_GT(slow, 50.0);
        EXPECT_LT(slow, 70.0);
        // The last rows: the file new in the after range, then the one gone.
        EXPECT_EQ(rows[44][1], "src/new.c");
        EXPECT_EQ(rows[44][3], "new");
        EXPECT_EQ(rows[44][4], "0");
        EXPECT_EQ(rows[44][5], "");
        EXPECT_EQ(rows[44][7], "18");
        EXPECT_EQ(rows[44][13], "");
        EXPECT_EQ(rows[45][1], "src/gone.c");
        EXPECT_EQ(rows[45][3], "gone");
        EXPECT_EQ(rows[45][7], "0");
        EXPECT_EQ(rows[45][10], "");
        // Before them, src/few.c with too few values to be tested, and
        // before it the fastest change among the tested: src/fast.c.
        EXPECT_EQ(rows[43][1], "src/few.c");
        EXPECT_EQ(rows[42][1], "src/fast.c");
        EXPECT_EQ(rows[42][13], "faster");
        const double fast = std::stod(rows[42][11]);
        EXPECT_GT(fast, -40.0);
        EXPECT_LT(fast, -20.0);
        // One sample a side is shown, never tested nor flagged, even at +100%.
        const auto &few = by_name.at("src/few.c");
        EXPECT_EQ(few[4], "1");
        EXPECT_EQ(few[11], "100.0");
        EXPECT_EQ(few[12], "");
        EXPECT_EQ(few[13], "");
        // No noisy file is flagged, and the tested ones are in the order of
        // their relative change.
        double previous = 1e9;
        for (size_t i = 1; i <= 42; ++i) {
            if (rows[i][1].rfind("src/noisy", 0) == 0) {
                EXPECT_EQ(rows[i][13], "") << rows[i][1];
                EXPECT_EQ(rows[i][3], "") << rows[i][1];
            }
            const double percent = std::stod(rows[i][11]);
            EXPECT_LE(percent, previous) << rows[i][1];
            previous = percent;
        }
    }
}

TEST_F(Changes, BuildsAreFoundAtGapsAndNamedFromEitherEnd)
{
    write_named_store(planted());
    // Each build: 43 files 6 times (and src/few.c in the first and last).
    std::string expected = "build,start,end,records,files\n";
    for (int build = 1; build <= 6; ++build) {
        const int64_t start = 1796115600 + (build - 1) * 86400;
        const int records = 43 * 6 + (build == 1 || build == 6 ? 1 : 0);
        expected += std::to_string(build) + "," + iso(start) + "," + iso(start + 5 * (records - 1)) + "," +
                    std::to_string(records) + "," + std::to_string(build == 1 || build == 6 ? 44 : 43) + "\n";
    }
    process_result r = dump_m({"--builds", "--csv"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    // A gap longer than a day makes one build; --since keeps the last two.
    r = dump_m({"--builds", "--csv", "--gap=1d1h"});
    EXPECT_EQ(r.out, "build,start,end,records,files\n1," + iso(1796115600) + "," +
                         iso(1796115600 + 5 * 86400 + 5 * 258) + ",1550,45\n");
    r = dump_m({"--builds", "--json", "--since=2026-12-05"});
    EXPECT_EQ(r.out, "[\n{\"build\":1,\"start\":\"2026-12-05T09:00:00Z\",\"end\":\"2026-12-05T09:21:25Z\","
                     "\"records\":258,\"files\":43},\n"
                     "{\"build\":2,\"start\":\"2026-12-06T09:00:00Z\",\"end\":\"2026-12-06T09:21:30Z\","
                     "\"records\":259,\"files\":44}\n]\n");
    r = dump_m({"--builds"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              "build  start                 end                       records        files\n");
    EXPECT_NE(r.out.find("\n    6  2026-12-06T09:00:00Z  2026-12-06T09:21:30Z          259           44\n"),
              std::string::npos)
        << r.out;

    // The last two builds, as a table: the ranges first.
    r = dump_m({"--before=build:-2", "--after=build:-1"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("\n\n") + 2),
              "range   build  from                  to                        records        files\n"
              "before      5  2026-12-05T09:00:00Z  2026-12-05T09:21:25Z          258           43\n"
              "after       6  2026-12-06T09:00:00Z  2026-12-06T09:21:30Z          259           44\n\n");
    // src/few.c is new in the last build (it was not in the fifth), and
    // build:1 against build:6 sees it in both.
    EXPECT_NE(r.out.find("\nsrc/few.c "), std::string::npos);
    EXPECT_NE(r.out.find("  new\n"), std::string::npos);
    r = dump_m({"--before=build:1", "--after=build:-1", "--json", "--top=1"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("\"changes\"")),
              "{\"before\":{\"build\":1,\"from\":\"2026-12-01T09:00:00Z\",\"to\":\"2026-12-01T09:21:30Z\","
              "\"records\":259,\"files\":44},\n\"after\":{\"build\":6,\"from\":\"2026-12-06T09:00:00Z\","
              "\"to\":\"2026-12-06T09:21:30Z\",\"records\":259,\"files\":44},\n");
    EXPECT_NE(r.out.find("\"name\":\"src/slow.c\""), std::string::npos) << r.out;
    // Six values a side cannot reach the test's significance: the +60% is
    // shown first, but not flagged.
    // Its medians are those of six values each, the mean of the middle two
    // (1091.5 and 1706.5): a change of 615, 56.3% of the first.
    EXPECT_NE(r.out.find("\"change\":615.000,\"change_percent\":56.3,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"flag\":null}\n]}\n"), std::string::npos) << r.out;

    // A build the store does not hold: status 1, said so.
    r = dump_m({"--before=build:-7", "--after=build:-1"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("build:-7 names no build of m.tester.1, which holds 6"), std::string::npos) << r.err;
}

TEST_F(Changes, ChartsTheMostChangedFiles)
{
    write_named_store(planted());
    const process_result r =
        dump_m({"--before=build:-4", "--after=build:-3", "--svg=-", "--top=2", "--size=400x200"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("<svg ", 0), 0u);
    EXPECT_NE(r.out.find(">src/slow.c</text>"), std::string::npos);
    EXPECT_NE(r.out.find(">src/fast.c</text>"), std::string::npos);
    EXPECT_EQ(r.out.find("src/noisy"), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - 7), "</svg>\n");
}

// With --local a date is a day of the local calendar: in New York 10
// December 2026 begins at 05:00 UTC.
TEST_F(Changes, LocalDatesBeginAtLocalMidnight)
{
    write_store("m", {{1796878799, 2, 1},    // 2026-12-10T04:59:59Z, 23:59:59 on the 9th in New York
                      {1796878800, 2, 2},    // 2026-12-10T05:00:00Z, local midnight
                      {1796965199, 2, 3}});  // 2026-12-11T04:59:59Z, the end of the local 10th
    env["TZ"] = "America/New_York";
    const struct {
        std::vector<std::string> args;
        std::string values;  // of the records selected, in order
    } cases[] = {
        {{"--since=2026-12-10"}, "1,2,3"},
        {{"--since=2026-12-10", "--local"}, "2,3"},
        {{"--local", "--since=2026-12-10"}, "2,3"},
        {{"--until=2026-12-09", "--local"}, "1"},
        {{"--until=2026-12-09"}, ""},
        {{"--since=2026-12-10", "--until=2026-12-10", "--local"}, "2,3"},
        {{"--since=2026-12-10T00:00", "--local", "--until=2026-12-10T23:59"}, "2"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--csv");
        const process_result r = dump_m(args);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        std::string values;
        const auto rows = csv_rows(r.out);
        for (size_t i = 1; i < rows.size(); ++i)
            values += (i > 1 ? "," : "") + rows[i][3];
        EXPECT_EQ(values, c.values) << c.args[0] << " " << c.args.back();
    }
}

TEST_F(Changes, RefusesLinesThatCannotBeAnswered)
{
    write_store("m", {{1796878799, 2, 1}});
    const struct {
        std::vector<std::string> args;
        std::string first_line;
    } cases[] = {
        {{"--since=2026-12-12", "--until=2026-12-10"},
         "Error: --since 2026-12-12 is later than --until 2026-12-10: no record lies between them"},
        {{"--since=now-1d", "--until=now-2d", "--every=1d"},
         "Error: --since now-1d is later than --until now-2d: no record lies between them"},
        {{"--before=build:-1"}, "Error: --before needs --after=RANGE, the records to compare"},
        {{"--after=..today"}, "Error: --after needs --before=RANGE, the records to compare with"},
        {{"--before=2026-12-10", "--after=build:-1"},
         "Error: --before takes a range TIME..TIME (either side may be left out, the first not after the "
         "second) or a build (build:-1 the last, build:1 the first), not '2026-12-10'"},
        {{"--before=build:-2", "--after=today..yesterday"},
         "Error: --after takes a range TIME..TIME (either side may be left out, the first not after the "
         "second) or a build (build:-1 the last, build:1 the first), not 'today..yesterday'"},
        {{"--before=build:-2", "--after=build:-1", "--since=today"}, "Error: --before cannot be combined with --since"},
        {{"--before=build:-2", "--after=build:-1", "--by=file"}, "Error: --before cannot be combined with --by"},
        {{"--before=build:-2", "--after=build:-1", "--latest"}, "Error: --before cannot be combined with --latest"},
        {{"--gap=5m"}, "Error: --gap goes with --builds or with --before and --after"},
        {{"--builds", "--gap=0s"}, "Error: --gap takes a duration from 1s to 366d (10m, 1h30m), not '0s'"},
        {{"--builds", "--gap=10"}, "Error: --gap takes a duration from 1s to 366d (10m, 1h30m), not '10'"},
        {{"--builds", "--by=file"}, "Error: --by cannot be combined with --builds"},
        {{"--builds", "--latest"}, "Error: --builds cannot be combined with --latest"},
    };
    for (const auto &c : cases) {
        const process_result r = dump_m(c.args);
        EXPECT_EQ(r.exit_status, 2) << c.first_line;
        EXPECT_EQ(r.out, "") << c.first_line;
        EXPECT_EQ(r.err, c.first_line + "\nRun vlm_dump --help for the options.\n");
    }
}

// A range whose two ends are both left out is refused for that reason, not
// with the text of the forms (which says that either end may be left out);
// a range with one end left out is still taken.
TEST_F(Changes, RefusesARangeWithNoEndForThatReason)
{
    write_store("m", {{1796878799, 2, 1}});
    const struct {
        std::vector<std::string> args;
        std::string first_line;
    } cases[] = {
        {{"--before=..", "--after=build:-1"},
         "Error: --before needs at least one end of its range: '..' leaves out both (give TIME.., ..TIME, "
         "TIME..TIME or a build such as build:-1)"},
        {{"--before=build:-1", "-after", ".."},
         "Error: -after needs at least one end of its range: '..' leaves out both (give TIME.., ..TIME, "
         "TIME..TIME or a build such as build:-1)"},
        {{"--before=build:-1", "--after=..."},
         "Error: --after takes a range TIME..TIME (either side may be left out, the first not after the "
         "second) or a build (build:-1 the last, build:1 the first), not '...'"},
    };
    for (const auto &c : cases) {
        const process_result r = dump_m(c.args);
        EXPECT_EQ(r.exit_status, 2) << c.first_line;
        EXPECT_EQ(r.out, "") << c.first_line;
        EXPECT_EQ(r.err, c.first_line + "\nRun vlm_dump --help for the options.\n");
    }
    const process_result open_end = dump_m({"--before=..2026-12-07", "--after=now-7d..", "--csv"});
    EXPECT_EQ(open_end.exit_status, 0) << open_end.err;
}

}  // namespace
