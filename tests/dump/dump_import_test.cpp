// Backup and restore: vlm_dump --csv, then --import into another root,
// gives the same store byte for byte, with its names catalogue and labels;
// an import that cannot be done writes nothing.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <dirent.h>

#include <set>
#include <string>
#include <unordered_map>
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

    // Imports csv from a pipe on the standard input ("--import=-") into into.
    process_result import_from_pipe(const std::string &csv, const std::string &into,
                                    std::vector<std::string> args)
    {
        const std::string name = other_root + ".piped.csv";
        write_file_bytes(name, csv);
        env_map piped = env;
        piped["OBRAN_VLM_ROOT"] = into;
        std::string command = "cat \"$1\" | \"$0\" --import=-";
        for (size_t i = 0; i < args.size(); ++i)
            command += " \"$" + std::to_string(i + 2) + "\"";
        args.insert(args.begin(), {"/bin/sh", "-c", command, VLM_DUMP_PATH, name});
        const process_result r = run_process("/bin/sh", args, piped);
        remove(name.c_str());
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

// The number of the temporaries (".vlm-XXXXXX") in dir.
size_t temporaries_in(const std::string &dir)
{
    size_t n = 0;
    for (const std::string &name : directory_entries(dir))
        n += name.rfind(".vlm-", 0) == 0 ? 1 : 0;
    return n;
}

// A store of 200,000 records of two values over 5,000 keys, most of them
// named (names with commas and quotes, which --csv quotes), written directly
// in the store's layout: --csv of it, imported from a file (read in blocks,
// twice) and from a pipe (read whole into memory), gives its files back byte
// for byte both ways.
TEST_F(Import, ALargeStoreComesBackByteForByteFromAFileAndFromAPipe)
{
    const size_t record_count = 200000, key_count = 5000;
    std::string db, index, names;
    std::vector<uint32_t> order;                    // keys as they entered
    std::unordered_map<uint32_t, size_t> rank;      // key -> its place in order
    std::vector<std::array<int32_t, 2>> latest;     // by rank
    std::vector<uint32_t> offsets;                  // by rank: its latest record
    uint32_t sums[2] = {0, 0};
    int32_t t = 1781200000;
    for (size_t r = 0; r < record_count; ++r) {
        const uint32_t key = static_cast<uint32_t>(((r * 2654435761u) % key_count) * 2 + 0x10000002u);
        t += 1 + (r % 3 == 0 ? 1 : 0);
        const int32_t values[2] = {static_cast<int32_t>((r * 7919) % 20001) - 10000,
                                   static_cast<int32_t>(r % 7 == 0 ? INT32_MIN + r : r * 104729)};
        auto found = rank.find(key);
        if (found == rank.end()) {
            found = rank.emplace(key, order.size()).first;
            order.push_back(key);
            latest.push_back({0, 0});
            offsets.push_back(0);
            if (key % 10 != 0) {
                char text[16];
                snprintf(text, sizeof text, "0x%08x", key);
                names += std::string(text) + "\tsrc/\"" + std::to_string(key) + "\", part " +
                         std::to_string(r) + ".c\n";
            }
        }
        std::vector<int64_t> words = {t, key};
        for (int i = 0; i < 2; ++i) {
            sums[i] += static_cast<uint32_t>(values[i]) - static_cast<uint32_t>(latest[found->second][i]);
            latest[found->second][i] = values[i];
            words.push_back(values[i]);
            words.push_back(static_cast<int32_t>(sums[i]));
        }
        offsets[found->second] = static_cast<uint32_t>(r * 24);
        for (const int64_t w : words)
            db += le_words({w});
    }
    for (size_t k = 0; k < order.size(); ++k)
        index += le_words({order[k], offsets[k]});
    write_file_bytes(store_file("big", 2, ".vlm"), db);
    write_file_bytes(store_file("big", 2, ".idx"), index);
    write_file_bytes(store_file("big", 2, ".names"), names);

    const process_result csv = dump({"-metric=big", "--csv"});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    ASSERT_NE(csv.out.find(",\"src/\"\""), std::string::npos) << "names are quoted in the CSV";
    const auto original = files_of(root);
    ASSERT_EQ(original.size(), 3u);

    const process_result from_file = import(csv.out, {"-metric=big"});
    EXPECT_EQ(from_file.exit_status, 0) << from_file.err;
    EXPECT_EQ(from_file.err, "");
    EXPECT_EQ(from_file.out, "Records imported into big.tester.2: 200000\n");
    EXPECT_TRUE(files_of(other_root) == original) << "imported from a file";

    const std::string piped_root = make_temp_dir("vlm-piped-");
    const process_result from_pipe = import_from_pipe(csv.out, piped_root, {"-metric=big"});
    EXPECT_EQ(from_pipe.exit_status, 0) << from_pipe.err;
    EXPECT_EQ(from_pipe.out, from_file.out);
    EXPECT_TRUE(files_of(piped_root) == original) << "imported from a pipe";
    remove_tree(piped_root);
}

// A file and a pipe of the same bytes give the same statuses and messages
// (the file named differently), and the same store or none.
TEST_F(Import, AFileAndAPipeOfTheSameBytesGiveTheSameMessages)
{
    const std::string header = "time,key,name,value1,total1\n";
    std::string long_good = header;
    for (int i = 1; i <= 4000; ++i)
        long_good += "2026-12-12T13:34:19Z,0x56505294,\"a,b\"," + std::to_string(i) + "," + std::to_string(i) + "\n";
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {long_good, {}},
        // Wrong totals far into the file: a warning with the line, the
        // replayed totals stored.
        {long_good + "2026-12-12T13:34:20Z,0xaca0a4b8,abcd,3,99\n2026-12-12T13:34:21Z,0xaca0a4b8,abcd,3,1\n", {}},
        {long_good + "2026-12-12T13:34:20Z,0xaca0a4b8,\"abcd\n", {}},
        {long_good + "2026-12-12T13:34:20Z,0xaca0a4b8,abcd,3,3", {}},
        {long_good + "2026-12-12T13:34:20Z,0xaca0a4b8,abcd,3\n", {}},
        {long_good, {"-count=2"}},
        {header, {}},
        {"", {}},
        {"time,key,name,a,a_total\n2026-12-12T13:34:19Z,0x56505294,,1,1\n", {"-user=other"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string file_root = other_root, file_name = other_root + ".csv";
        std::vector<std::string> args = cases[i].second;
        args.insert(args.begin(), "-metric=m");
        const process_result from_file = import(cases[i].first, args);
        const auto files_from_file = files_of(other_root);
        remove_tree(other_root);
        other_root = make_temp_dir("vlm-import-");
        const process_result from_pipe = import_from_pipe(cases[i].first, other_root, args);
        // The file's messages as the pipe's name them.
        const auto as_piped = [&](std::string text) {
            for (size_t at; (at = text.find(file_name)) != std::string::npos;)
                text.replace(at, file_name.size(), "the standard input");
            for (size_t at; (at = text.find(file_root)) != std::string::npos;)
                text.replace(at, file_root.size(), other_root);
            return text;
        };
        EXPECT_EQ(from_pipe.exit_status, from_file.exit_status) << "case " << i << ": " << from_file.err;
        EXPECT_EQ(from_pipe.out, as_piped(from_file.out)) << "case " << i;
        EXPECT_EQ(from_pipe.err, as_piped(from_file.err)) << "case " << i;
        EXPECT_TRUE(files_of(other_root) == files_from_file) << "case " << i;
        EXPECT_EQ(files_from_file.empty(), from_file.exit_status != 0) << "case " << i;
        remove_tree(other_root);
        other_root = make_temp_dir("vlm-import-");
    }
}

// The file is read twice: checked, then written from under the store's
// lock. A file that changes in between is refused and nothing is left.
TEST_F(Import, AFileThatChangesBetweenItsTwoReadingsIsRefused)
{
    std::string csv = "time,key,name,value1,total1\n";
    for (int i = 1; i <= 3000; ++i)
        csv += "2026-12-12T13:34:19Z,0x56505294,abc," + std::to_string(i) + "," + std::to_string(i) + "\n";
    const std::string last = "2026-12-12T13:34:19Z,0x56505294,abc,3000,3000\n";
    ASSERT_EQ(csv.compare(csv.size() - last.size(), last.size(), last), 0);
    const struct {
        const char *what;
        std::string changed;
    } cases[] = {
        {"a value rewritten in place, far from the first block",
         csv.substr(0, csv.size() - last.size()) + "2026-12-12T13:34:19Z,0x56505294,abc,3001,3000\n"},
        {"a record added", csv + "2026-12-12T13:34:20Z,0x56505294,abc,1,1\n"},
        {"records taken away", csv.substr(0, csv.size() - last.size())},
    };
    const std::string name = other_root + ".csv";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file_bytes(name, csv);
        env_map import_env = env;
        import_env["OBRAN_VLM_ROOT"] = other_root;
        // Stopped while it writes the records of the second reading.
        import_env["VLM_FAULT"] = "fwrite:100:stop";
        child_process child =
            spawn_process(VLM_DUMP_FAULTY_PATH, {VLM_DUMP_FAULTY_PATH, "-metric=m", "--import=" + name}, import_env);
        for (int wait = 0; wait < 3000 && !is_stopped(child.pid); ++wait)
            usleep(10000);
        ASSERT_TRUE(is_stopped(child.pid));
        // Rewritten in place, as an editor that keeps the file would.
        FILE *file = fopen(name.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fwrite(c.changed.data(), 1, c.changed.size(), file), c.changed.size());
        fflush(file);
        ASSERT_EQ(ftruncate(fileno(file), static_cast<off_t>(c.changed.size())), 0);
        fclose(file);
        kill(child.pid, SIGCONT);
        const process_result r = finish_process(child);
        EXPECT_EQ(r.exit_status, 1) << r.err;
        EXPECT_NE(r.err.find("Unable to import " + name + ", it changed while it was read; nothing written\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(files_of(other_root).empty());
        EXPECT_EQ(temporaries_in(other_root), 0u);
    }
    remove(name.c_str());
}

// Names that share a key, the empty file name (-file=) and names of every odd
// byte, written by vlm_add in an order that puts other keys' lines between
// the names of one key: --csv then --import, from a file and from a pipe,
// gives the same index, database, catalogue (each name on its own line, where
// vlm_add wrote it) and labels, byte for byte; the imported store warns of
// its shared keys and --file of a later name notes the first.
TEST_F(Import, SharedKeysTheEmptyNameAndOddNamesComeBackLineForLine)
{
    // Names whose last 128 bytes are the same share a key when their
    // lengths agree modulo 4: the key keeps only a name's last 32 words.
    std::string tail = "/deep/\"quoted\",dir %2 \xc3\xa4/";
    tail += std::string(128 - 6 - tail.size(), 't') + "/end.c";
    ASSERT_EQ(tail.size(), 128u);
    const std::vector<std::string> odd = {
        "a|b ",        "c\\d ",        "q\",u",         "\n\t\r\x01",      "\x1b%2|",
        "\xff\xfe |",  "| | ",         "%1%2",          "\\| \\",          " |  ",
    };
    std::vector<std::string> odd_names;
    for (const std::string &prefix : odd)
        odd_names.push_back(prefix + tail);
    // Two names whose joined text " | " is itself keyed to their key (the
    // first one's length leaves the second's words where they stand alone):
    // the export must write it so that it does not read back as one name.
    const std::string plain = "plain" + tail, other = "q\"u,\n" + tail;
    ASSERT_EQ(key_of(plain), key_of(other));
    ASSERT_EQ(key_of(plain + " | " + other), key_of(plain));
    // The empty name's key is shared by the one byte 0x80.
    ASSERT_EQ(key_of(""), key_of("\x80"));

    struct round_trip_case {
        const char *what;
        std::vector<std::string> files;  // the -file= of each add, in turn; "\x00" none
        std::string labels;              // --set-labels=, when not empty
        std::vector<std::string> shared;  // a key's names, in catalogue order, that --check must name
    };
    const std::string none(1, '\0');
    const std::vector<round_trip_case> cases = {
        {"two names of one key with other keys between them",
         {"src/f10008.c", "x.c", "src/f40002.c", "src/f10008.c", "y.c", "src/f40002.c", "src/f50000.c", "x.c",
          "src/f60006.c"},
         "",
         {"src/f10008.c", "src/f40002.c", "src/f50000.c", "src/f60006.c"}},
        {"the empty name alone, and with the key it shares",
         {"", "a.c", none, "", "\x80", "a.c", "\x80"},
         "",
         {"", "\x80"}},
        {"the empty name second", {"\x80", "b.c", "", "\x80"}, "value1,value2", {"\x80", ""}},
        {"odd names of one key", {odd_names[0], "x.c", odd_names[1], odd_names[2], "y.c", odd_names[3], odd_names[4],
                                  odd_names[5], odd_names[0], odd_names[6], odd_names[7], odd_names[8], odd_names[9]},
         "a,value2", odd_names},
        {"a join keyed to its own key", {plain, "x.c", other, plain}, "", {plain, other}},
    };
    for (const round_trip_case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string count = c.labels.empty() ? "1" : "2";
        for (size_t i = 0; i < c.files.size(); ++i) {
            std::vector<std::string> args = {"-metric=m"};
            if (c.files[i] != none)
                args.push_back("-file=" + c.files[i]);
            args.push_back(std::to_string(i + 1));
            if (count == "2")
                args.push_back(std::to_string(10 * i));
            ASSERT_EQ(add(args).exit_status, 0) << i;
        }
        if (!c.labels.empty()) {
            ASSERT_EQ(dump({"-metric=m", "--set-labels=" + c.labels}).exit_status, 0);
        }
        const process_result csv = dump({"-metric=m", "--csv"});
        ASSERT_EQ(csv.exit_status, 0) << csv.err;
        for (bool piped : {false, true}) {
            SCOPED_TRACE(piped ? "from a pipe" : "from a file");
            const process_result r =
                piped ? import_from_pipe(csv.out, other_root, {"-metric=m"}) : import(csv.out, {"-metric=m"});
            EXPECT_EQ(r.exit_status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(files_of(other_root).size(), c.labels.empty() ? 3u : 4u);
            EXPECT_EQ(files_of(other_root), files_of(root)) << csv.out;
            // The imported store's CSV is the same text.
            EXPECT_EQ(dump_other({"-metric=m", "--csv"}).out, csv.out);
            // Its shared key is named by --check as the first store's is.
            std::string joined;
            for (const std::string &name : c.shared)
                joined += (joined.empty() ? "" : " | ") + name;
            const process_result check = dump_other({"-metric=m", "--check"});
            EXPECT_EQ(check.exit_status, 0) << check.err;
            EXPECT_EQ(check.out, dump({"-metric=m", "--check"}).out);
            // (--check shows no empty name: it names no key.)
            if (std::find(c.shared.begin(), c.shared.end(), "") == c.shared.end()) {
                EXPECT_NE(check.out.find(" is shared by " + c.shared[0]), std::string::npos) << check.out;
            }
            // --file of the key's last name shows the key's records and notes
            // the other names, as in the first store.
            const std::string &last = c.shared.back().empty() ? c.shared.front() : c.shared.back();
            const std::vector<std::string> by_file = {"-metric=m", "--csv", "--file=" + last};
            const process_result file = dump_other(by_file);
            EXPECT_EQ(file.exit_status, 0);
            const process_result first = dump(by_file);
            EXPECT_EQ(file.out, first.out);
            EXPECT_EQ(file.err, first.err);
            remove_tree(other_root);
            other_root = make_temp_dir("vlm-import-");
        }
        remove_tree(root);
        root = make_temp_dir("vlm-root-");
        env["OBRAN_VLM_ROOT"] = root;
    }
}

// Labels after the last one that is not its position's default name are
// quoted in the CSV's header, which a CSV reader reads as the same text, and
// come back in the labels file.
TEST_F(Import, LabelsThatAreDefaultNamesComeBackInTheLabelsFile)
{
    struct labels_case {
        std::string labels;
        std::string header;  // after "time,key,name"
    };
    const labels_case cases[] = {
        {"value1", ",\"value1\",\"value1_total\",value2,total2,value3,total3"},
        {"x,value2", ",x,x_total,\"value2\",\"value2_total\",value3,total3"},
        {"value1,x", ",value1,value1_total,x,x_total,value3,total3"},
        {"a\"b %2 \xc3\xa4,value2,value3",
         ",\"a\"\"b %2 \xc3\xa4\",\"a\"\"b %2 \xc3\xa4_total\","
         "\"value2\",\"value2_total\",\"value3\",\"value3_total\""},
    };
    for (const labels_case &c : cases) {
        SCOPED_TRACE(c.labels);
        ASSERT_EQ(add({"-metric=m", "-file=a.c", "1", "2", "3"}).exit_status, 0);
        ASSERT_EQ(dump({"-metric=m", "--set-labels=" + c.labels}).exit_status, 0);
        const process_result csv = dump({"-metric=m", "--csv"});
        ASSERT_EQ(csv.exit_status, 0) << csv.err;
        EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "time,key,name" + c.header);
        const process_result r = import(csv.out, {"-metric=m"});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(files_of(other_root), files_of(root));
        EXPECT_EQ(files_of(other_root).size(), 4u);
        remove_tree(other_root);
        other_root = make_temp_dir("vlm-import-");
        remove_tree(root);
        root = make_temp_dir("vlm-root-");
        env["OBRAN_VLM_ROOT"] = root;
    }
}

// A CSV of an older vlm_dump, which joined a shared key's names as they are
// on every record of the key: each name gets its own line (written with the
// key's first record); a name holding " | " whose parts are not names of its
// key stays one name, and so does a joined field whose parts have other keys.
TEST_F(Import, AnOlderExportsJoinedNamesGiveEachNameItsLine)
{
    const std::string nb = "locale/nb/LC_MESSAGES/shadow.mo", nn = "locale/nn/LC_MESSAGES/shadow.mo";
    const uint32_t key = key_of(nb), key_ab = key_of("a | b"), key_c = key_of("c.c");
    ASSERT_EQ(key_of(nn), key);
    char text[3][16];
    for (int i = 0; i < 3; ++i)
        snprintf(text[i], sizeof text[i], "0x%08x", i == 0 ? key : i == 1 ? key_ab : key_c);
    const std::string csv = "time,key,name,value1,total1\n"
                            "2026-12-12T13:34:19Z," + std::string(text[0]) + "," + nb + " | " + nn + ",5,5\n" +
                            "2026-12-12T13:34:20Z," + text[1] + ",a | b,1,6\n" +
                            "2026-12-12T13:34:21Z," + text[2] + ",c.c | d.c,2,8\n" +
                            "2026-12-12T13:34:22Z," + text[0] + "," + nb + " | " + nn + ",7,10\n";
    const process_result r = import(csv, {"-metric=m"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file_bytes(other_root + "/m.tester.1.names"),
              std::string(text[0]) + "\t" + nb + "\n" + text[0] + "\t" + nn + "\n" + text[1] + "\ta | b\n" + text[2] +
                  "\tc.c | d.c\n");
}

// A catalogue line of a key without records (an add killed between its
// name's line and its record) before a shared key's later name: the later
// name still comes back on its own line, and the line without records,
// whose key the store does not hold, is the one line the import leaves out.
TEST_F(Import, ANameWithoutRecordsHoldsBackNoLaterName)
{
    const std::string a = "src/f10008.c", b = "src/f40002.c";
    const std::string names_file = store_file("m", 1, ".names");
    ASSERT_EQ(add({"-metric=m", "-file=" + a, "1"}).exit_status, 0);
    char killed[64];
    snprintf(killed, sizeof killed, "0x%08x\tkilled.c\n", key_of("killed.c"));
    write_file_bytes(names_file, read_file_bytes(names_file) + killed);
    ASSERT_EQ(add({"-metric=m", "-file=" + b, "2"}).exit_status, 0);
    ASSERT_EQ(add({"-metric=m", "-file=" + a, "3"}).exit_status, 0);
    const std::string catalogue = read_file_bytes(names_file);
    ASSERT_NE(catalogue.find(killed), std::string::npos);

    const process_result csv = dump({"-metric=m", "--csv"});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    const process_result r = import(csv.out, {"-metric=m"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    std::string without = catalogue;
    without.erase(without.find(killed), strlen(killed));
    EXPECT_EQ(read_file_bytes(other_root + "/m.tester.1.names"), without);
    EXPECT_EQ(read_file_bytes(other_root + "/m.tester.1.idx"), read_file_bytes(store_file("m", 1, ".idx")));
}

}  // namespace
