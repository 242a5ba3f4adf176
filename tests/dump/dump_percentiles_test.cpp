// vlm_dump's summaries beyond min, mean and max: exact median, p90 and p99
// checked against a reference over a table of generated stores, --sort by
// any statistic of any value, each period's sum beside the running total,
// the directory shared by the files shown, and the sparkline column.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dump/vlm_dump_fixture.h"
#include "tests/support/store_bytes.h"
#include "tests/dump/percentile_reference.h"

namespace {

// A record of a store of any number of values.
struct row {
    // Seconds since the epoch; the reference grouping rounds it down to a multiple of a day to
    // find the record's UTC day.
    int64_t time;
    // Records that share a key form one file group, and that group has one index entry, which
    // points at its latest record.
    uint32_t key;
    // One entry per value of the store; write_rows reads the first count entries, so each row
    // needs at least that many.
    std::vector<int32_t> values;
};


// Splits at every separator and keeps empty fields between separators, but getline yields no field
// after a final separator: "a,,b," gives a, an empty field and b, and an empty line gives no
// fields at all.
std::vector<std::string> split(const std::string &line, char by)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, by);)
        fields.push_back(field);
    return fields;
}

// The lines of text, without their line feeds.
std::vector<std::string> lines(const std::string &text)
{
    // Since split drops the empty field after a final line feed, output that ends in one yields
    // exactly one entry per line, and the data rows are the entries after the header.
    return split(text, '\n');
}

// Fixture that adds to VlmDumpTest a writer for stores of any number of values and a vlm_dump run
// that must succeed.
class Percentiles : public VlmDumpTest {
protected:
    // Writes metric's store of count values, totals replayed, with its index.
    void write_rows(const std::string &metric, int count, const std::vector<row> &rows)
    {
        // Totals follow the store's rule: each value's total is the sum, over all keys, of every
        // key's latest value, so each record moves it by the difference from its key's previous
        // value. For 5 on key 2, then 7 on key 4, then 1 on key 2, total1 goes 5, 12, 8.
        std::string db, index;
        std::vector<uint32_t> keys, offsets;
        // Each key's latest values; a key seen for the first time starts from zeros, so its first
        // record adds its values in full.
        std::map<uint32_t, std::vector<int32_t>> latest;
        // Unsigned, so totals wrap modulo 2^32 instead of overflowing a signed int; each is
        // written back as int32.
        std::vector<uint32_t> totals(static_cast<size_t>(count), 0);
        // Record r starts at byte r * size: 8 bytes for time and key, then 8 for each value with
        // its total.
        const size_t size = 8 + 8 * static_cast<size_t>(count);
        for (size_t r = 0; r < rows.size(); ++r) {
            const row &x = rows[r];
            auto found = latest.find(x.key);
            // keys and offsets are parallel and keep the order in which keys first appear, which
            // becomes the order of the index entries.
            if (found == latest.end()) {
                found = latest.emplace(x.key, std::vector<int32_t>(static_cast<size_t>(count), 0)).first;
                keys.push_back(x.key);
                offsets.push_back(0);
            }
            // Each record of a key overwrites that key's offset, so the index ends up pointing at
            // the key's latest record.
            offsets[static_cast<size_t>(std::find(keys.begin(), keys.end(), x.key) - keys.begin())] =
                static_cast<uint32_t>(r * size);
            db += le_words({x.time, x.key});
            for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
                // Both sides are cast to unsigned, so a change such as INT32_MIN after INT32_MAX
                // wraps instead of overflowing.
                totals[i] += static_cast<uint32_t>(x.values[i]) - static_cast<uint32_t>(found->second[i]);
                found->second[i] = x.values[i];
                // Each value is written beside the total as it stands after this record.
                db += le_words({x.values[i], static_cast<int32_t>(totals[i])});
            }
        }
        // One index entry per key: the key, then the byte offset of its latest record.
        for (size_t k = 0; k < keys.size(); ++k)
            index += le_words({keys[k], offsets[k]});
        write_file_bytes(store_file(metric, count, ".vlm"), db);
        write_file_bytes(store_file(metric, count, ".idx"), index);
    }

    // Runs vlm_dump and checks exit status 0 and an empty stderr. These checks do not stop the
    // test, so the result is returned either way for the caller to inspect.
    process_result ok(std::vector<std::string> args)
    {
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r;
    }
};

