// A store survives interrupted and failing runs: damaged files left by a
// crash are repaired by the next add, every failing I/O call leaves a sound
// store, processes killed at any point lose no measure that was reported
// stored, concurrent writers lose nothing, and planted links are refused.
#include <algorithm>
#include <array>
#include <iostream>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/vlm_store.h"
#include "tests/app/vlm_add_fixture.h"

namespace {

const std::string torn_tail_notice =
    store_error("DataBase file ended in a partial record; the partial record was cut off");
const std::string afresh_notice = store_error("The store held no complete record; it was created afresh");
const std::string missing_index_notice =
    store_error("Index file was missing; it was rebuilt from the DataBase file");

// The stores a failing run meets: the measure is key a or c, value 10; the
// next add is key b, value 20, whose total is 20, plus the latest values of
// the keys other than b and the failing run's key, plus that key's latest.
struct store_setup {
    const char *what;
    bool existing;       // holds a = 1 and b = 2
    bool stale;          // and a record of c = 4 that the index does not know yet
    const char *file;    // the failing run's key
    int32_t others;      // latest values of the other keys
    int32_t previous;    // the failing run's key's latest value before it
};
const store_setup store_setups[] = {
    {"fresh store", false, false, "a", 0, 0},
    {"known key", true, false, "a", 0, 1},
    {"new key", true, false, "c", 1, 0},
    {"index behind the database", true, true, "a", 4, 1},
};

class Recovery : public VlmAddTest {
protected:
    std::string db() const { return store_file("m", 1, ".vlm"); }
    std::string idx() const { return store_file("m", 1, ".idx"); }
    std::string lock() const { return store_file("m", 1, ".lck"); }

    // Adds through the driver, which exits with the store's status.
    process_result driver(const std::string &file, int value, const char *program = STORE_DRIVER_PATH)
    {
        return run({"m", file, std::to_string(value)}, program);
    }

    // A fresh root holding the store a failing run is to meet.
    void prepare(const store_setup &setup)
    {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        if (setup.existing) {
            ASSERT_EQ(driver("a", 1).exit_status, 0);
            ASSERT_EQ(driver("b", 2).exit_status, 0);
        }
        if (setup.stale)
            write_file_bytes(db(), read_file_bytes(db()) + le_words({9, key_of("c"), 4, 7}));
    }

    // After the next add (key b, value 20): the store is sound and the total
    // holds the failing measure exactly when it was stored.
    void expect_next_add_lands(const store_setup &setup, const std::string &where)
    {
        const process_result next = driver("b", 20);
        EXPECT_EQ(next.exit_status, 0) << where << next.err;
        EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << where;
        const auto stored = records();
        ASSERT_FALSE(stored.empty()) << where;
        const bool measure_stored = stored.size() >= 2 && stored[stored.size() - 2][1] == 10;
        EXPECT_EQ(stored.back()[2], 20 + setup.others + (measure_stored ? 10 : setup.previous)) << where;
    }

