// vlm_dump's command line, the choice of a store, --list and --help.
#include <algorithm>
#include <sys/stat.h>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

// Appended to every command-line error on standard error, so each expected message is compared as
// the case's text followed by this line.
const std::string hint = "Run vlm_dump --help for the options.\n";

using Selection = VlmDumpTest;

// Each case must fail while parsing: status 2, standard error exactly the message plus the hint,
// and nothing on standard output. A few cases also fix which error wins. In the case with --bogus
// followed by --csv=1, only the value error is reported, not the unknown option. After "--", an
// argument such as --csv is taken as a store path. Unknown names are gathered and reported
// together, in the order given.
TEST_F(Selection, CommandLineErrorsEndWithStatus2AndReadNothing)
{
    struct usage_case {
        std::vector<std::string> args;
        std::string err;
    };
    // The bare-number cases show that the suggested date follows the digits only when they form a
    // real date. 20260630 suggests 2026-06-30. 20261332 has month 13, so it falls back to the
    // fixed example 2026-12-12.
    const usage_case cases[] = {
        {{}, "Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use --list\n"},
        {{"-user=tester"},
         "Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use --list\n"},
        {{"-metric=m", "--bogus"}, "Error: Unknown option 'bogus'.\n"},
        {{"-metric=m", "-Metric=m", "--bogus", "--csv"}, "Error: Unknown options: Metric, bogus.\n"},
        {{"-metric=m", "-"}, "Error: - is not a store file: its name must end in .vlm or .idx\n"},
        {{"-metric=m", "--", "--csv"}, "Error: --csv is not a store file: its name must end in .vlm or .idx\n"},
        {{"-metric"}, "Error: option -metric needs a value, as in -metric=VALUE\n"},
        {{"-metric=m", "--svg"}, "Error: option --svg needs a value, as in --svg=VALUE\n"},
        {{"-metric=m", "--csv=yes"}, "Error: option --csv takes no value\n"},
        {{"-metric=m", "-count=01"}, "Error: -count takes a number of sub-values from 0 to 9999, not '01'\n"},
        {{"-metric=m", "-count=10000"}, "Error: -count takes a number of sub-values from 0 to 9999, not '10000'\n"},
        {{"-metric=m", "--last=-1"}, "Error: --last takes a number of records, not '-1'\n"},
        {{"-metric=m", "--since=2026-02-30"},
         "Error: --since takes a date (2026-12-12), a date-time (2026-12-12T13:34:19Z, 2026-12-12T14:34:19+01:00), "
         "seconds since 1970 (@1797082459) or a time relative to now (now, now-7d, -36h, 2w), not '2026-02-30'\n"},
        {{"-metric=m", "-until", "13:34"},
         "Error: -until takes a date (2026-12-12), a date-time (2026-12-12T13:34:19Z, 2026-12-12T14:34:19+01:00), "
         "seconds since 1970 (@1797082459) or a time relative to now (now, now-7d, -36h, 2w), not '13:34'\n"},
        {{"-metric=m", "--since=20260630"},
         "Error: --since does not take a bare number such as '20260630': write seconds since 1970 as @20260630, a "
         "date as 2026-06-30, a time ago as 7d\n"},
        {{"-metric=m", "--since=20261332"},
         "Error: --since does not take a bare number such as '20261332': write seconds since 1970 as @20261332, a "
         "date as 2026-12-12, a time ago as 7d\n"},
        {{"-metric=m", "--until", "1797082459"},
         "Error: --until does not take a bare number such as '1797082459': write seconds since 1970 as @1797082459, "
         "a date as 2026-12-12, a time ago as 7d\n"},
        {{"-metric=m", "--since=-5"},
         "Error: --since does not take a bare number such as '-5': write seconds since 1970 as @-5, a date as "
         "2026-12-12, a time ago as 7d\n"},
        {{"-metric=m", "--check", "-local"}, "Error: -local cannot be combined with --check\n"},
        {{"-metric=m", "--local", "--repair"}, "Error: --local cannot be combined with --repair\n"},
        {{"-metric=m", "--local=yes"}, "Error: option --local takes no value\n"},
        {{"-metric=m", "--bogus", "--csv=1"}, "Error: option --csv takes no value\n"},
        {{"-metric=m", "--since"}, "Error: option --since needs a value, as in --since=VALUE\n"},
        {{"-metric=m", "--csv", "--json"}, "Error: --csv cannot be combined with --json\n"},
        {{"-metric=m", "--check", "--repair"}, "Error: --check cannot be combined with --repair\n"},
        {{"-metric=m", "--latest", "--svg=x.svg"}, "Error: --latest cannot be combined with --svg\n"},
        {{"--list", "-metric=m"}, "Error: -metric cannot be combined with --list\n"},
        {{"-metric=m", "--check", "--json"}, "Error: --json cannot be combined with --check\n"},
        {{"-metric=m", "--repair", "--file=a.c"}, "Error: --file cannot be combined with --repair\n"},
        {{"-metric=m", "--latest", "--last=2"}, "Error: --last cannot be combined with --latest\n"},
        {{"-metric=m", "--svg=x.svg", "--csv"}, "Error: --csv cannot be combined with --svg\n"},
        {{"x.1.vlm", "-metric=m"}, "Error: -metric cannot be combined with x.1.vlm\n"},
        {{"x.1.vlm", "y.1.vlm"}, "Error: only one store file may be given: y.1.vlm\n"},
        {{"notes.txt"}, "Error: notes.txt is not a store file: its name must end in .vlm or .idx\n"},
        {{"-metric=m", "--wait"}, "Error: --wait goes with --repair\n"},
        {{"-metric=m", "--check", "-wait"}, "Error: -wait cannot be combined with --check\n"},
        {{"-metric=m", "--recompute-totals"}, "Error: --recompute-totals goes with --repair\n"},
        {{"-metric=m", "--latest", "-recompute-totals"}, "Error: -recompute-totals cannot be combined with --latest\n"},
        {{"-metric=m", "--recompute-totals=1", "--repair"}, "Error: option --recompute-totals takes no value\n"},
        {{"-metric=m", "--csv", "--openmetrics"}, "Error: --csv cannot be combined with --openmetrics\n"},
        {{"-metric=m", "--influx", "--openmetrics"}, "Error: --influx cannot be combined with --openmetrics\n"},
        {{"-metric=m", "--openmetrics", "--every=1d"}, "Error: --openmetrics cannot be combined with --every\n"},
        {{"-metric=m", "--by=file", "--influx"}, "Error: --influx cannot be combined with --by\n"},
        {{"-metric=m", "--influx", "--local"}, "Error: --influx cannot be combined with --local\n"},
        {{"-metric=m", "--latest", "--influx"}, "Error: --influx cannot be combined with --latest\n"},
        {{"--list", "--influx"}, "Error: --influx cannot be combined with --list\n"},
        {{"-metric=m", "--import=a.csv", "--csv"}, "Error: --csv cannot be combined with --import\n"},
        {{"-metric=m", "--import=a.csv", "--file=a.c"}, "Error: --file cannot be combined with --import\n"},
        {{"x.1.vlm", "--import=a.csv"}, "Error: x.1.vlm cannot be combined with --import\n"},
        {{"-metric=m", "--import"}, "Error: option --import needs a value, as in --import=VALUE\n"},
    };
    // Streaming c.err into the first expectation labels a failure with the case it came from,
    // since the cases have no other name.
    for (const usage_case &c : cases) {
        const process_result r = dump(c.args);
        EXPECT_EQ(r.exit_status, 2) << c.err;
        EXPECT_EQ(r.err, c.err + hint);
        EXPECT_EQ(r.out, "");
    }
}

