// vlm_dump --every (per UTC or local period) and --by=file (per file, --top, --sort):
// periods across month and week boundaries, filters applied before
// grouping, the order of files with ties, and command lines refused.
#include <string>
#include <vector>

#include <cstdio>
#include <ctime>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

using Summary = VlmDumpTest;

// Seconds since 1970 of a UTC "YYYY-MM-DDTHH:MM:SS", through the C library.
int64_t at(const char *text)
{
    // Zeroing the struct leaves every field that sscanf does not fill, such as tm_isdst and
    // tm_wday, at 0 rather than at stack garbage.
    struct tm tm = {};
    // All six numbers must be read; on a mismatch the test is marked failed, but the function
    // still goes on and returns a time built from whatever fields were filled.
    EXPECT_EQ(sscanf(text, "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                     &tm.tm_sec),
              6)
        << text;
    // struct tm counts years from 1900 and months from 0, so "2026-11-30" becomes tm_year 126 and
    // tm_mon 10.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC, unlike mktime, which applies the local zone, so these times
    // do not depend on TZ, which some tests set for vlm_dump.
    return static_cast<int64_t>(timegm(&tm));
}

// Five records around the end of November 2026 (30 November is a Monday,
// 6 December a Sunday): value, running total
//   11-30 23:00:00 key 2   5   5
//   11-30 23:59:59 key 4  -3   2
//   12-01 00:00:00 key 2   7   4
//   12-06 23:59:59 key 2   1  -2
//   12-07 00:00:00 key 4  10  11
class Boundaries : public Summary {
protected:
    // Each test using this fixture starts from the same five records.
    void SetUp() override
    {
        // The base fixture's SetUp must run before write_store uses its state.
        Summary::SetUp();
        // Each record is {time, key, value}. The running total in the table above adds the latest
        // value of each key. For example, after the third record key 2 holds 7 and key 4 holds -3,
        // giving 4; after the last record it is 1 + 10 = 11.
        write_store("m", {{at("2026-11-30T23:00:00"), 2, 5},
                          {at("2026-11-30T23:59:59"), 4, -3},
                          {at("2026-12-01T00:00:00"), 2, 7},
                          {at("2026-12-06T23:59:59"), 2, 1},
                          {at("2026-12-07T00:00:00"), 4, 10}});
    }

    // Every call prepends -metric=m and expects success with nothing on stderr. The last argument
    // tags each failure so the failing case can be found.
    void expect_output(const std::vector<std::string> &args, const std::string &out)
    {
        std::vector<std::string> all = args;
        all.insert(all.begin(), "-metric=m");
        const process_result r = dump(all);
        EXPECT_EQ(r.exit_status, 0) << all.back();
        EXPECT_EQ(r.err, "") << all.back();
        EXPECT_EQ(r.out, out) << all.back();
    }
};

// The per-period header ends with total1, the running total at the period's end; the per-file
// header below has no such column.
const char period_header[] =
    "period,count,value1_min,value1_mean,value1_median,value1_p90,value1_p99,value1_max,value1_last,value1_sum,total1\n";

TEST_F(Boundaries, MonthsAndWeeksSplitWhereTheCalendarDoes)
{
    // November holds 5 and -3. The percentiles interpolate between sorted values: p90 sits at 0.9
    // of the way from -3 to 5, giving -3 + 0.9 * 8 = 4.2. December holds 7, 1 and 10, so its p90
    // is 7 + 0.8 * 3 = 9.4.
    expect_output({"--every=1mo", "--csv"}, std::string(period_header) +
                                                "2026-11-01T00:00:00Z,2,-3,1.000,1.000,4.200,4.920,5,-3,2,2\n"
                                                "2026-12-01T00:00:00Z,3,1,6.000,7.000,9.400,9.940,10,10,18,11\n");
    // Weeks start on Monday, 30 November, so 6 December 23:59:59 is still in the first week and 7
    // December 00:00:00 starts the next. The first week holds -3, 1, 5 and 7: mean 2.5, median 3
    // and p90 5 + 0.7 * 2 = 6.4.
    expect_output({"--every=1w", "--csv"}, std::string(period_header) +
                                               "2026-11-30T00:00:00Z,4,-3,2.500,3.000,6.400,6.940,7,1,10,-2\n"
                                               "2026-12-07T00:00:00Z,1,10,10.000,10.000,10.000,10.000,10,10,10,11\n");
    // Days with no records, 2 to 5 December, get no line at all.
    expect_output({"--every=1d", "--csv"}, std::string(period_header) +
                                               "2026-11-30T00:00:00Z,2,-3,1.000,1.000,4.200,4.920,5,-3,2,2\n"
                                               "2026-12-01T00:00:00Z,1,7,7.000,7.000,7.000,7.000,7,7,7,4\n"
                                               "2026-12-06T00:00:00Z,1,1,1.000,1.000,1.000,1.000,1,1,1,-2\n"
                                               "2026-12-07T00:00:00Z,1,10,10.000,10.000,10.000,10.000,10,10,10,11\n");
    // Without --csv or --json, the same figures come as right-aligned columns under a padded
    // header.
    expect_output({"--every=1mo"},
                  "period                      count   value1_min      value1_mean    value1_median       value1_p90       value1_p99   value1_max  value1_last            value1_sum       total1\n"
                  "2026-11-01T00:00:00Z            2           -3            1.000            1.000            4.200            4.920            5           -3                     2            2\n"
                  "2026-12-01T00:00:00Z            3            1            6.000            7.000            9.400            9.940           10           10                    18           11\n");
    // JSON gives one object per period, with the statistics of each value in a values array.
    expect_output({"--every=1w", "--json"},
                  "[\n"
                  "{\"period\":\"2026-11-30T00:00:00Z\",\"count\":4,\"values\":[{\"min\":-3,\"mean\":2.500,\"median\":3.000,"
                  "\"p90\":6.400,\"p99\":6.940,\"max\":7,"
                  "\"last\":1,\"sum\":10,\"total\":-2}]},\n"
                  "{\"period\":\"2026-12-07T00:00:00Z\",\"count\":1,\"values\":[{\"min\":10,\"mean\":10.000,\"median\":10.000,"
                  "\"p90\":10.000,\"p99\":10.000,\"max\":10,"
                  "\"last\":10,\"sum\":10,\"total\":11}]}\n"
                  "]\n");
}

TEST_F(Boundaries, FiltersApplyBeforeGrouping)
{
    // --since drops both 30 November records, yet total1 stays -2: key 4's dropped -3 still counts
    // toward the running total, so only the statistics are filtered.
    expect_output({"--every=1w", "--csv", "--since=2026-12-01"}, std::string(period_header) +
                                                                      "2026-11-30T00:00:00Z,2,1,4.000,4.000,6.400,6.940,7,1,8,-2\n"
                                                                      "2026-12-07T00:00:00Z,1,10,10.000,10.000,10.000,10.000,10,10,10,11\n");
    // --last=2 keeps the records 1 and 10, both in December, so only one month remains.
    expect_output({"--every=1mo", "--csv", "--last=2"},
                  std::string(period_header) + "2026-12-01T00:00:00Z,2,1,5.500,5.500,9.100,9.910,10,10,11,11\n");
    // A date alone in --until covers that whole day: both 30 November records stay, and the record
    // at midnight on 1 December goes.
    expect_output({"--every=1mo", "--csv", "--until=2026-11-30"},
                  std::string(period_header) + "2026-11-01T00:00:00Z,2,-3,1.000,1.000,4.200,4.920,5,-3,2,2\n");
    // With every record filtered out, CSV prints only the header and JSON an empty array.
    expect_output({"--every=1mo", "--csv", "--since=2027-01-01"}, period_header);
    expect_output({"--every=1mo", "--json", "--since=2027-01-01"}, "[]\n");
}

// With --local the periods are those of the local calendar: in Paris the
// night of 29 March 2026 loses an hour (02:00 +01:00 becomes 03:00 +02:00),
// so that day lasts 23 hours; the same records fall into other UTC days.
TEST_F(Summary, LocalPeriodsFollowTheLocalCalendarAcrossAChangeOfOffset)
{
    // Times are written in UTC. Key 2 is the only key, so each total is simply the latest value.
    write_store("m", {{at("2026-03-28T22:30:00"), 2, 1},    // 23:30 +01:00 on the 28th
                      {at("2026-03-28T23:30:00"), 2, 2},    // 00:30 +01:00 on the 29th
                      {at("2026-03-29T00:30:00"), 2, 3},    // 01:30 +01:00
                      {at("2026-03-29T01:30:00"), 2, 4},    // 03:30 +02:00
                      {at("2026-03-29T21:59:59"), 2, 5},    // 23:59:59 +02:00
                      {at("2026-03-29T22:00:00"), 2, 6}});  // 00:00 +02:00 on the 30th
    // TZ is passed in the environment of the vlm_dump run, which reads the local calendar from it.
    env["TZ"] = "Europe/Paris";
    // Each case pairs extra arguments with the exact CSV expected.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--every=1d", "--local"},
         std::string(period_header) + "2026-03-28T00:00:00+01:00,1,1,1.000,1.000,1.000,1.000,1,1,1,1\n"
                                      "2026-03-29T00:00:00+01:00,4,2,3.500,3.500,4.700,4.970,5,5,14,5\n"
                                      "2026-03-30T00:00:00+02:00,1,6,6.000,6.000,6.000,6.000,6,6,6,6\n"},
        {{"--every=1d"},
         std::string(period_header) + "2026-03-28T00:00:00Z,2,1,1.500,1.500,1.900,1.990,2,2,3,2\n"
                                      "2026-03-29T00:00:00Z,4,3,4.500,4.500,5.700,5.970,6,6,18,6\n"},
        {{"--every=1h", "--local", "--since=2026-03-29T00:00Z", "--until=2026-03-29T02:00Z"},
         std::string(period_header) + "2026-03-29T01:00:00+01:00,1,3,3.000,3.000,3.000,3.000,3,3,3,3\n"
                                      "2026-03-29T03:00:00+02:00,1,4,4.000,4.000,4.000,4.000,4,4,4,4\n"},
    };
    // On 29 March, local time, the records 2 to 5 give count 4, sum 14 and total 5. That day's
    // label keeps +01:00 because it begins before the change of offset.
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        // With these two arguments inserted at the front, args[2] is the case's own first
        // argument, which labels a failing case.
        args.insert(args.begin(), {"-metric=m", "--csv"});
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << args[2];
    }
}