    std::vector<std::array<int32_t, 3>> records() const { return one_value_records(); }
};


// Damage that an interrupted run leaves, and what the next add makes of it.
TEST_F(Recovery, NextAddRepairsWhatACrashLeft)
{
    const int64_t a = key_of("a"), b = key_of("b"), c = key_of("c");
    struct damage_case {
        const char *what;
        std::function<void()> damage;
        std::string file;   // the next add: file and value
        int value;
        std::string notice;
        int32_t last_total;
        size_t records;
    };
    const damage_case cases[] = {
        {"torn tail", [&] { write_file_bytes(db(), read_file_bytes(db()) + "\x01\x02\x03\x04\x05"); }, "c", 3,
         torn_tail_notice, 6, 3},
        {"record of a new key without its entry",
         [&] { write_file_bytes(db(), read_file_bytes(db()) + le_words({9, c, 4, 7})); }, "a", 5, "", 11, 4},
        {"entry pointing at the key's earlier record",
         [&] { write_file_bytes(db(), read_file_bytes(db()) + le_words({9, a, 4, 6})); }, "b", 3, "", 7, 4},
        {"index without database", [&] { remove(db().c_str()); }, "c", 3, afresh_notice, 3, 1},
        {"database without a whole record", [&] { write_file_bytes(db(), le_words({1, 2})); }, "c", 3,
         afresh_notice, 3, 1},
        {"database without index", [&] { remove(idx().c_str()); }, "c", 3, missing_index_notice, 6, 3},
        {"entry pointing at another key's record", [&] { write_file_bytes(idx(), le_words({a, 16, b, 16})); },
         "a", 5, rebuilt_notice, 7, 3},
        {"entry pointing past the end", [&] { write_file_bytes(idx(), le_words({a, 4096, b, 16})); }, "a", 5,
         rebuilt_notice, 7, 3},
        {"entry pointing between records", [&] { write_file_bytes(idx(), le_words({a, 4, b, 16})); }, "a", 5,
         rebuilt_notice, 7, 3},
        {"partial index entry", [&] { write_file_bytes(idx(), read_file_bytes(idx()) + "\x07\x07\x07"); }, "c",
         3, "", 6, 3},
        {"partial index entry, the entry of a known key rewritten in place",
         [&] { write_file_bytes(idx(), read_file_bytes(idx()) + "\x07\x07\x07"); }, "a", 5, "", 7, 3},
    };
    for (const damage_case &d : cases) {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(driver("a", 1).exit_status, 0);
        ASSERT_EQ(driver("b", 2).exit_status, 0);
        d.damage();
        const process_result r = driver(d.file, d.value);
        EXPECT_EQ(r.exit_status, 0) << d.what;
        EXPECT_EQ(r.err, d.notice) << d.what;
        EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << d.what;
        const auto stored = records();
        ASSERT_EQ(stored.size(), d.records) << d.what;
        EXPECT_EQ(stored.back()[2], d.last_total) << d.what;
        EXPECT_EQ(read_file_bytes(idx()).size() % 8, 0u) << d.what;
    }
}

// The calls whose failure a run must survive (the database and the key
// table are read with pread).
const char *const io_calls[] = {"open",  "fdopen", "dup",    "fread", "pread", "fwrite", "fflush",
                                "fseek", "ftell",  "fclose", "close", "remove"};

// Every I/O call of a run fails in turn, once alone and once with every call
// after it, with EIO and with ENOSPC, on each kind of store, until a run no
// longer meets its fault. Each failing run reports and returns 1, or goes on
// unharmed; either way no lock stays behind (unless removing it is what
// failed), the store is sound, and the next add lands with the right totals.
TEST_F(Recovery, FailureAtEveryIoCall)
{
    const std::string fault_log = root + ".faults";
    int runs_with_fault = 0;
    for (const char *call : io_calls) {
        for (const char *error : {"EIO", "ENOSPC"}) {
            // A read never fails for want of space.
            if (std::string(call) == "pread" && std::string(error) == "ENOSPC")
                continue;
            for (const bool onwards : {false, true}) {
                for (const store_setup &setup : store_setups) {
                    for (int k = 1; k < 100; ++k) {
                        const std::string fault =
                            std::string(call) + ":" + std::to_string(k) + (onwards ? "+:" : ":") + error;
                        const std::string where = fault + " on " + setup.what;
                        prepare(setup);
                        const std::string before = read_file_bytes(db());
                        remove(fault_log.c_str());
                        env["VLM_FAULT"] = fault;
                        env["VLM_FAULT_LOG"] = fault_log;
                        const process_result r = driver(setup.file, 10, STORE_DRIVER_FAULTY_PATH);
                        env.erase("VLM_FAULT");
                        env.erase("VLM_FAULT_LOG");
                        if (!file_exists(fault_log)) {
                            EXPECT_EQ(r.exit_status, 0) << where;
                            break;  // the run had fewer such calls: done
                        }
                        ++runs_with_fault;
                        ASSERT_TRUE(r.exit_status == 0 || r.exit_status == 1) << where;
                        // A run that stored its measure says nothing, or only that
                        // the names catalogue is left without the key's line.
                        const std::string catalogue_warning =
                            store_error("File " + std::string(setup.file) + " was not added to the names catalogue " +
                                        store_file("m", 1, ".names") + " (" + strerror(std::string(error) == "ENOSPC" ? ENOSPC : EIO) +
                                        "); the measure is stored");
                        if (r.exit_status == 1)
                            EXPECT_NE(r.err, "") << where;
                        else
                            EXPECT_TRUE(r.err.empty() || r.err == catalogue_warning) << where << r.err;
                        if (std::string(call) == "remove" && file_exists(lock()))
                            remove(lock().c_str());  // as a user would
                        EXPECT_FALSE(file_exists(lock())) << where;
                        if (!setup.stale) {
                            EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << where;
                        }
                        // Earlier records are untouched.
                        EXPECT_EQ(read_file_bytes(db()).substr(0, before.size()), before) << where;

                        expect_next_add_lands(setup, where);
                    }
                }
            }
        }
    }
    std::cout << "runs with an injected fault: " << runs_with_fault << "\n";
    remove(fault_log.c_str());
}

// A write cut short at every byte of a record and of an index entry.
TEST_F(Recovery, ShortWritesAtEveryByte)
{
    struct short_case {
        bool existing;
        int fwrite_call;  // which fwrite of the run is cut
        int bytes;        // the size of that write
    };
    // Fresh store: index key, index offset, time, key, values. Existing
    // store: record header, record values, entry key, entry offset.
    const short_case cases[] = {{false, 1, 4}, {false, 2, 4}, {false, 3, 4}, {false, 4, 4}, {false, 5, 8},
                                {true, 1, 8},  {true, 2, 8},  {true, 3, 4},  {true, 4, 4}};
    for (const short_case &c : cases) {
        for (int cut = 0; cut < c.bytes; ++cut) {
            const std::string fault = "fwrite:" + std::to_string(c.fwrite_call) + ":short=" + std::to_string(cut);
            remove_tree(root);
            ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
            if (c.existing) {
                ASSERT_EQ(driver("a", 1).exit_status, 0);
                ASSERT_EQ(driver("b", 2).exit_status, 0);
            }
            env["VLM_FAULT"] = fault;
            const process_result r = driver("a", 10, STORE_DRIVER_FAULTY_PATH);
            env.erase("VLM_FAULT");
            EXPECT_EQ(r.exit_status, 1) << fault;
            EXPECT_FALSE(file_exists(lock())) << fault;
            EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << fault;
            EXPECT_EQ(read_file_bytes(db()).size(), c.existing ? 32u : 0u) << fault;

            const process_result next = driver("b", 20);
            EXPECT_EQ(next.exit_status, 0) << fault << next.err;
            EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << fault;
            EXPECT_EQ(records().back()[2], c.existing ? 21 : 20) << fault;
        }
    }
}

// A run killed right before or right after any of its I/O calls, on each
// kind of store: once the stale lock is gone, the next add repairs what the
// killed run left, and the killed measure is either whole or absent.
TEST_F(Recovery, KilledAtEveryIoCall)
{
    int kills = 0;
    for (const char *call : io_calls) {
        for (const char *when : {"kill", "kill-after"}) {
            for (const store_setup &setup : store_setups) {
                for (int k = 1; k < 100; ++k) {
                    const std::string fault = std::string(call) + ":" + std::to_string(k) + ":" + when;
                    const std::string where = fault + " on " + setup.what;
                    prepare(setup);
                    env["VLM_FAULT"] = fault;
                    const process_result r = driver(setup.file, 10, STORE_DRIVER_FAULTY_PATH);
                    env.erase("VLM_FAULT");
                    if (r.term_signal != SIGKILL) {
                        EXPECT_EQ(r.exit_status, 0) << where;
                        break;  // the run had fewer such calls: done
                    }
                    ++kills;
                    remove(lock().c_str());  // the stale lock, as a user would
                    expect_next_add_lands(setup, where);
                }
            }
        }
    }
    std::cout << "runs killed at an I/O call: " << kills << "\n";
}

// vlm_add itself killed at random moments, several hundred times: every add
// that reported success is in the store, and the store is sound after the
// next add.
TEST_F(Recovery, CrashLoop)
{
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delay_us(0, 6000);
    std::set<int32_t> reported_stored;
    const int cycles = 300;
    int killed = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const int32_t value = 1000 + cycle;
        std::vector<std::string> args = {VLM_ADD_PATH, "-metric=m", "-file=k" + std::to_string(cycle % 7),
                                         std::to_string(value)};
        child_process child = spawn_process(VLM_ADD_PATH, args, env);
        const struct timespec pause = {0, delay_us(random) * 1000L};
        nanosleep(&pause, nullptr);
        kill(child.pid, SIGKILL);
        const process_result r = finish_process(child);
        if (r.exit_status == 0 && r.err.find("Velmora") == std::string::npos)
            reported_stored.insert(value);
        else if (r.term_signal == SIGKILL)
            ++killed;
        remove(lock().c_str());

        const process_result next = run({"-metric=m", "-file=z", std::to_string(cycle)});
        ASSERT_EQ(next.exit_status, 0);
        ASSERT_EQ(violations("m", 1), std::vector<std::string>()) << "cycle " << cycle << ": " << next.err;
    }
    std::set<int32_t> in_store;
    for (const auto &record : records())
        in_store.insert(record[1]);
    for (int32_t value : reported_stored)
        EXPECT_TRUE(in_store.count(value)) << value;
    std::cout << "cycles: " << cycles << ", killed: " << killed << ", completed: " << reported_stored.size()
              << "\n";
}