// Seconds in a day, used both to space record times and to find the reference's day boundaries.
const int64_t day = 86400;
const int64_t start = 1796083200;  // 2026-12-01T00:00:00Z

TEST_F(Percentiles, EveryGroupMatchesTheReference)
{
    // A fixed seed makes the generated stores the same on every run.
    std::mt19937 random(7);
    // wide spans all of int32; small spans only -50 to 50.
    std::uniform_int_distribution<int32_t> wide(INT32_MIN, INT32_MAX), small(-50, 50);
    struct store_case {
        const char *what;
        std::vector<row> rows;
    };
    // The entries with no rows are filled in below by index, so their positions must stay as
    // listed: 2 odd count, 3 even count, 4 equal values, 5 negative values, 7 many keys.
    std::vector<store_case> cases = {
        {"one record", {{start, 2, {5}}}},
        {"two records", {{start, 2, {5}}, {start + 1, 2, {8}}}},
        {"odd count", {}},
        {"even count", {}},
        {"equal values", {}},
        {"negative values", {}},
        {"32-bit extremes", {{start, 2, {INT32_MIN}}, {start + 1, 2, {INT32_MAX}}, {start + 2, 4, {INT32_MAX}},
                             {start + 3, 4, {INT32_MAX}}, {start + 4, 4, {INT32_MIN}}, {start + day, 6, {INT32_MIN}},
                             {start + day + 1, 6, {INT32_MIN}}}},
        {"many keys", {}},
    };
    // Seven records of one key give an odd count, with a single middle value.
    for (int i = 0; i < 7; ++i)
        cases[2].rows.push_back({start + i, 2, {small(random)}});
    // Eight records an hour apart give an even count, with no single middle value; multiplying by
    // 1000 spreads the values apart.
    for (int i = 0; i < 8; ++i)
        cases[3].rows.push_back({start + i * 3600, 2, {small(random) * 1000}});
    // Nine records of -3 alternate keys 2 and 4, five on key 2 and four on key 4, so in every
    // group each statistic except count and sum is -3.
    for (int i = 0; i < 9; ++i)
        cases[4].rows.push_back({start + i, static_cast<uint32_t>(2 + 2 * (i % 2)), {-3}});
    // small + 50 lies in 0 to 100, so the values run from -1 down to -101, all negative.
    for (int i = 0; i < 12; ++i)
        cases[5].rows.push_back({start + i * 7200, 2, {-1 - (small(random) + 50)}});
    // 3000 records five minutes apart span eleven UTC days. Keys are even numbers from 2 to 500,
    // and every tenth value is drawn from all of int32, so groups mix small and extreme values.
    for (int i = 0; i < 3000; ++i)
        cases[7].rows.push_back({start + i * 300, static_cast<uint32_t>(2 * (1 + random() % 250)),
                                 {i % 10 == 0 ? wide(random) : small(random)}});

    // Each case rewrites store m, so each vlm_dump run sees only that case's records.
    for (const store_case &c : cases) {
        SCOPED_TRACE(c.what);
        write_rows("m", 1, c.rows);
        // The groups as the reference sees them: per key, per UTC day.
        std::map<std::string, std::vector<int32_t>> by_key, by_day;
        for (const row &x : c.rows) {
            char key[16], when[32];
            // Formatted like the dump's key column, so the first CSV field looks it up directly.
            snprintf(key, sizeof key, "0x%08x", x.key);
            // Rounds the time down to the start of its UTC day, then formats it like the dump's
            // period label.
            const time_t t = static_cast<time_t>(x.time - x.time % day);
            strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", gmtime(&t));
            by_key[key].push_back(x.values[0]);
            by_day[when].push_back(x.values[0]);
        }
        // Each grouping is checked against its own reference map: file groups keyed by hex key,
        // day groups keyed by the day's start.
        for (const auto &grouping : {std::make_pair(std::string("--by=file"), &by_key),
                                     std::make_pair(std::string("--every=1d"), &by_day)}) {
            const std::vector<std::string> out = lines(ok({"-metric=m", grouping.first, "--csv"}).out);
            ASSERT_FALSE(out.empty());
            const std::vector<std::string> header = split(out[0], ',');
            // Rows by file start with key and name, and rows by period with the period alone, so
            // count sits in column 2 or in column 1.
            const size_t first = grouping.first == "--by=file" ? 2 : 1;  // the count's column
            // From the count column on, the header must list these statistics in this order; for
            // periods, the last column, the running total after value1_sum, is left out of the
            // comparison.
            ASSERT_EQ(std::vector<std::string>(header.begin() + static_cast<ptrdiff_t>(first), header.end() - (first == 1)),
                      std::vector<std::string>({"count", "value1_min", "value1_mean", "value1_median", "value1_p90",
                                                "value1_p99", "value1_max", "value1_last", "value1_sum"}));
            // One data line per reference group, so a missing or extra group fails here.
            EXPECT_EQ(out.size() - 1, grouping.second->size()) << grouping.first;
            for (size_t l = 1; l < out.size(); ++l) {
                const std::vector<std::string> f = split(out[l], ',');
                ASSERT_TRUE(grouping.second->count(f[0])) << out[l];
                const std::vector<int32_t> &values = grouping.second->at(f[0]);
                // Summed as int64, because the sum of a group's int32 values can leave the int32
                // range once extreme values are mixed in.
                int64_t sum = 0;
                for (const int32_t v : values)
                    sum += v;
                // Offsets from count follow the header: +1 min, +3 median, +4 p90, +5 p99, +6 max,
                // +8 sum; mean at +2 and last at +7 are not checked in this test.
                EXPECT_EQ(f[first], std::to_string(values.size())) << out[l];
                EXPECT_EQ(f[first + 1], std::to_string(*std::min_element(values.begin(), values.end()))) << out[l];
                EXPECT_EQ(f[first + 3], percentile_reference(values, 50)) << grouping.first << " " << out[l];
                EXPECT_EQ(f[first + 4], percentile_reference(values, 90)) << grouping.first << " " << out[l];
                EXPECT_EQ(f[first + 5], percentile_reference(values, 99)) << grouping.first << " " << out[l];
                EXPECT_EQ(f[first + 6], std::to_string(*std::max_element(values.begin(), values.end()))) << out[l];
                EXPECT_EQ(f[first + 8], std::to_string(sum)) << out[l];
            }
        }
    }
}

