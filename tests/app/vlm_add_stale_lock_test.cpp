// Locks left by runs that died: a lock whose holder is provably gone is
// taken over by exactly one waiting run, every measure lands and the store
// stays sound; any lock not provably stale is still waited for; and the
// signals and failures that used to kill a holder now end in the usual
// failure path, which removes the lock.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/lock_records.h"
#include "tests/app/vlm_add_fixture.h"

namespace {

const std::string now_available = store_error("File is now available");

class StaleLock : public VlmAddTest {
protected:
    std::string db() const { return store_file("m", 1, ".vlm"); }
    std::string idx() const { return store_file("m", 1, ".idx"); }
    std::string lock() const { return store_file("m", 1, ".lck"); }

    std::string in_use() const { return in_use_message(lock()); }
    std::string user_break() const
    {
        return store_error("User break.\n  File is still in use.\n  Please wait until previous task has "
                           "finished\n      or remove file: " +
                           lock());
    }

    // Whether err holds the take-over notice for the holder pid (any age).
    bool has_notice(const std::string &err, pid_t pid, int64_t min_age = 0) const
    {
        const std::string head = "Kestal - Velmora: Lock file " + lock() + " was left by process " +
                                 std::to_string(pid) + ", which has ended; the lock, ";
        const size_t at = err.find(head);
        if (at == std::string::npos)
            return false;
        const std::string tail = " s old, was taken over\n";
        const size_t end = err.find(tail, at + head.size());
        if (end == std::string::npos)
            return false;
        const std::string age = err.substr(at + head.size(), end - at - head.size());
        return !age.empty() && age.find_first_not_of("0123456789") == std::string::npos &&
               std::stoll(age) >= min_age;
    }

    size_t notices(const std::string &err) const
    {
        size_t n = 0;
        for (size_t at = err.find(" was taken over\n"); at != std::string::npos;
             at = err.find(" was taken over\n", at + 1))
            ++n;
        return n;
    }

    // A vlm_add that stands still inside its lock, before its fault-th
    // fwrite (the first writes the index entry of a fresh store, or the
    // record header of an existing one; the second the record's values).
    child_process holder_stopped_in_lock(int value, int fwrite_call = 1)
    {
        env["VLM_FAULT"] = "fwrite:" + std::to_string(fwrite_call) + ":stop";
        std::vector<std::string> args = {VLM_ADD_FAULTY_PATH, "-metric=m", "-file=holder", std::to_string(value)};
        child_process child = spawn_process(VLM_ADD_FAULTY_PATH, args, env);
        env.erase("VLM_FAULT");
        int status = 0;
        EXPECT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
        EXPECT_TRUE(WIFSTOPPED(status));
        return child;
    }

    child_process spawn_add(const std::string &file, int value)
    {
        std::vector<std::string> args = {VLM_ADD_PATH, "-metric=m", "-file=" + file, std::to_string(value)};
        return spawn_process(VLM_ADD_PATH, args, env);
    }

    // The values of the records, oldest first.
    std::vector<int32_t> stored_values() const { return first_values(read_file_bytes(db())); }

