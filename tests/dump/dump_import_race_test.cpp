// vlm_dump --import beside other runs: adds into the same store while the
// import is stopped by a signal, an import killed at any moment, and two
// imports of one store at once. The import writes temporaries and publishes
// them under the store's lock, so that no acknowledged measure is lost and
// no partial store ever stands at the store's names.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

// The CSV of records of key abc whose values are 1, 2, ..., lines (each its
// own running total), with the values named by the label "ms" when labelled.
std::string abc_csv(int lines, bool labelled)
{
    std::string csv = labelled ? "time,key,name,ms,ms_total\n" : "time,key,name,value1,total1\n";
    for (int i = 1; i <= lines; ++i)
        csv += "2026-12-12T13:34:19Z,0x56505294,abc," + std::to_string(i) + "," + std::to_string(i) + "\n";
    return csv;
}

size_t temporaries_in(const std::string &dir)
{
    size_t n = 0;
    for (const std::string &name : directory_entries(dir))
        n += name.rfind(".vlm-", 0) == 0 ? 1 : 0;
    return n;
}

// Waits until process pid stands stopped (true) or has ended (false).
bool stops_or_ends(pid_t pid)
{
    for (int wait = 0; wait < 3000; ++wait) {
        const std::string stat = read_file_bytes("/proc/" + std::to_string(pid) + "/stat");
        const size_t end_of_name = stat.rfind(')');
        if (end_of_name == std::string::npos || stat.compare(end_of_name, 3, ") Z") == 0)
            return false;
        if (stat.compare(end_of_name, 3, ") T") == 0)
            return true;
        usleep(1000);
    }
    return false;
}

class ImportRace : public VlmDumpTest {
protected:
    std::string csv_name;
    // The store's files as a complete import of the CSV leaves them.
    const std::vector<std::string> endings = {".idx", ".vlm", ".names", ".labels"};

    void SetUp() override
    {
        VlmDumpTest::SetUp();
        csv_name = root + ".csv";
    }
    void TearDown() override
    {
        remove(csv_name.c_str());
        VlmDumpTest::TearDown();
    }

    // A fresh, empty store root.
    void fresh_root()
    {
        remove_tree(root);
        root = make_temp_dir("vlm-root-");
        env["OBRAN_VLM_ROOT"] = root;
    }

    child_process spawn_import(const std::string &program = VLM_DUMP_PATH, const env_map &more = {})
    {
        env_map e = env;
        for (const auto &m : more)
            e[m.first] = m.second;
        return spawn_process(program, {program, "-metric=m", "--import=" + csv_name}, e);
    }

    child_process spawn_add(const std::string &file, int value)
    {
        env_map e = env;
        e["OBRAN_VLM_STRICT"] = "1";
        return spawn_process(VLM_ADD_PATH, {VLM_ADD_PATH, "-metric=m", "-file=" + file, std::to_string(value)}, e);
    }

    // The bytes of each of the store's files after a whole import of the CSV.
    std::vector<std::string> reference_files()
    {
        const process_result r = run_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "-metric=m", "--import=" + csv_name}, env);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        std::vector<std::string> bytes;
        for (const std::string &ending : endings)
            bytes.push_back(read_file_bytes(store_file("m", 1, ending.c_str())));
        return bytes;
    }
};