// Two values, labelled: each statistic and value ranks the three files
// differently.
//   a.c (key 2): compile 10, 10, 100   object 500, 500, 100
//   b.c (key 4): compile 50, 50        object 900, 50
//   c.c (key 6): compile 20, 30, 40, 45  object 200 each
class Ranked : public Percentiles {
protected:
    // The records cycle through keys 2, 4 and 6 in time order, so each file's last values are the
    // last ones listed for it above: 100 and 100 for a.c, 50 and 50 for b.c, 45 and 200 for c.c.
    void SetUp() override
    {
        Percentiles::SetUp();
        write_rows("m", 2,
                   {{start, 2, {10, 500}}, {start + 1, 4, {50, 900}}, {start + 2, 6, {20, 200}},
                    {start + 3, 2, {10, 500}}, {start + 4, 6, {30, 200}}, {start + 5, 4, {50, 50}},
                    {start + 6, 6, {40, 200}}, {start + 7, 2, {100, 100}}, {start + 8, 6, {45, 200}}});
        // Catalogue of names, one tab-separated key and name per line.
        write_file_bytes(store_file("m", 2, ".names"), "0x00000002\ta.c\n0x00000004\tb.c\n0x00000006\tc.c\n");
    }

    // Returns the file names in the order vlm_dump lists them for the given sort, each followed by
    // a space; only data lines start with 0x, so the CSV header is skipped.
    std::string order(const std::string &sort)
    {
        const process_result r = ok({"-metric=m", "--by=file", "--csv", "--labels=compile,object", sort});
        std::string names;
        for (const std::string &line : lines(r.out))
            if (line.rfind("0x", 0) == 0)
                names += split(line, ',')[1] + " ";
        return names;
    }
};