// --help is followed by --bogus on the line, yet the run must succeed with an empty standard
// error. So help is answered before unknown options are reported.
TEST_F(Selection, HelpPrintsTheUsageOnStandardOutput)
{
    for (const char *help : {"--help", "-help"}) {
        // --help wins over anything else on the line.
        const process_result r = dump({"--bogus", help});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        // rfind with a start position of 0 can only match at the beginning, so this checks that
        // the output starts with the usage line.
        EXPECT_EQ(r.out.rfind("Usage: vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] [OPTION...]\n", 0), 0u);
        // Every option, each time-format example and the KESTALDIR variable must appear somewhere
        // in the help text. Their order and wording are not checked.
        for (const char *option : {"--list", "--csv", "--json", "--last=K", "--since=TIME", "--until=TIME", "--latest",
                                   "--file=NAME", "--check", "--repair", "--recompute-totals", "--svg=FILE", "--local",
                                   "--version", "--openmetrics", "--influx", "--import=FILE", "@1797082459", "now-7d", "2026-12-12T14:34:19+01:00",
                                   "a date, from 00:00 UTC", "KESTALDIR"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

// The reference run uses the joined form, option=value. Each later spelling must give
// byte-identical output.
TEST_F(Selection, OptionValuesMayFollowAsTheNextArgument)
{
    add_abc5_abcd3_abc7_abc1();
    const process_result joined = dump({"-metric=m", "--file=abc", "--last=2", "--csv"});
    ASSERT_EQ(joined.exit_status, 0);
    // Three lines: the CSV header plus the two records kept by --last=2 among those whose file is
    // abc.
    EXPECT_EQ(std::count(joined.out.begin(), joined.out.end(), '\n'), 3);
    // These spellings cover values as separate arguments with one dash, a mix of double-dash
    // forms, and a reordered line with -metric last.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"-metric", "m", "-file", "abc", "-last", "2", "-csv"},
             {"--metric", "m", "--file=abc", "--last", "2", "--csv"},
             {"-csv", "-last=2", "--file", "abc", "-metric", "m"}}) {
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 0) << args[0];
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, joined.out) << args[0] << " " << args[1];
    }
}