    // The last record's total is the sum of every key's latest value.
    void expect_totals_right(const std::string &where) const
    {
        const std::string bytes = read_file_bytes(db());
        std::map<int32_t, int32_t> latest;
        for (size_t r = 0; r + 16 <= bytes.size(); r += 16)
            latest[word_at(bytes, r / 4 + 1)] = word_at(bytes, r / 4 + 2);
        int32_t sum = 0;
        for (const auto &kv : latest)
            sum += kv.second;
        ASSERT_GE(bytes.size(), 16u) << where;
        EXPECT_EQ(word_at(bytes, bytes.size() / 4 - 1), sum) << where;
    }
};

// A holder stopped inside its lock, then killed: the lock file names it, and
// of eight runs started at once exactly one takes the lock over; all land,
// and what the killed run half wrote is repaired.
TEST_F(StaleLock, KilledHolderIsTakenOverByOneOfEightRuns)
{
    struct kill_case {
        const char *what;
        int fwrite_call;
        bool stored;  // the killed run's record reached the database
    };
    const kill_case cases[] = {{"killed before its record", 1, false},
                               {"killed between its record and its index entry", 3, true}};
    for (const kill_case &c : cases) {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
        child_process holder = holder_stopped_in_lock(1000, c.fwrite_call);
        ASSERT_TRUE(file_exists(lock())) << c.what;
        const std::string record = read_file_bytes(lock());
        vlm_lock_record decoded;
        ASSERT_TRUE(vlm_decode_lock_record(reinterpret_cast<const unsigned char *>(record.data()), record.size(),
                                           &decoded))
            << c.what;
        EXPECT_EQ(decoded.pid, static_cast<uint32_t>(holder.pid)) << c.what;
        EXPECT_EQ(std::string(decoded.host), this_host()) << c.what;
        EXPECT_EQ(std::string(decoded.boot_id), this_boot_id().substr(0, VLM_LOCK_BOOT_ID_SIZE)) << c.what;
        EXPECT_EQ(std::string(decoded.program), "vlm_add_faulty") << c.what;
        EXPECT_LE(std::abs(decoded.created - static_cast<int64_t>(time(nullptr))), 5) << c.what;

        kill(holder.pid, SIGKILL);
        EXPECT_EQ(finish_process(holder).term_signal, SIGKILL);
        ASSERT_TRUE(file_exists(lock())) << c.what;

        std::vector<child_process> runs;
        for (int i = 0; i < 8; ++i)
            runs.push_back(spawn_add("f" + std::to_string(i % 3), i + 1));
        size_t notice_count = 0, taken_over_by_holder_pid = 0;
        for (child_process &child : runs) {
            const process_result r = finish_process(child);
            EXPECT_EQ(r.exit_status, 0) << c.what;
            notice_count += notices(r.err);
            taken_over_by_holder_pid += has_notice(r.err, holder.pid) ? 1 : 0;
            // Nothing but the known lines.
            std::string rest = r.err;
            for (const std::string &line : {in_use(), now_available}) {
                for (size_t at = rest.find(line); at != std::string::npos; at = rest.find(line))
                    rest.erase(at, line.size());
            }
            if (notices(rest) == 1)
                rest.erase(0, rest.find(" was taken over\n") + 16);
            EXPECT_EQ(rest, "") << c.what;
        }
        EXPECT_EQ(notice_count, 1u) << c.what;
        EXPECT_EQ(taken_over_by_holder_pid, 1u) << c.what;
        EXPECT_FALSE(file_exists(lock())) << c.what;
        EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << c.what;
        const std::vector<int32_t> values = stored_values();
        std::multiset<int32_t> expected = {1, 1, 2, 3, 4, 5, 6, 7, 8};
        if (c.stored)
            expected.insert(1000);
        EXPECT_EQ(std::multiset<int32_t>(values.begin(), values.end()), expected) << c.what;
        expect_totals_right(c.what);
    }
}

// Hundreds of holders killed inside their lock while other writers wait for
// it: every waiting run ends, every one of their measures is stored, and the
// store is sound after each cycle.
TEST_F(StaleLock, KillLoopWithConcurrentWriters)
{
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    const int cycles = 300, writers = 3;
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    std::multiset<int32_t> expected = {1};
    size_t total_notices = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const std::string where = "cycle " + std::to_string(cycle);
        const bool holder_stored = cycle % 2 == 1;  // stopped between its record and its index entry
        child_process holder = holder_stopped_in_lock(-1 - cycle, holder_stored ? 3 : 1);
        if (holder_stored)
            expected.insert(-1 - cycle);
        std::vector<child_process> runs;
        for (int w = 0; w < writers; ++w) {
            const int32_t value = 10 * cycle + w + 2;
            runs.push_back(spawn_add("k" + std::to_string((cycle + w) % 5), value));
            expected.insert(value);
        }
        const struct timespec pause = {0, delay_us(random) * 1000L};
        nanosleep(&pause, nullptr);
        kill(holder.pid, SIGKILL);
        ASSERT_EQ(finish_process(holder).term_signal, SIGKILL) << where;
        size_t cycle_notices = 0;
        for (child_process &child : runs) {
            const process_result r = finish_process(child);
            EXPECT_EQ(r.exit_status, 0) << where;
            EXPECT_EQ(r.err.find("User break"), std::string::npos) << where;
            cycle_notices += notices(r.err);
        }
        EXPECT_EQ(cycle_notices, 1u) << where;
        total_notices += cycle_notices;
        EXPECT_FALSE(file_exists(lock())) << where;
        ASSERT_EQ(violations("m", 1), std::vector<std::string>()) << where;
    }
    const std::vector<int32_t> values = stored_values();
    EXPECT_EQ(std::multiset<int32_t>(values.begin(), values.end()), expected);
    expect_totals_right("after the loop");
    std::cout << "holders killed in their lock: " << cycles << ", take-overs: " << total_notices << "\n";
}