TEST_F(Ranked, AnyStatisticOfAnyValueOrdersTheFiles)
{
    // Files rank from the highest statistic down, and a STAT alone uses value 1. For example,
    // --sort=median takes compile medians 50 for b.c, 35 for c.c and 10 for a.c; --sort=p90 gives
    // a.c 82, b.c 50, c.c 43.5; --sort=min:2 gives c.c 200, a.c 100, b.c 50.
    const struct {
        const char *sort;
        const char *order;
    } cases[] = {
        {"--sort=max", "a.c b.c c.c "},         {"--sort=max:1", "a.c b.c c.c "},
        {"--sort=median", "b.c c.c a.c "},      {"--sort=median:compile", "b.c c.c a.c "},
        {"--sort=p90", "a.c b.c c.c "},         {"--sort=sum", "c.c a.c b.c "},
        {"--sort=min", "b.c c.c a.c "},         {"--sort=mean", "b.c a.c c.c "},
        {"--sort=count", "c.c a.c b.c "},       {"--sort=max:object", "b.c a.c c.c "},
        {"--sort=max:2", "b.c a.c c.c "},       {"--sort=median:object", "a.c b.c c.c "},
        {"--sort=min:2", "c.c a.c b.c "},       {"--sort=sum:object", "a.c b.c c.c "},
        {"--sort=p99:object", "b.c a.c c.c "},  {"--sort=last:object", "c.c a.c b.c "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(order(c.sort), c.order) << c.sort;
}

TEST_F(Ranked, AStatisticOrValueNotThereIsRefused)
{
    // Refused in turn: a value number outside 1 to the store's count, an unknown label, a
    // label-less default name while labels are given, a statistic outside the list, and an empty
    // value after the colon.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--sort=max:3"}, "Error: --sort names value 3, which the store does not have: give a number from 1 to 2 "
                           "or one of compile, object"},
        {{"--sort=p90:size"}, "Error: --sort names value size, which the store does not have: give a number from "
                              "1 to 2 or one of compile, object"},
        // value2 is the second value's name only while it has no label.
        {{"--sort=max:value2"}, "Error: --sort names value value2, which the store does not have: give a number "
                                "from 1 to 2 or one of compile, object"},
        {{"--sort=p95"}, "Error: --sort takes STAT or STAT:VALUE, STAT one of count, min, mean, median, p90, p99, "
                         "max, sum, last, VALUE a value's number from 1 or its label, not 'p95'"},
        {{"--sort=max:"}, "Error: --sort takes STAT or STAT:VALUE, STAT one of count, min, mean, median, p90, p99, "
                          "max, sum, last, VALUE a value's number from 1 or its label, not 'max:'"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-metric=m", "--by=file", "--labels=compile,object"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const process_result r = dump(args);
        // A refusal exits with status 2, writes nothing to stdout, and puts only the message and
        // the help hint on stderr.
        EXPECT_EQ(r.exit_status, 2) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.error + "\nRun vlm_dump --help for the options.\n") << c.args[0];
    }
    // Without labels the default names are names too.
    EXPECT_EQ(lines(ok({"-metric=m", "--by=file", "--csv", "--sort=max:value2"}).out)[1].substr(0, 14),
              "0x00000004,b.c");
    // A store of no values ranks by count, and names no value at all.
    write_rows("z", 0, {{start, 2, {}}, {start + 1, 4, {}}, {start + 2, 4, {}}});
    // Key 4 has two records and key 2 one, so ranking by count puts key 4 first; the name column
    // is empty and no value columns follow count.
    EXPECT_EQ(ok({"-metric=z", "--by=file", "--csv", "--sort=max"}).out,
              "key,name,count\n0x00000004,,2\n0x00000002,,1\n");
    // Naming any value in a store of none is refused, even without --csv.
    const process_result none = dump({"-metric=z", "--by=file", "--sort=max:1"});
    EXPECT_EQ(none.exit_status, 2);
    EXPECT_EQ(none.err, "Error: --sort names value 1, but the store holds no values\n"
                        "Run vlm_dump --help for the options.\n");
    // The chart's files follow the same order, and refuse the same values.
    const process_result chart = dump({"-metric=m", "--by=file", "--svg=-", "--sort=max:3"});
    // For the chart only the exit status and the empty stdout are checked.
    EXPECT_EQ(chart.exit_status, 2);
    EXPECT_EQ(chart.out, "");
}