TEST_F(ImportRace, StoppedImportsNeverCostAnAcknowledgedAdd)
{
    const int lines = 20000;
    const std::string csv = abc_csv(lines, false);
    write_file_bytes(csv_name, csv);
    // How long a whole import takes here, so that signals and adds fall
    // before, during and after its writing.
    const auto started = std::chrono::steady_clock::now();
    reference_files();
    const long span_us = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());

    const unsigned seed = 20260312;
    std::mt19937 random(seed);
    int completed = 0, stopped = 0, waited = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        fresh_root();
        std::uniform_int_distribution<long> moment(0, span_us * 5 / 4);
        struct event {
            long at_us;
            int add;  // the add started then, or -1 for the signal
        };
        std::vector<event> events;
        for (int a = 0; a < 5; ++a)
            events.push_back({moment(random), a});
        events.push_back({moment(random), -1});
        std::sort(events.begin(), events.end(), [](const event &x, const event &y) { return x.at_us < y.at_us; });
        const int signal_number = round % 2 == 0 ? SIGINT : SIGTERM;

        const auto start = std::chrono::steady_clock::now();
        child_process import = spawn_import();
        std::vector<child_process> adds(5);
        for (const event &e : events) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(e.at_us));
            if (e.add < 0)
                kill(import.pid, signal_number);
            else
                adds[static_cast<size_t>(e.add)] = spawn_add("add" + std::to_string(e.add), 1000 + e.add);
        }
        const process_result imported = finish_process(import);
        for (size_t a = 0; a < adds.size(); ++a) {
            const process_result r = finish_process(adds[a]);
            // An add never fails here: it waits for the import's lock.
            EXPECT_EQ(r.exit_status, 0) << "add" << a << ": " << r.err;
            waited += r.err.find("File is currently in use") != std::string::npos ? 1 : 0;
        }

        // The import either published the whole file, or wrote nothing (stopped
        // before it published, refused because an add made the store first,
        // or ended by the signal before it could catch it). A signal that
        // comes after the import has published and put its handlers back
        // ends the process the default way, with the store whole.
        const process_result dumped = dump({"-metric=m", "--csv"});
        ASSERT_EQ(dumped.exit_status, 0) << dumped.err;
        const bool whole = dumped.out.find(",abc,") != std::string::npos;
        if (imported.exit_status == 0) {
            ++completed;
            EXPECT_TRUE(whole);
            EXPECT_NE(imported.out.find("Records imported into m.tester.1: 20000\n"), std::string::npos);
        } else if (imported.exit_status == 1) {
            ++stopped;
            EXPECT_FALSE(whole);
            EXPECT_TRUE(imported.err.find(": the store m.tester.1 is removed") != std::string::npos ||
                        imported.err.find("; nothing written") != std::string::npos)
                << imported.err;
        } else {
            EXPECT_EQ(imported.term_signal, signal_number) << imported.err;
        }

        // The imported records come first and whole, or not at all; then
        // every acknowledged add.
        size_t records = 0;
        for (char c : dumped.out)
            records += c == '\n' ? 1 : 0;
        EXPECT_EQ(records, 1u + 5u + (whole ? static_cast<size_t>(lines) : 0u));
        if (whole) {
            EXPECT_EQ(dumped.out.compare(0, csv.size(), csv), 0);
        }
        for (int a = 0; a < 5; ++a)
            EXPECT_NE(dumped.out.find(",add" + std::to_string(a) + "," + std::to_string(1000 + a) + ","),
                      std::string::npos)
                << "add" << a;

        const process_result checked = dump({"-metric=m", "--check"});
        EXPECT_EQ(checked.exit_status, 0) << checked.out << checked.err;
        EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));
        EXPECT_EQ(temporaries_in(root), 0u);
    }
    // How far the moments reached varies with the machine's load; the test
    // below reaches each outcome at chosen points.
    printf("%d imports whole, %d stopped or refused, %d adds waited for a lock\n", completed, stopped, waited);
}

