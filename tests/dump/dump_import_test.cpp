// Backup and restore: vlm_dump --csv, then --import into another root,
// gives the same store byte for byte, with its names catalogue and labels;
// an import that cannot be done writes nothing.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <dirent.h>

#include <set>
#include <string>
#include <vector>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

using namespace std::string_literals;

// Whether process pid stands stopped (state T in /proc/PID/stat).
bool is_stopped(pid_t pid)
{
    const std::string stat = read_file_bytes("/proc/" + std::to_string(pid) + "/stat");
    const size_t end_of_name = stat.rfind(')');
    return end_of_name != std::string::npos && stat.compare(end_of_name, 3, ") T") == 0;
}

class Import : public VlmDumpTest {
protected:
    std::string other_root;

    void SetUp() override
    {
        VlmDumpTest::SetUp();
        other_root = make_temp_dir("vlm-import-");
    }
    void TearDown() override
    {
        remove_tree(other_root);
        VlmDumpTest::TearDown();
    }

    // The store files in dir, with their bytes, but for key tables.
    static std::vector<std::pair<std::string, std::string>> files_of(const std::string &dir)
    {
        std::set<std::string> names;
        if (DIR *d = opendir(dir.c_str())) {
            while (const dirent *e = readdir(d)) {
                const std::string name = e->d_name;
                // The key table is a cache that records its index's inode:
                // two stores never hold the same bytes there.
                const bool key_table = name.size() > 5 && name.compare(name.size() - 5, 5, ".keys") == 0;
                if (name[0] != '.' && !key_table)
                    names.insert(name);
            }
            closedir(d);
        }
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string &name : names)
            files.push_back({name, read_file_bytes(dir + "/" + name)});
        return files;
    }

    // vlm_dump with args under other_root.
    process_result dump_other(const std::vector<std::string> &args, const env_map &more = {})
    {
        env_map saved = env;
        env["OBRAN_VLM_ROOT"] = other_root;
        for (const auto &m : more)
            env[m.first] = m.second;
        const process_result r = dump(args);
        env = saved;
        return r;
    }

    // Writes csv to a file beside the roots and imports it into other_root.
    process_result import(const std::string &csv, std::vector<std::string> args,
                          const std::function<void()> &before_exec = nullptr)
    {
        const std::string name = other_root + ".csv";
        write_file_bytes(name, csv);
        args.push_back("--import=" + name);
        env_map saved = env;
        env["OBRAN_VLM_ROOT"] = other_root;
        args.insert(args.begin(), VLM_DUMP_PATH);
        const process_result r = run_process(VLM_DUMP_PATH, args, env, before_exec);
        env = saved;
        remove(name.c_str());
        return r;
    }
};

TEST_F(Import, CsvThenImportGivesTheSameStoreByteForByte)
{
    // Stores written by vlm_add: two values with labels and names that CSV
    // must quote or that are not UTF-8, measures without a file; no values
    // at all; one value whose CSV is written in local time.
    struct store_case {
        std::string metric;
        int count;
        std::vector<std::vector<std::string>> adds;  // the arguments of each vlm_add after -metric=
        std::string labels;                          // --set-labels=, when not empty
        std::vector<std::string> csv_args;
        env_map csv_env;
    };
    const std::vector<store_case> cases = {
        {"build.time",
         2,
         {{"-file=src/a.c", "5", "10"},
          {"-file=we,ird \"na\nme\"\t\\", "-7", "2147483647"},
          {"7", "-2147483648"},
          {"-file=\xff.c", "1", "1"},
          {"-file=src/a.c", "6", "-1"},
          {"-file=src/b.c", "0", "0"}},
         "compile[ms],size \"bytes\"",
         {},
         {}},
        {"no_values", 0, {{"-file=a.c"}, {"-file=b.c"}, {"-file=a.c"}}, "", {}, {}},
        {"local", 1, {{"-file=a.c", "3"}, {"-file=b.c", "4"}}, "", {"--local"}, {{"TZ", "Asia/Kolkata"}}},
    };
    for (const store_case &c : cases) {
        for (const std::vector<std::string> &a : c.adds) {
            std::vector<std::string> args = a;
            args.insert(args.begin(), "-metric=" + c.metric);
            ASSERT_EQ(add(args).exit_status, 0) << c.metric;
        }
        if (!c.labels.empty()) {
            ASSERT_EQ(dump({"-metric=" + c.metric, "--set-labels=" + c.labels}).exit_status, 0);
        }
        std::vector<std::string> csv_args = {"-metric=" + c.metric, "--csv"};
        csv_args.insert(csv_args.end(), c.csv_args.begin(), c.csv_args.end());
        env_map saved = env;
        for (const auto &m : c.csv_env)
            env[m.first] = m.second;
        const process_result csv = dump(csv_args);
        env = saved;
        ASSERT_EQ(csv.exit_status, 0) << c.metric << csv.err;

        const process_result r = import(csv.out, {"-metric=" + c.metric});
        EXPECT_EQ(r.exit_status, 0) << c.metric << r.err;
        EXPECT_EQ(r.err, "") << c.metric;
        EXPECT_NE(r.out.find("Records imported into " + c.metric + ".tester." + std::to_string(c.count) + ": " +
                             std::to_string(c.adds.size()) + "\n"),
                  std::string::npos)
            << r.out;
        // Every file of the store: index, database, catalogue and labels.
        EXPECT_EQ(files_of(root).size(), c.labels.empty() ? 3u : 4u) << c.metric;
        EXPECT_EQ(files_of(other_root), files_of(root)) << c.metric;
        EXPECT_TRUE(violations(c.metric, c.count).empty()) << c.metric;
        remove_tree(other_root);
        other_root = make_temp_dir("vlm-import-");
        remove_tree(root);
        root = make_temp_dir("vlm-root-");
        env["OBRAN_VLM_ROOT"] = root;
    }
}