// A record whose time goes back joins its own period, and the last value
// of a period is that of its last record in the store.
TEST_F(Summary, ARecordBackInTimeJoinsItsPeriod)
{
    // The records are out of time order. Key 4's value 4 is stored last but falls in November, so
    // it is November's last value. At that point key 2 holds 5, so November's total is 5 + 4 = 9.
    // December's total, 5, is the running total after its last stored record, 11:00.
    write_store("m", {{at("2026-12-01T10:00:00"), 2, 1}, {at("2026-11-30T10:00:00"), 2, 3},
                      {at("2026-12-01T11:00:00"), 2, 5}, {at("2026-11-30T09:00:00"), 4, 4}});
    const process_result r = dump({"-metric=m", "--every=1mo", "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, std::string(period_header) + "2026-11-01T00:00:00Z,2,3,3.500,3.500,3.900,3.990,4,4,7,9\n"
                                                  "2026-12-01T00:00:00Z,2,1,3.000,3.000,4.600,4.960,5,5,6,5\n");
}

// Four files, three of them sharing the highest value 9 (key 6 has no name):
//   key 2 src/b.c: 9, 1      key 4 src/a.c: 9
//   key 6 (none): 9, 9, 0    key 8 src/c.c: 2
class Files : public Summary {
protected:
    void SetUp() override
    {
        Summary::SetUp();
        const int64_t t = at("2026-12-01T00:00:00");
        // The records are one second apart: key 2 gets 9 then 1, key 4 gets 9, key 6 gets 9, 9 and
        // 0, and key 8 gets 2.
        write_store("m", {{t, 2, 9}, {t + 1, 4, 9}, {t + 2, 6, 9}, {t + 3, 2, 1}, {t + 4, 6, 9}, {t + 5, 8, 2},
                          {t + 6, 6, 0}});
        // Key 6 is left out of the names file, so it has no name.
        write_file_bytes(store_file("m", 1, ".names"),
                         "0x00000002\tsrc/b.c\n0x00000004\tsrc/a.c\n0x00000008\tsrc/c.c\n");
    }

    // The first CSV field of each line after the header.
    std::vector<std::string> keys(const std::vector<std::string> &args)
    {
        // The CSV output is parsed so that only the order of keys is compared.
        std::vector<std::string> all = {"-metric=m", "--by=file", "--csv"};
        all.insert(all.end(), args.begin(), args.end());
        const process_result r = dump(all);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> found;
        // Starting at the first newline skips the header, and the check line + 1 < size stops at
        // the final newline instead of reading an empty line.
        for (size_t line = r.out.find('\n'); line != std::string::npos && line + 1 < r.out.size();
             line = r.out.find('\n', line + 1))
            found.push_back(r.out.substr(line + 1, r.out.find(',', line) - line - 1));
        return found;
    }
};

TEST_F(Files, TopFilesComeHeaviestFirstWithTiesByName)
{
    // The three files with max 9 tie: the unnamed key 6 comes first, then src/a.c before src/b.c;
    // key 8 falls outside --top=3.
    process_result r = dump({"-metric=m", "--by=file", "--top=3", "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // Key 6 holds 9, 9 and 0: mean 6, median 9, p90 at position 1.8 between 9 and 9 giving 9, sum
    // 18, last 0. Its name field is empty.
    EXPECT_EQ(r.out, "key,name,count,value1_min,value1_mean,value1_median,value1_p90,value1_p99,value1_max,value1_last,value1_sum\n"
                     "0x00000006,,3,0,6.000,9.000,9.000,9.000,9,0,18\n"
                     "0x00000004,src/a.c,1,9,9.000,9.000,9.000,9.000,9,9,9\n"
                     "0x00000002,src/b.c,2,1,5.000,5.000,8.200,8.920,9,1,10\n");
    // In the table, the file column shows the name, or the key when the file has no name.
    r = dump({"-metric=m", "--by=file", "--top=2"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "file              count   value1_min      value1_mean    value1_median       value1_p90       value1_p99   value1_max  value1_last            value1_sum\n"
                     "0x00000006            3            0            6.000            9.000            9.000            9.000            9            0                    18\n"
                     "src/a.c               1            9            9.000            9.000            9.000            9.000            9            9                     9\n");
    r = dump({"-metric=m", "--by=file", "--top=1", "--json"});
    EXPECT_EQ(r.exit_status, 0);
    // A file without a name gets JSON null, not an empty string.
    EXPECT_EQ(r.out, "[\n{\"key\":\"0x00000006\",\"name\":null,\"count\":3,\"values\":[{\"min\":0,\"mean\":6.000,"
                     "\"median\":9.000,\"p90\":9.000,\"p99\":9.000,\"max\":9,\"last\":0,\"sum\":18}]}\n]\n");

    const std::vector<std::string> by_max = {"0x00000006", "0x00000004", "0x00000002", "0x00000008"};
    // Without --top every file is listed, ordered by max, as with --sort=max.
    EXPECT_EQ(keys({}), by_max);
    EXPECT_EQ(keys({"--sort=max"}), by_max);
    // By mean: 9 for key 4, 6 for key 6, 5 for key 2, 2 for key 8.
    EXPECT_EQ(keys({"--sort=mean"}), std::vector<std::string>({"0x00000004", "0x00000006", "0x00000002", "0x00000008"}));
    // By last value: 9, 2, 1, 0.
    EXPECT_EQ(keys({"--sort=last"}), std::vector<std::string>({"0x00000004", "0x00000008", "0x00000002", "0x00000006"}));
    // Counts are 3, 2, 1 and 1. The tie between key 4 and key 8 goes to src/a.c before src/c.c.
    EXPECT_EQ(keys({"--sort=count", "--top=4"}),
              std::vector<std::string>({"0x00000006", "0x00000002", "0x00000004", "0x00000008"}));
    // A --top above the number of files simply lists them all.
    EXPECT_EQ(keys({"--top=99"}), by_max);
    // Filters first: the last three records only.
    EXPECT_EQ(keys({"--last=3", "--sort=count"}), std::vector<std::string>({"0x00000006", "0x00000008"}));
    // The --until time is inclusive, so it keeps the records at t and t+1. Each file has one value
    // 9, so the two tie and src/a.c comes before src/b.c.
    EXPECT_EQ(keys({"--until=2026-12-01T00:00:01"}), std::vector<std::string>({"0x00000004", "0x00000002"}));
}

TEST_F(Summary, WrongSummaryCommandLinesAreRefused)
{
    // The store holds one record, so each refusal comes from the command line and not from an
    // empty store.
    write_store("m", {{1000, 2, 1}});
    struct refusal {
        std::vector<std::string> args;
        std::string first_line;
    };
    // --top and --sort need --by=file, --every takes only the listed periods, and --every and --by
    // each exclude the other and --latest.
    const refusal cases[] = {
        {{"--top=3"}, "Error: --top goes with --by=file"},
        {{"--sort=mean"}, "Error: --sort goes with --by=file"},
        {{"--every=1d", "--top=3"}, "Error: --top goes with --by=file"},
        {{"--by=file", "--top=0"}, "Error: --top takes a number of files from 1, not '0'"},
        {{"--by=file", "--top=x"}, "Error: --top takes a number of files from 1, not 'x'"},
        {{"--by=file", "--sort=minimum"}, "Error: --sort takes STAT or STAT:VALUE, STAT one of count, min, mean, median, "
                                          "p90, p99, max, sum, last, VALUE a value's number from 1 or its label, not "
                                          "'minimum'"},
        {{"--by=dir"}, "Error: --by takes file, not 'dir'"},
        {{"--every=0d"}, "Error: --every takes a period (1h, 6h, 1d, 1w, 1mo), not '0d'"},
        {{"--every=1y"}, "Error: --every takes a period (1h, 6h, 1d, 1w, 1mo), not '1y'"},
        {{"--every="}, "Error: --every takes a period (1h, 6h, 1d, 1w, 1mo), not ''"},
        {{"--every=1d", "--by=file"},
         "Error: --every cannot be combined with --by: a summary is per period or per file; for one file's "
         "periods use --file=NAME with --every"},
        {{"--every=1d", "--latest"}, "Error: --every cannot be combined with --latest"},
        {{"--by=file", "--check"}, "Error: --by cannot be combined with --check"},
        {{"--by=file", "--latest"}, "Error: --by cannot be combined with --latest"},
    };
    for (const refusal &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-metric=m");
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 2) << c.first_line;
        EXPECT_EQ(r.out, "") << c.first_line;
        // Each refusal exits 2 and prints its error line followed by the help hint, the only line
        // the shipper gives for such command lines.
        EXPECT_EQ(r.err, c.first_line + "\nRun vlm_dump --help for the options.\n");
    }
}

}  // namespace