TEST_F(ImportRace, AddsThatWaitForAnImportLandInItsStoreOrInTheirOwn)
{
    // The import stands still under the store's lock, in the middle of its
    // records, while 5 adds wait for that lock; then it goes on, after a
    // stop signal or without one.
    const int lines = 10000;
    const std::string csv = abc_csv(lines, false);
    write_file_bytes(csv_name, csv);
    for (const int signal_number : {0, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE("signal " + std::to_string(signal_number));
        fresh_root();
        child_process import = spawn_import(VLM_DUMP_FAULTY_PATH, {{"VLM_FAULT", "fwrite:5000:stop"}});
        ASSERT_TRUE(stops_or_ends(import.pid));
        std::vector<child_process> adds;
        for (int a = 0; a < 5; ++a) {
            adds.push_back(spawn_add("add" + std::to_string(a), 1000 + a));
            EXPECT_TRUE(read_stderr_until(adds.back(), "File is currently in use"));
        }
        if (signal_number != 0)
            kill(import.pid, signal_number);
        kill(import.pid, SIGCONT);
        const process_result imported = finish_process(import);
        for (child_process &add : adds) {
            const process_result r = finish_process(add);
            EXPECT_EQ(r.exit_status, 0) << r.err;
        }
        const process_result dumped = dump({"-metric=m", "--csv"});
        size_t records = 0;
        for (char c : dumped.out)
            records += c == '\n' ? 1 : 0;
        if (signal_number == 0) {
            EXPECT_EQ(imported.exit_status, 0) << imported.err;
            EXPECT_EQ(dumped.out.compare(0, csv.size(), csv), 0);
            EXPECT_EQ(records, 1u + lines + 5u);
        } else {
            EXPECT_EQ(imported.exit_status, 1);
            EXPECT_NE(imported.err.find("stopped at line 8193: the store m.tester.1 is removed"), std::string::npos)
                << imported.err;
            EXPECT_EQ(records, 1u + 5u);
        }
        for (int a = 0; a < 5; ++a)
            EXPECT_NE(dumped.out.find(",add" + std::to_string(a) + "," + std::to_string(1000 + a) + ","),
                      std::string::npos)
                << "add" << a;
        EXPECT_EQ(dump({"-metric=m", "--check"}).exit_status, 0);
        EXPECT_EQ(directory_entries(root), (std::set<std::string>{"m.tester.1.idx", "m.tester.1.keys",
                                                                  "m.tester.1.names", "m.tester.1.vlm"}));
    }
}

TEST_F(ImportRace, AKilledImportLeavesNoPartialStoreAndTheNextOneSucceeds)
{
    const std::string csv = abc_csv(20000, true);
    write_file_bytes(csv_name, csv);
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> whole = reference_files();
    const long span_us = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    ASSERT_FALSE(whole[3].empty());

    // What stands at the store's names after the kill is nothing, or files
    // exactly as a whole import leaves them (the last renames cut short);
    // an import then makes the whole store, or finds it there.
    const auto look_after_kill = [&](const std::string &what) {
        SCOPED_TRACE(what);
        bool any = false;
        for (size_t i = 0; i < endings.size(); ++i) {
            const std::string name = store_file("m", 1, endings[i].c_str());
            if (!file_exists(name))
                continue;
            any = true;
            EXPECT_EQ(read_file_bytes(name), whole[i]) << endings[i];
        }
        // The index is published last: with it, every other file stands.
        if (file_exists(store_file("m", 1, ".idx"))) {
            for (size_t i = 0; i < endings.size(); ++i)
                EXPECT_TRUE(file_exists(store_file("m", 1, endings[i].c_str()))) << endings[i];
        }
        const process_result again = run_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "-metric=m", "--import=" + csv_name}, env);
        if (!any) {
            EXPECT_EQ(again.exit_status, 0) << again.err;
            for (size_t i = 0; i < endings.size(); ++i)
                EXPECT_EQ(read_file_bytes(store_file("m", 1, endings[i].c_str())), whole[i]) << endings[i];
            EXPECT_TRUE(violations("m", 1).empty());
        } else {
            EXPECT_EQ(again.exit_status, 1);
            EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
            // The next add takes over a lock the killed import left, and
            // lands in what the import published.
            env["OBRAN_VLM_STRICT"] = "1";
            const process_result added = add({"-metric=m", "-file=late", "7"});
            env.erase("OBRAN_VLM_STRICT");
            EXPECT_EQ(added.exit_status, 0) << added.err;
            EXPECT_TRUE(violations("m", 1).empty());
        }
        EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));
        return any;
    };

    // Killed at moments drawn at random.
    const unsigned seed = 20260313;
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> moment(0, span_us * 5 / 4);
    int published = 0;
    for (int round = 0; round < 30; ++round) {
        fresh_root();
        child_process import = spawn_import();
        usleep(static_cast<useconds_t>(moment(random)));
        kill(import.pid, SIGKILL);
        finish_process(import);
        published += look_after_kill("seed " + std::to_string(seed) + ", round " + std::to_string(round)) ? 1 : 0;
    }
    EXPECT_LT(published, 30);

    // Killed right after each close the import makes, so between every two
    // of its steps, the renames that publish the store among them.
    write_file_bytes(csv_name, abc_csv(3, true));
    fresh_root();
    whole = reference_files();
    bool ran_through = false;
    for (int k = 1; k <= 200 && !ran_through; ++k) {
        fresh_root();
        child_process import = spawn_import(VLM_DUMP_FAULTY_PATH, {{"VLM_FAULT", "close:" + std::to_string(k) + ":kill-after"}});
        const process_result r = finish_process(import);
        ran_through = r.term_signal != SIGKILL;
        if (!ran_through)
            look_after_kill("killed after close " + std::to_string(k));
        else
            EXPECT_EQ(r.exit_status, 0) << r.err;
    }
    EXPECT_TRUE(ran_through);
}