// Sixteen writers of five hundred adds each into one store.
TEST_F(Recovery, ConcurrentWritersLoseNothing)
{
    const int writers = 16, adds = 500, keys = 5;
    std::vector<child_process> children;
    for (int w = 0; w < writers; ++w) {
        std::vector<std::string> args = {STORE_DRIVER_PATH, "m", "key", std::to_string(w * 100000),
                                         std::to_string(adds), std::to_string(keys)};
        children.push_back(spawn_process(STORE_DRIVER_PATH, args, env));
    }
    for (child_process &child : children) {
        const process_result r = finish_process(child);
        EXPECT_EQ(r.exit_status, 0);
    }
    const auto stored = records();
    ASSERT_EQ(stored.size(), static_cast<size_t>(writers * adds));
    EXPECT_FALSE(file_exists(lock()));
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
    std::map<int32_t, int32_t> latest;
    for (const auto &record : stored)
        latest[record[0]] = record[1];
    EXPECT_EQ(latest.size(), static_cast<size_t>(keys));
    int32_t sum = 0;
    for (const auto &kv : latest)
        sum += kv.second;
    EXPECT_EQ(stored.back()[2], sum);
}

// Interrupt and termination signals that arrive while the lock is held are
// delivered once the measure is stored and the lock is gone.
TEST_F(Recovery, SignalsWaitUntilTheLockIsReleased)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(driver("a", 1).exit_status, 0);
        env["VLM_FAULT"] = "fwrite:1:stop";  // stands still in the middle of the append
        std::vector<std::string> args = {VLM_ADD_FAULTY_PATH, "-metric=m", "-file=a", "5"};
        child_process child = spawn_process(VLM_ADD_FAULTY_PATH, args, env, [] {
            const struct rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
        });
        env.erase("VLM_FAULT");
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        EXPECT_TRUE(file_exists(lock()));
        const process_result r = continue_with_signal(child, sig);
        EXPECT_EQ(r.term_signal, sig);
        EXPECT_FALSE(file_exists(lock())) << sig;
        EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << sig;
        ASSERT_EQ(records().size(), 2u) << sig;
        EXPECT_EQ(records().back()[2], 5);
    }
}

// In a shared store root, a link planted in place of a store file is not
// followed: its target stays as it was and the run reports a failure.
TEST_F(Recovery, PlantedLinksAreRefused)
{
    const std::string victim = root + "/victim";
    struct link_case {
        const char *planted;
        std::string err;
    };
    const link_case cases[] = {
        {".idx", store_error("Unable to create VLM file")},
        {".vlm", store_error("Unable to open DataBase file")},
    };
    for (const link_case &c : cases) {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        if (std::string(c.planted) == ".vlm") {
            ASSERT_EQ(driver("a", 1).exit_status, 0);
            remove(db().c_str());
        }
        write_file_bytes(victim, "precious");
        ASSERT_EQ(symlink(victim.c_str(), store_file("m", 1, c.planted).c_str()), 0);
        const process_result r = run({"-metric=m", "-file=a", "1"});
        EXPECT_EQ(r.err, c.err) << c.planted;
        EXPECT_EQ(read_file_bytes(victim), "precious") << c.planted;
        EXPECT_FALSE(file_exists(lock()));
    }
}

}  // namespace