// A lock record of this host from an earlier boot, or from a process that
// no longer runs, is taken over at once, without the in-use message.
TEST_F(StaleLock, RecordOfAnEndedHolderIsTakenOver)
{
    struct record_case {
        const char *what;
        std::string boot_id;
        int64_t age;
    };
    const record_case cases[] = {
        {"another boot", "00000000-0000-0000-0000-000000000000", 3600},
        {"this boot, process gone", this_boot_id(), 7},
    };
    for (const record_case &c : cases) {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
        const uint32_t pid = unused_pid();
        write_file_bytes(lock(),
                         lock_record(pid, this_host(), c.boot_id, static_cast<int64_t>(time(nullptr)) - c.age));
        const process_result r = run({"-metric=m", "-file=b", "2"});
        EXPECT_EQ(r.exit_status, 0) << c.what;
        EXPECT_TRUE(has_notice(r.err, static_cast<pid_t>(pid), c.age)) << c.what << r.err;
        EXPECT_EQ(notices(r.err), 1u) << c.what;
        EXPECT_EQ(r.err.find(in_use()), std::string::npos) << c.what;
        EXPECT_FALSE(file_exists(lock())) << c.what;
        EXPECT_EQ(stored_values(), std::vector<int32_t>({1, 2})) << c.what;
        EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << c.what;
    }
}

// Locks that are not provably stale are waited for exactly as before, and
// SIGINT breaks the wait: the lock stays as it was and the store untouched.
TEST_F(StaleLock, LocksNotProvablyStaleAreWaitedFor)
{
    struct wait_case {
        const char *what;
        std::string bytes;
        bool flock_held;         // the test process holds the file's flock
        bool stopped_holder;     // a real vlm_add stands inside the lock
    };
    const int64_t now = static_cast<int64_t>(time(nullptr));
    const wait_case cases[] = {
        {"empty file", "", false, false},
        {"another program's file", "4242\n", false, false},
        {"record cut short", lock_record(unused_pid(), this_host(), this_boot_id(), now).substr(0, 100), false,
         false},
        {"record without a boot id (a holder without /proc)", lock_record(unused_pid(), this_host(), "", now),
         false, false},
        {"record of another host and boot",
         lock_record(unused_pid(), "elsewhere.invalid", "00000000-0000-0000-0000-000000000000", now - 99), false,
         false},
        {"record of a holder whose flock is held", lock_record(getpid(), this_host(), this_boot_id(), now), true,
         false},
        {"live vlm_add inside its lock", "", false, true},
    };
    for (const wait_case &c : cases) {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
        child_process holder;
        int held_fd = -1;
        if (c.stopped_holder) {
            holder = holder_stopped_in_lock(5);
        } else {
            write_file_bytes(lock(), c.bytes);
            if (c.flock_held) {
                held_fd = open(lock().c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(flock(held_fd, LOCK_EX), 0) << c.what;
            }
        }
        const std::string lock_before = read_file_bytes(lock());
        const std::string db_before = read_file_bytes(db());

        child_process child = spawn_add("b", 2);
        ASSERT_TRUE(read_stderr_until(child, in_use())) << c.what;
        // Give the waiting run time for many attempts and looks at the lock.
        const struct timespec pause = {0, 200 * 1000000L};
        nanosleep(&pause, nullptr);
        EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << c.what << ": the run stopped waiting";
        ASSERT_EQ(kill(child.pid, SIGINT), 0);
        const process_result r = finish_process(child);
        EXPECT_EQ(r.exit_status, 0) << c.what;
        EXPECT_EQ(r.err, in_use() + user_break()) << c.what;
        EXPECT_EQ(read_file_bytes(lock()), lock_before) << c.what;
        EXPECT_EQ(read_file_bytes(db()), db_before) << c.what;

        if (held_fd >= 0)
            close(held_fd);
        if (c.stopped_holder) {
            // Let the live holder finish: its measure lands, its lock goes.
            kill(holder.pid, SIGCONT);
            EXPECT_EQ(finish_process(holder).exit_status, 0) << c.what;
            EXPECT_FALSE(file_exists(lock())) << c.what;
            EXPECT_EQ(stored_values(), std::vector<int32_t>({1, 5})) << c.what;
        }
    }
}

// A run holding the lock meets a file-size limit or a closed standard error
// pipe: it no longer dies of SIGXFSZ or SIGPIPE with the lock held, but
// fails or goes on, and the lock is gone afterwards.
TEST_F(StaleLock, FileSizeLimitWhileHoldingTheLock)
{
    // A store past 4 KiB: 300 records of key 0.
    std::string bytes;
    for (int r = 0; r < 300; ++r)
        bytes += le_words({1000 + r, 0, r, r});
    write_file_bytes(db(), bytes);
    write_file_bytes(idx(), le_words({0, 299 * 16}));
    const process_result r = run({"-metric=m", "601"}, VLM_ADD_PATH, [] {
        signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.err, "");
    EXPECT_FALSE(file_exists(lock()));
    EXPECT_EQ(read_file_bytes(db()), bytes);
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());

    const process_result next = run({"-metric=m", "602"});
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(stored_values().back(), 602);
}

TEST_F(StaleLock, ClosedErrorPipeWhileHoldingTheLock)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    child_process holder = holder_stopped_in_lock(5);
    std::vector<std::string> args = {VLM_ADD_PATH, "-metric=m", "-file=b", "2"};
    child_process child = spawn_process(VLM_ADD_PATH, args, env, [] { signal(SIGPIPE, SIG_DFL); });
    ASSERT_TRUE(read_stderr_until(child, in_use()));
    // Nobody reads the waiting run's messages any more; "File is now
    // available" is printed once it holds the lock.
    close(child.err_fd);
    child.err_fd = -1;
    kill(holder.pid, SIGCONT);
    EXPECT_EQ(finish_process(holder).exit_status, 0);
    const process_result r = finish_process(child);
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_FALSE(file_exists(lock()));
    EXPECT_EQ(stored_values(), std::vector<int32_t>({1, 5, 2}));
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
}