TEST_F(Ranked, TablesAndJsonCarryThePercentilesAndTheSum)
{
    // --top=1 keeps only b.c, whose object maximum of 900 leads. Its object statistics trace as
    // mean and median (50 + 900) / 2 = 475, p90 50 + 0.9 * 850 = 815 and p99 50 + 0.99 * 850 =
    // 891.5.
    process_result r = ok({"-metric=m", "--by=file", "--top=1", "--labels=compile,object", "--sort=max:object",
                           "--json"});
    EXPECT_EQ(r.out, "[\n{\"key\":\"0x00000004\",\"name\":\"b.c\",\"count\":2,\"values\":{"
                     "\"compile\":{\"min\":50,\"mean\":50.000,\"median\":50.000,\"p90\":50.000,\"p99\":50.000,"
                     "\"max\":50,\"last\":50,\"sum\":100},"
                     "\"object\":{\"min\":50,\"mean\":475.000,\"median\":475.000,\"p90\":815.000,\"p99\":891.500,"
                     "\"max\":900,\"last\":50,\"sum\":950}}}\n]\n");
    // Without labels the values are named value1 and value2, and --sort=p90 ranks by value1's p90.
    // For a.c, 10, 10, 100 give 10 + 0.8 * 90 = 82, ahead of b.c's 50 and c.c's 43.5.
    r = ok({"-metric=m", "--by=file", "--top=1", "--sort=p90"});
    const std::vector<std::string> table = lines(r.out);
    // Just the header and one row: a.c has no directory, so no heading line comes before the
    // table.
    ASSERT_EQ(table.size(), 2u);
    std::vector<std::string> columns, cells;
    // Cells are padded with spaces, so dropping the empty fields leaves just the words.
    for (const std::string &c : split(table[0], ' '))
        if (!c.empty())
            columns.push_back(c);
    for (const std::string &c : split(table[1], ' '))
        if (!c.empty())
            cells.push_back(c);
    EXPECT_EQ(columns, std::vector<std::string>({"file", "count", "value1_min", "value1_mean", "value1_median",
                                                 "value1_p90", "value1_p99", "value1_max", "value1_last", "value1_sum",
                                                 "value2_min", "value2_mean", "value2_median", "value2_p90",
                                                 "value2_p99", "value2_max", "value2_last", "value2_sum"}));
    // Means and percentiles show three decimals; min, max, last and sum show whole numbers.
    // value1's p99 is 10 + 0.98 * 90 = 98.2.
    EXPECT_EQ(cells, std::vector<std::string>({"a.c", "3", "10", "40.000", "10.000", "82.000", "98.200", "100",
                                               "100", "120", "100", "366.667", "500.000", "500.000", "500.000",
                                               "500", "100", "1100"}));
    // Columns line up: every cell ends where its column's name ends.
    for (size_t end = table[0].find_first_of(' ', table[0].find("count")); end != std::string::npos;
         end = table[0].find(' ', table[0].find_first_not_of(' ', end))) {
        // No space just before a name's end, in both header and row, means both are right-aligned
        // to the same edge.
        EXPECT_NE(table[0][end - 1], ' ');
        EXPECT_NE(table[1][end - 1], ' ') << end;
    }
}

// A period's sum is the sum of its records; its total is the running total
// at its end, which for two files is not that sum.
TEST_F(Percentiles, PeriodTablesShowTheSumBesideTheTotal)
{
    // write_store takes time, key and one value per record: key 2 goes 5 then 1, and key 4 goes 7
    // then 2.
    write_store("m", {{start, 2, 5}, {start + 10, 4, 7}, {start + 20, 2, 1}, {start + day, 4, 2}});
    const process_result r = ok({"-metric=m", "--every=1d"});
    // On the first day the values 5, 7 and 1 sum to 13, while the total ends at key 2's 1 plus key
    // 4's 7, which is 8; p90 of 1, 5, 7 is 5 + 0.8 * 2 = 6.6. The second day's record moves key 4
    // to 2, so the total becomes 1 + 2 = 3 against a sum of 2.
    EXPECT_EQ(r.out,
              "period                      count   value1_min      value1_mean    value1_median       value1_p90"
              "       value1_p99   value1_max  value1_last            value1_sum       total1\n"
              "2026-12-01T00:00:00Z            3            1            4.333            5.000            6.600"
              "            6.960            7            1                    13            8\n"
              "2026-12-02T00:00:00Z            1            2            2.000            2.000            2.000"
              "            2.000            2            2                     2            3\n");
}