TEST_F(Import, AStoreBuiltByteByByteComesBackTheSame)
{
    // Times before 1970 and going back, the ends of the 32-bit range, a
    // key without a name in the catalogue.
    write_store("w", {{-5, 0x56505294, 1},
                      {1797082459, 0xaca0a4b8, INT32_MIN},
                      {100, 0x56505294, INT32_MAX},
                      {INT32_MAX, 0x12345678, -1},
                      {INT32_MIN, 0xaca0a4b8, 0}});
    const process_result csv = dump({"-metric=w", "--csv"});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    const process_result r = import(csv.out, {"-metric=w"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files_of(root).size(), 2u);
    EXPECT_EQ(files_of(other_root), files_of(root));
}

TEST_F(Import, UserAndCountNameTheNewStore)
{
    const std::string csv = "time,key,name,value1,total1\n2026-12-12T13:34:19Z,0x56505294,abc,5,5\n";
    const process_result r = import(csv, {"-metric=m", "-user=someone", "-count=1"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file_bytes(other_root + "/m.someone.1.vlm"), le_words({1797082459, 0x56505294, 5, 5}));
    EXPECT_EQ(read_file_bytes(other_root + "/m.someone.1.names"), std::string(key_abc) + "\tabc\n");
}

// A key table left where no store stands (the store's files removed by
// hand) is not taken for the imported store's: the import removes it, and
// the first add builds the new one's.
TEST_F(Import, AKeyTableLeftWhereNoStoreStandsIsRemoved)
{
    ASSERT_EQ(add({"-metric=m", "-file=abc", "1"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=m", "-file=abd", "2"}).exit_status, 0);
    const std::string left = other_root + "/m.someone.1.keys";
    write_file_bytes(left, read_file_bytes(root + "/m.tester.1.keys"));
    const std::string csv = "time,key,name,value1,total1\n2026-12-12T13:34:19Z,0x56505294,abc,5,5\n";
    const process_result r = import(csv, {"-metric=m", "-user=someone", "-count=1"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    struct stat st;
    EXPECT_NE(lstat(left.c_str(), &st), 0) << "the key table left there is gone";
    const process_result check = dump_other({"-metric=m", "-user=someone", "--check"});
    EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
}

TEST_F(Import, RefusesAndWritesNothing)
{
    const std::string header = "time,key,name,value1,total1\n";
    const std::string good = header + "2026-12-12T13:34:19Z,0x56505294,abc,5,5\n";
    struct refusal_case {
        std::string csv;
        std::vector<std::string> args;
        std::string message;  // after "Unable to import FILE, "
    };
    const std::vector<refusal_case> cases = {
        {good + "2026-12-12T13:34:20Z,0x56505294,abc,x,5\n", {}, "line 3: 'x' is not a 32-bit integer"},
        {good + "2026-12-12T13:34:20Z,0x56505294,\"a\nb\",5\n", {}, "line 3: 4 fields where the header has 5"},
        {good, {"-count=2"}, "its records hold 1 values, not the 2 of -count"},
        // A NUL byte would cut a name short in the catalogue.
        {good + "2026-12-12T13:34:20Z,0x56505294,ab\0c,5,5\n"s, {}, "line 3: a field holds a NUL byte"},
        {good + "2026-12-12T13:34:20Z,0x56505294,\"a\nb\0\",5,5\n"s, {},
         "line 3: a field holds a NUL byte"},
        {header, {}, "it holds no records"},
        {good, {"-metric=exists"}, "the store exists.tester.1 exists already"},
        {good, {"-metric=../m"}, "the store of metric ../m and user tester would lie outside OBRAN_VLM_ROOT"},
    };
    // A store already there.
    env["OBRAN_VLM_ROOT"] = other_root;
    ASSERT_EQ(add({"-metric=exists", "1"}).exit_status, 0);
    env["OBRAN_VLM_ROOT"] = root;
    const auto before = files_of(other_root);
    for (const refusal_case &c : cases) {
        std::vector<std::string> args = c.args;
        if (args.empty() || args[0].rfind("-metric=", 0) != 0)
            args.insert(args.begin(), "-metric=m");
        const process_result r = import(c.csv, args);
        EXPECT_EQ(r.exit_status, 1) << c.message;
        EXPECT_NE(r.err.find(", " + c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; nothing written"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(files_of(other_root), before) << c.message;
    }
}

TEST_F(Import, AWriteThatFailsMidwayLeavesNoStore)
{
    // 300 records of 16 bytes; the database may not grow past 4 KiB.
    std::string csv = "time,key,name,value1,total1\n";
    for (int i = 1; i <= 300; ++i)
        csv += "2026-12-12T13:34:19Z,0x56505294,abc," + std::to_string(i) + "," + std::to_string(i) + "\n";
    const process_result r = import(csv, {"-metric=m"}, [] {
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("stopped at line 258: the store m.tester.1 is removed"), std::string::npos) << r.err;
    EXPECT_TRUE(files_of(other_root).empty());
}

TEST_F(Import, SignalsStopTheImportBetweenRecordsAndLeaveNoStore)
{
    std::string csv = "time,key,name,value1,total1\n";
    for (int i = 1; i <= 50000; ++i)
        csv += "2026-12-12T13:34:19Z,0x56505294,abc," + std::to_string(i) + "," + std::to_string(i) + "\n";
    const std::string name = other_root + ".csv";
    write_file_bytes(name, csv);
    for (const int signal_number : {SIGINT, SIGTERM}) {
        env_map import_env = env;
        import_env["OBRAN_VLM_ROOT"] = other_root;
        // The import stops itself in the middle of its records, under the
        // store's lock; the signal comes while it stands there.
        import_env["VLM_FAULT"] = "fwrite:20000:stop";
        child_process child =
            spawn_process(VLM_DUMP_FAULTY_PATH, {VLM_DUMP_FAULTY_PATH, "-metric=m", "--import=" + name}, import_env);
        for (int wait = 0; wait < 3000 && !is_stopped(child.pid); ++wait)
            usleep(10000);
        ASSERT_TRUE(is_stopped(child.pid));
        kill(child.pid, signal_number);
        kill(child.pid, SIGCONT);
        const process_result r = finish_process(child);
        EXPECT_EQ(r.exit_status, 1) << signal_number;
        EXPECT_NE(r.err.find("stopped at line "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(": the store m.tester.1 is removed"), std::string::npos) << r.err;
        EXPECT_TRUE(files_of(other_root).empty()) << signal_number;
    }
    remove(name.c_str());
}

TEST_F(Import, TotalsThatDoNotAddUpAreReplayed)
{
    const std::string csv = "time,key,name,value1,total1\n"
                            "2026-12-12T13:34:19Z,0x56505294,abc,5,5\n"
                            "2026-12-12T13:34:20Z,0xaca0a4b8,abcd,3,99\n"
                            "2026-12-12T13:34:21Z,0x56505294,abc,7,10\n";
    const process_result r = import(csv, {"-metric=m"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.err.find(" whose totals differ from the running totals of its values: 1 (the first at line 3); "
                         "the store holds the running totals\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(dump_other({"-metric=m", "--csv"}).out,
              "time,key,name,value1,total1\n"
              "2026-12-12T13:34:19Z,0x56505294,abc,5,5\n"
              "2026-12-12T13:34:20Z,0xaca0a4b8,abcd,3,8\n"
              "2026-12-12T13:34:21Z,0x56505294,abc,7,10\n");
}

}  // namespace