// Memory runs out while the index of a large store is rebuilt: the run
// reports it and removes its lock; the next run without the limit repairs.
TEST_F(StaleLock, MemoryExhaustedWhileHoldingTheLock)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    // Stores of one value whose index is gone, each key with one record, added
    // to under a 100 MB address-space limit. The rebuild needs about 26
    // bytes a key: 999,800 keys may fit beside Qt or not, 4,000,000 cannot.
    // Either way the run ends normally, without its lock; a failed rebuild
    // is reported and changes nothing, and the next run without the limit
    // stores its measure in a sound store.
    struct memory_case {
        int keys;
        bool must_fail;
    };
    for (const memory_case c : {memory_case{999800, false}, memory_case{4000000, true}}) {
        SCOPED_TRACE(c.keys);
        const std::string db1 = store_file("m", 1, ".vlm"), idx1 = store_file("m", 1, ".idx");
        std::string bytes;
        bytes.reserve(static_cast<size_t>(c.keys) * 16);
        for (int k = 0; k < c.keys; ++k)
            bytes += le_words({1000, 2 * k + 2, 1, k + 1});
        write_file_bytes(db1, bytes);
        remove(idx1.c_str());
        const process_result r = run({"-metric=m", "7"}, VLM_ADD_PATH, [] {
            const struct rlimit limit = {100000 * 1024L, 100000 * 1024L};
            setrlimit(RLIMIT_AS, &limit);
        });
        EXPECT_EQ(r.term_signal, 0);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));
        const bool failed = r.err.find(store_error("Unable to allocate memory")) != std::string::npos;
        if (c.must_fail) {
            EXPECT_TRUE(failed) << r.err;
        }
        // Compared by size and equality, so that a difference does not print
        // megabytes.
        const std::string stored = read_file_bytes(db1);
        EXPECT_EQ(stored.size(), bytes.size() + (failed ? 0 : 16)) << r.err;
        EXPECT_TRUE(stored.compare(0, bytes.size(), bytes) == 0);

        const process_result next = run({"-metric=m", "7"});
        EXPECT_EQ(next.exit_status, 0);
        EXPECT_EQ(read_file_bytes(db1).size(), bytes.size() + (failed ? 16 : 32));
        EXPECT_EQ(violations("m", 1), std::vector<std::string>());
        remove(db1.c_str());
        remove(idx1.c_str());
    }
}

}  // namespace