// The table names files below the directory they all share; CSV and JSON
// keep the whole names.
TEST_F(Percentiles, TablesLeaveOutTheDirectoryEveryShownFileShares)
{
    // Keys 2, 4, 6 and 8 carry values 9, 8, 7 and 6; key 6 gets no name in the catalogue.
    write_store("m", {{start, 2, 9}, {start + 1, 4, 8}, {start + 2, 6, 7}, {start + 3, 8, 6}});
    write_file_bytes(store_file("m", 1, ".names"),
                     "0x00000002\tsrc/lib/a.c\n0x00000004\tsrc/lib/io/b.c\n0x00000008\ttests/t.c\n");
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> first_cells;  // the first word of each line
    } cases[] = {
        // Key 6 has no name: it is shown by its key and shares nothing.
        {{"--top=3"}, {"Files", "file", "a.c", "io/b.c", "0x00000006"}},
        // One named file alone keeps its whole name.
        {{"--top=1"}, {"file", "src/lib/a.c"}},
        // tests/t.c lies elsewhere: nothing is left out.
        {{}, {"file", "src/lib/a.c", "src/lib/io/b.c", "0x00000006", "tests/t.c"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-metric=m", "--by=file"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::vector<std::string> out = lines(ok(args).out);
        std::vector<std::string> first;
        // The first word of the heading line is Files, which marks the case that expects a
        // heading.
        for (const std::string &line : out)
            first.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(first, c.first_cells) << (c.args.empty() ? "all" : c.args[0]);
        // Only when a heading is expected is its full text checked, shared directory and trailing
        // slash included.
        if (c.first_cells[0] == "Files") {
            EXPECT_EQ(out[0], "Files in src/lib/:");
        }
    }
    // In CSV the second data row, key 4, keeps its whole path.
    EXPECT_EQ(split(lines(ok({"-metric=m", "--by=file", "--top=3", "--csv"}).out)[2], ',')[1], "src/lib/io/b.c");
    EXPECT_NE(ok({"-metric=m", "--by=file", "--top=3", "--json"}).out.find("\"name\":\"src/lib/a.c\""),
              std::string::npos);
}

// Every name of a shared key loses the directory too, and the column is
// as wide as the longest shortened line.
TEST_F(Percentiles, ASharedKeysNamesAllLoseTheDirectory)
{
    // key_of gives both paths the same key, which the assertion checks before the test relies on
    // it; the de path lands on a row of its own.
    const std::string nb = "locale/nb/LC_MESSAGES/shadow.mo", nn = "locale/nn/LC_MESSAGES/shadow.mo";
    const uint32_t shared = key_of(nb);
    ASSERT_EQ(key_of(nn), shared);
    const uint32_t de = key_of("locale/de/LC_MESSAGES/shadow.mo");
    write_store("m", {{start, shared, 5}, {start + 1, de, 3}});
    char shared_text[16], de_text[16];
    snprintf(shared_text, sizeof shared_text, "0x%08x", shared);
    snprintf(de_text, sizeof de_text, "0x%08x", de);
    // The shared key appears twice in the catalogue, once for each name, with the de entry between
    // them.
    write_file_bytes(store_file("m", 1, ".names"), std::string(shared_text) + "\t" + nb + "\n" + de_text +
                                                       "\tlocale/de/LC_MESSAGES/shadow.mo\n" + shared_text + "\t" +
                                                       nn + "\n");
    const std::vector<std::string> out = lines(ok({"-metric=m", "--by=file"}).out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "Files in locale/:");
    // A shared key's names are joined with " | " and marked, each shortened by the common locale/
    // directory.
    const std::string marked = "nb/LC_MESSAGES/shadow.mo | nn/LC_MESSAGES/shadow.mo (shared key)";
    // The file column is as wide as the marked names; the next 13 characters hold the gap and the
    // right-aligned count, which is 8 spaces and count in the header and 12 spaces and 1 in each
    // row.
    EXPECT_EQ(out[1].substr(0, marked.size() + 13), "file" + std::string(marked.size() - 4, ' ') + "        count");
    EXPECT_EQ(out[2].substr(0, marked.size() + 13), marked + "            1");
    // The de name, 24 characters long, is padded out to the same column width.
    EXPECT_EQ(out[3].substr(0, marked.size() + 13),
              "de/LC_MESSAGES/shadow.mo" + std::string(marked.size() - 24, ' ') + "            1");
}

TEST_F(Percentiles, SparklinesDrawEachFileAndThePeriods)
{
    std::vector<row> rows;
    for (int i = 1; i <= 16; ++i)
        rows.push_back({start + i, 2, {i}});
    for (int i = 1; i <= 100; ++i)
        rows.push_back({start + 100 + i, 4, {300}});  // flat, in 16 marks however many records
    for (int i = 1; i <= 32; ++i)
        rows.push_back({start + day + i, 6, {33 - i}});  // falling, two records a mark
    // A lone record for key 8 on a third day.
    rows.push_back({start + 2 * day, 8, {500}});
    write_rows("m", 1, rows);
    // With --sort=count the rows run key 4 (100 records), key 6 (32), key 2 (16), key 8 (1). The C
    // locale draws the eight levels from lowest to highest as _ . - : = + * #, and other locales
    // use block characters; a flat series and a single record both take the fourth level. Each
    // period is one mark scaled between the lowest and highest period mean, so 16.5 is lowest, 500
    // highest and 259.8 lands on the fifth level.
    const struct {
        const char *locale;
        std::vector<std::string> args;
        std::vector<std::string> sparks;  // the last word of each line
    } cases[] = {
        {"C.UTF-8", {"--by=file", "--sort=count"},
         {"value1_spark", "\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584\u2584"
                          "\u2584",
          "\u2588\u2588\u2587\u2587\u2586\u2586\u2585\u2585\u2584\u2584\u2583\u2583\u2582\u2582\u2581\u2581",
          "\u2581\u2581\u2582\u2582\u2583\u2583\u2584\u2584\u2585\u2585\u2586\u2586\u2587\u2587\u2588\u2588",
          "\u2584"}},
        {"C", {"--by=file", "--sort=count"},
         {"value1_spark", "::::::::::::::::", "##**++==::--..__", "__..--::==++**##", ":"}},
        // The days' means: 259.8, 16.5 and 500.
        {"C.UTF-8", {"--every=1d"}, {"value1_spark", "\u2585", "\u2581", "\u2588"}},
        {"C", {"--every=1d"}, {"value1_spark", "=", "_", "#"}},
    };
    for (const auto &c : cases) {
        // Set in env for vlm_dump's run, so the locale decides between block characters and ASCII.
        env["LC_ALL"] = c.locale;
        std::vector<std::string> args = {"-metric=m", "--spark"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::string> last;
        for (const std::string &line : lines(ok(args).out))
            last.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(last, c.sparks) << c.locale << " " << c.args[0];
    }
    // The refusals run in the C locale.
    env["LC_ALL"] = "C";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } refusals[] = {
        {{"--spark"}, "Error: --spark goes with --by=file or --every=PERIOD"},
        {{"--spark", "--by=file", "--csv"}, "Error: --spark cannot be combined with --csv"},
        {{"--every=1d", "--json", "--spark"}, "Error: --spark cannot be combined with --json"},
        {{"--spark", "--by=file", "--svg=-"}, "Error: --spark cannot be combined with --svg"},
    };
    for (const auto &c : refusals) {
        std::vector<std::string> args = {"-metric=m"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const process_result r = dump(args);
        // Each refusal exits with 2, writes nothing to stdout, and ends its message with the help
        // hint.
        EXPECT_EQ(r.exit_status, 2) << c.error;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.error + "\nRun vlm_dump --help for the options.\n");
    }
}

}  // namespace