TEST_F(ImportRace, AnImportHeldAtEachStepAndASecondOneRunningThroughWriteOneStore)
{
    // The first import stands still before one of its calls (reading the
    // file, taking the lock, writing, publishing) while a second one runs
    // from start to end; then the first goes on. One of the two imports
    // every line, the other refuses and writes nothing.
    const std::string csv = abc_csv(3, true);
    write_file_bytes(csv_name, csv);
    int held_points = 0, first_won = 0;
    for (const std::string call : {"open", "fwrite", "close"}) {
        for (int k = 1; k <= 40; ++k) {
            const std::string point = call + ":" + std::to_string(k) + ":stop";
            SCOPED_TRACE(point);
            fresh_root();
            child_process first = spawn_import(VLM_DUMP_FAULTY_PATH, {{"VLM_FAULT", point}});
            const bool held = stops_or_ends(first.pid);
            if (held) {
                ++held_points;
                const process_result second = run_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "-metric=m", "--import=" + csv_name}, env);
                kill(first.pid, SIGCONT);
                const process_result r = finish_process(first);
                EXPECT_EQ((r.exit_status == 0 ? 1 : 0) + (second.exit_status == 0 ? 1 : 0), 1)
                    << r.err << second.err;
                first_won += r.exit_status == 0 ? 1 : 0;
                for (const process_result *loser : {&r, &second}) {
                    if (loser->exit_status != 0) {
                        EXPECT_EQ(loser->exit_status, 1);
                        EXPECT_NE(loser->err.find("; nothing written"), std::string::npos) << loser->err;
                    }
                }
            } else {
                const process_result r = finish_process(first);
                EXPECT_EQ(r.exit_status, 0) << r.err;
            }
            EXPECT_EQ(dump({"-metric=m", "--csv"}).out, csv);
            EXPECT_TRUE(violations("m", 1).empty());
            EXPECT_EQ(directory_entries(root), (std::set<std::string>{"m.tester.1.idx", "m.tester.1.labels",
                                                               "m.tester.1.names", "m.tester.1.vlm"}));
            if (!held)
                break;
        }
    }
    // Held before its lock, the first import finds the store made; held
    // with the lock, it makes it.
    EXPECT_GT(first_won, 0);
    EXPECT_LT(first_won, held_points);
}

TEST_F(ImportRace, OfTwoImportsAtOnceOneImportsEveryLineAndTheOtherWritesNothing)
{
    const std::string csv = abc_csv(200000, false);
    write_file_bytes(csv_name, csv);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fresh_root();
        child_process first = spawn_import();
        child_process second = spawn_import();
        const process_result results[] = {finish_process(first), finish_process(second)};
        int succeeded = 0;
        for (const process_result &r : results) {
            if (r.exit_status == 0) {
                ++succeeded;
                EXPECT_NE(r.out.find("Records imported into m.tester.1: 200000\n"), std::string::npos) << r.out;
                EXPECT_EQ(r.err, "");
            } else {
                EXPECT_EQ(r.exit_status, 1);
                EXPECT_EQ(r.out, "");
                EXPECT_NE(r.err.find("; nothing written"), std::string::npos) << r.err;
                EXPECT_TRUE(r.err.find("the store m.tester.1 exists already") != std::string::npos ||
                            r.err.find("the store m.tester.1 is being written by another run") !=
                                std::string::npos)
                    << r.err;
            }
        }
        EXPECT_EQ(succeeded, 1);
        EXPECT_EQ(dump({"-metric=m", "--csv"}).out, csv);
        EXPECT_TRUE(violations("m", 1).empty());
        EXPECT_EQ(directory_entries(root),
                  (std::set<std::string>{"m.tester.1.idx", "m.tester.1.names", "m.tester.1.vlm"}));
    }
}

}  // namespace