// Runs without KESTALDIR. Help and version must still work, and stores are read through the
// installation next to the executable.
TEST_F(Selection, HelpAndVersionNeedNoKestaldir)
{
    env.erase("KESTALDIR");
    process_result r = dump({"--version"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, std::string("vlm_dump ") + VLM_PROJECT_VERSION + "\n");
    // -version wins even alongside -metric: the version line is printed and no store is looked up.
    r = dump({"-metric=m", "-version"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, std::string("vlm_dump ") + VLM_PROJECT_VERSION + "\n");

    // KESTALDIR defaults to the installation that holds the executable: its
    // translations are found.
    env["LC_ALL"] = "fr_FR.UTF-8";
    // Under a French locale, the usage must come out translated. This proves the catalogue was
    // found without KESTALDIR.
    r = dump({"--help"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Utilisation : vlm_dump -metric=METRIC_ID", 0), 0u) << r.out;
    env["LC_ALL"] = "C";
    env["KESTALDIR"] = VLM_STAGE_DIR;  // vlm_add needs it
    add_abc5_abcd3_abc7_abc1();
    // Removed again after vlm_add ran, so that vlm_dump itself reads the store without the
    // variable.
    env.erase("KESTALDIR");
    r = dump({"-metric", "m", "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // Five lines: the header plus the four records the helper added.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5);
    // An empty KESTALDIR must behave like an unset one; the dump still succeeds.
    env["KESTALDIR"] = "";
    r = dump({"-metric", "m", "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");

    // An executable outside any installation still answers --help and
    // --version, untranslated; anything else asks for KESTALDIR.
    env.erase("KESTALDIR");
    // A directory holding only bin/vlm_dump, a copy of the built program. Nothing around it forms
    // an installation, so there are no translations to find.
    const std::string alone = make_temp_dir("vlm-alone-");
    ASSERT_EQ(mkdir((alone + "/bin").c_str(), 0755), 0);
    const std::string program = alone + "/bin/vlm_dump";
    write_file_bytes(program, read_file_bytes(VLM_DUMP_PATH));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    env["LC_ALL"] = "fr_FR.UTF-8";
    r = run({"--help"}, program);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // Untranslated despite the French locale, because the copied executable has no catalogue
    // beside it.
    EXPECT_EQ(r.out.rfind("Usage: vlm_dump -metric=METRIC_ID", 0), 0u) << r.out;
    r = run({"--version"}, program);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, std::string("vlm_dump ") + VLM_PROJECT_VERSION + "\n");
    // Reading a store needs KESTALDIR. Here that is a fatal error with status 1, not a usage error
    // with status 2.
    r = run({"-metric=m"}, program);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Fatal Error: please setup KESTALDIR environment variable.\n");
    remove_tree(alone);
}

// Builds, for user tester, a count-1 store of metric m with one record and a count-2 store with
// two records. It also builds a count-3 store for bob and a metric m.tester. Selection must tell
// these apart.
TEST_F(Selection, StoreIsFoundByMetricUserAndCount)
{
    ASSERT_EQ(add({"-metric=m", "1"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=m", "2", "3"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=m", "4", "5"}).exit_status, 0);
    // OBRAN_VLM_USER sets the user that vlm_add records under, and here also the default user for
    // vlm_dump.
    env["OBRAN_VLM_USER"] = "bob";
    ASSERT_EQ(add({"-metric=m", "6", "7", "8"}).exit_status, 0);
    env["OBRAN_VLM_USER"] = "tester";
    // A metric whose name begins like another one's is not mistaken for it.
    ASSERT_EQ(add({"-metric=m.tester", "9"}).exit_status, 0);

    // Several counts: they are listed, and one must be chosen.
    process_result r = dump({"-metric=m"});
    // More than one count matches, so the choice is left to the user: status 2, with each count
    // and its record total listed. Bob's store and m.tester are not listed.
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, store_error("Several stores hold metric m for user tester; choose one with -count=N:") +
                         "  -count=1  (records: 1)\n  -count=2  (records: 2)\n");

    // records is the expected number of data rows; count is the number of sub-values, which sets
    // the CSV columns.
    struct count_case {
        std::vector<std::string> args;
        int records;
        int count;
    };
    // -user=bob needs no -count, because bob has a single store of metric m, with three
    // sub-values.
    const count_case cases[] = {
        {{"-metric=m", "-count=2"}, 2, 2},
        {{"-metric=m", "-count=1"}, 1, 1},
        {{"-metric=m", "-user=bob"}, 1, 3},
        {{"-metric=m.tester"}, 1, 1},
    };
    for (const count_case &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--csv");
        r = dump(args);
        EXPECT_EQ(r.exit_status, 0) << c.args[0];
        EXPECT_EQ(r.err, "");
        // One value/total pair per sub-value. For count 2, the header is
        // time,key,name,value1,total1,value2,total2.
        std::string header = "time,key,name";
        for (int i = 1; i <= c.count; ++i)
            header += ",value" + std::to_string(i) + ",total" + std::to_string(i);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), header) << c.args[0];
        // One header line plus one line per record.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + c.records) << c.args[0];
    }

    // The default user follows the store's own rules.
    env["OBRAN_VLM_USER"] = "bob";
    // With OBRAN_VLM_USER set to bob and no -user, bob's only store is chosen. Its header shows
    // three pairs.
    r = dump({"-metric=m", "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "time,key,name,value1,total1,value2,total2,value3,total3");
}

// Builds a count-2 store of m with three records, one of them with file abc. The record sizes seen
// in these tests are 16, 24 and 32 bytes for counts 1, 2 and 3, so this store is 72 bytes.
TEST_F(Selection, MissingOrForeignStoresEndWithStatus1)
{
    ASSERT_EQ(add({"-metric=m", "1", "2"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=m", "-file=abc", "3", "4"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=m", "5", "6"}).exit_status, 0);
    // The same bytes under the name of a store of three values.
    const std::string foreign = root + "/m.tester.3.vlm";
    write_file_bytes(foreign, read_file_bytes(store_file("m", 2, ".vlm")));
    // An empty file whose name carries no count, to test how a count is required and then
    // supplied.
    write_file_bytes(root + "/nocount.vlm", "");

    struct failure_case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Failures to find a store end with status 1. The one exception is a name without a count,
    // which is a usage problem and ends with status 2. For -count=7, the counts that do exist (2,
    // and the copied 3) are listed with their records. A missing .idx path reports that both the
    // .vlm and .idx forms were tried.
    const failure_case cases[] = {
        {{"-metric=nothing"}, 1, store_error("No store for metric nothing and user tester in " + root)},
        {{"-metric=m", "-count=7"}, 1,
         store_error("No store for metric m and user tester with 7 sub-values in " + root) +
             "  -count=2  (records: 3)\n  -count=3  (records: 2)\n"},
        {{root + "/absent.1.idx"}, 1,
         store_error("No such store: neither " + root + "/absent.1.vlm nor " + root + "/absent.1.idx exists")},
        {{store_file("m", 2, ".vlm"), "-count=3"}, 1,
         store_error(store_file("m", 2, ".vlm") + " is not a store of 3 sub-values")},
        {{root + "/nocount.vlm"}, 2,
         store_error("The name of " + root + "/nocount.vlm does not tell its number of sub-values: give it with "
                     "-count=N")},
    };
    for (const failure_case &c : cases) {
        const process_result r = dump(c.args);
        EXPECT_EQ(r.exit_status, c.status) << c.args[0];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // With a count, a name without one is read.
    process_result r = dump({root + "/nocount.vlm", "-count=2", "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    // An empty file read with -count=2 yields only the header, with two value/total pairs.
    EXPECT_EQ(r.out, "time,key,name,value1,total1,value2,total2\n");

    // The name tells the count: the bytes of another count are read as
    // records of the named one (two whole 32-byte records in 72 bytes), and
    // --check tells what does not hold.
    r = dump({foreign, "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // The header plus two records: 72 bytes hold two 32-byte records with 8 bytes left over.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    // -count=3 selects the copied store. --check reports its trailing 8 bytes as a partial record
    // starting at byte 64 (2 × 32) and fails with status 1.
    r = dump({"-metric=m", "-count=3", "--check"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("partial record at byte 64"), std::string::npos) << r.out;

    // The root as vlm_add checks it.
    env["OBRAN_VLM_ROOT"] = root + "/missing";
    // A missing root is reported with vlm_add's wording; only the message is compared here.
    EXPECT_EQ(dump({"-metric=m"}).err, store_error("OBRAN_VLM_ROOT directory does not exist: " + root + "/missing"));
    env.erase("OBRAN_VLM_ROOT");
    // Without OBRAN_VLM_ROOT there is no root at all, so even --list, which names no metric, fails
    // with status 1.
    const process_result unset = dump({"--list"});
    EXPECT_EQ(unset.exit_status, 1);
    EXPECT_EQ(unset.err, store_error("OBRAN_VLM_ROOT is not set!"));
}

TEST_F(Selection, ListShowsEveryStore)
{
    const std::vector<int32_t> t = add_abc5_abcd3_abc7_abc1();
    ASSERT_EQ(t.size(), 4u);
    ASSERT_EQ(add({"-metric=build.time", "7", "8"}).exit_status, 0);
    const std::string other = read_file_bytes(store_file("build.time", 2, ".vlm"));
    // 24 bytes: exactly one count-2 record.
    ASSERT_EQ(other.size(), 24u);
    // A database without its index, and a file that is no store.
    write_file_bytes(root + "/lone.bob.1.vlm", le_words({1797033600, 0, 9, 9}) + "xyz");
    write_file_bytes(root + "/readme.txt", "not a store");

    // No store here is locked: the lock columns are empty.
    const std::string no_lock = "\"lock\":null,\"lock_pid\":null,\"lock_host\":null,\"lock_age\":null";
    // The four empty lock cells in the table form, each shown as "-" inside its column width.
    const std::string no_lock_cells = "  -            -  -                 -";
    // One row per store in the order build.time, lone, m, and readme.txt does not appear. Unknown
    // keys and idx_bytes are empty cells. Here idx_bytes is 8 per key: 8 for one key and 16 for
    // two.
    process_result r = dump({"--list", "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "metric,user,count,records,keys,first,last,vlm_bytes,idx_bytes,lock,lock_pid,lock_host,lock_age\n"
                     "build.time,tester,2,1,1," + iso(word_at(other, 0)) + "," + iso(word_at(other, 0)) + ",24,8,,,,\n"
                     "lone,bob,1,1,,2026-12-12T00:00:00Z,2026-12-12T00:00:00Z,19,,,,,\n"
                     "m,tester,1,4,2," + iso(t[0]) + "," + iso(t[3]) + ",64,16,,,,\n");

    // Single-dash spellings give the same listing as JSON. Unknown values become null rather than
    // empty.
    r = dump({"-list", "-json"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out,
              "[\n"
              "{\"metric\":\"build.time\",\"user\":\"tester\",\"count\":2,\"records\":1,\"keys\":1,\"first\":\"" +
                  iso(word_at(other, 0)) + "\",\"last\":\"" + iso(word_at(other, 0)) +
                  "\",\"vlm_bytes\":24,\"idx_bytes\":8," + no_lock + "},\n"
                  "{\"metric\":\"lone\",\"user\":\"bob\",\"count\":1,\"records\":1,\"keys\":null,"
                  "\"first\":\"2026-12-12T00:00:00Z\",\"last\":\"2026-12-12T00:00:00Z\",\"vlm_bytes\":19,"
                  "\"idx_bytes\":null," + no_lock + "},\n"
                  "{\"metric\":\"m\",\"user\":\"tester\",\"count\":1,\"records\":4,\"keys\":2,\"first\":\"" +
                  iso(t[0]) + "\",\"last\":\"" + iso(t[3]) + "\",\"vlm_bytes\":64,\"idx_bytes\":16," + no_lock + "}\n]\n");

    // The table pads each column to its header or widest cell, and marks unknown values with "-".
    r = dump({"--list"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out,
              "metric      user    count  records  keys  first                 last                  vlm_bytes  "
              "idx_bytes  lock  lock_pid  lock_host  lock_age\n"
              "build.time  tester      2        1     1  " + iso(word_at(other, 0)) + "  " + iso(word_at(other, 0)) +
                  "         24          8" + no_lock_cells + "\n"
                  "lone        bob         1        1     -  2026-12-12T00:00:00Z  2026-12-12T00:00:00Z         19  "
                  "        -" + no_lock_cells + "\n"
                  "m           tester      1        4     2  " + iso(t[0]) + "  " + iso(t[3]) +
                  "         64         16" + no_lock_cells + "\n");
}

// An empty root is not an error. CSV gives just the header, and JSON gives an empty array.
TEST_F(Selection, EmptyRootListsNothing)
{
    const std::pair<const char *, const char *> cases[] = {
        {"--csv", "metric,user,count,records,keys,first,last,vlm_bytes,idx_bytes,lock,lock_pid,lock_host,lock_age\n"},
        {"--json", "[]\n"},
    };
    for (const auto &c : cases) {
        const process_result r = dump({"--list", c.first});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, c.second);
    }
}

// Under a French locale, both the usage error with its hint and a store error come out translated.
// The statuses are unchanged.
TEST_F(Selection, FrenchMessages)
{
    env["LC_ALL"] = "fr_FR.UTF-8";
    process_result r = dump({"-metric=m", "--bogus"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "Erreur : Option inconnue 'bogus'.\nLancez vlm_dump --help pour voir les options.\n");
    r = dump({"-metric=nothing"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "Kestal - Velmora : Aucun stockage pour la métrique nothing et l'utilisateur tester dans " + root +
                         "\n");
}


}  // namespace
