// The lock file between processes, attacked from outside: runs killed at
// every step and at random moments while others wait, a take-over raced by
// a lock removed and made again by hand, bounded waits, runs queued behind
// a holder, and the lock that is not ours to release.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <iterator>
#include <fcntl.h>
#include <sched.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/app/open_installation.h"
#include "tests/app/vlm_add_fixture.h"
#include "store/stale_lock.h"
#include "tests/support/lock_records.h"

namespace {

class LockProtocol : public VlmAddTest {
protected:
    std::string db() const { return store_file("m", 1, ".vlm"); }
    std::string lock() const { return store_file("m", 1, ".lck"); }

    std::string in_use() const { return in_use_message(lock()); }

    // lang: the run's LC_ALL, when not the fixture's.
    child_process spawn_add(const std::string &program, const std::string &file, int value, const char *lang = nullptr)
    {
        const std::vector<std::string> args = {program, "-metric=m", "-file=" + file, std::to_string(value)};
        env_map run_env = env;
        if (lang != nullptr)
            run_env["LC_ALL"] = lang;
        return spawn_process(program, args, run_env);
    }

    // A faulty vlm_add that stops itself before the k-th call named call.
    // True when it stopped there; false when it ended first (it makes fewer
    // such calls), after checking that it ended well.
    bool stopped_at(const std::string &fault, int value, child_process *child)
    {
        env["VLM_FAULT"] = fault + ":stop";
        *child = spawn_add(VLM_ADD_FAULTY_PATH, "victim", value);
        env.erase("VLM_FAULT");
        int status = 0;
        EXPECT_EQ(waitpid(child->pid, &status, WUNTRACED), child->pid) << fault;
        if (WIFSTOPPED(status))
            return true;
        close(child->out_fd);
        close(child->err_fd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fault;
        return false;
    }

    // The values of the records, as a set.
    std::set<int32_t> stored_values() const
    {
        const std::vector<int32_t> values = first_values(read_file_bytes(db()));
        return std::set<int32_t>(values.begin(), values.end());
    }

    // Waits for child at most timeout_ms; a child still running then is
    // killed and reported.
    process_result finish_within(child_process &child, int timeout_ms, const std::string &where)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            siginfo_t info = {};
            if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
                info.si_pid == child.pid)
                return finish_process(child);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << where << ": a run still waits after " << timeout_ms << " ms";
        kill(child.pid, SIGKILL);
        return finish_process(child);
    }

    // Puts a file at the lock name and holds its flock, as a live holder
    // does; returns the descriptor that holds it.
    int hold_lock_file()
    {
        write_file_bytes(lock(), "");
        const int fd = open(lock().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX), 0);
        return fd;
    }

    // A root that users of group (other than root) share, made in an
    // installation any user id can enter, with vlm_add_faulty beside its
    // vlm_add; the fixture's environment names it and the store user
    // "team". Empty when no such installation can be made. as_user(uid)
    // is the set-up a child runs to become uid of group with umask 002.
    std::string shared_root(const char *name, mode_t mode, gid_t group)
    {
        const std::string installation = installation_open_to_all();
        if (installation.empty())
            return "";
        std::error_code error;
        std::filesystem::copy(VLM_ADD_FAULTY_PATH, installation + "/bin/vlm_add_faulty", error);
        EXPECT_FALSE(error) << error.message();
        const std::string shared = installation + "/" + name;
        EXPECT_EQ(mkdir(shared.c_str(), 0777), 0);
        EXPECT_EQ(chown(shared.c_str(), 0, group), 0);
        EXPECT_EQ(chmod(shared.c_str(), mode), 0);
        env["KESTALDIR"] = installation;
        env["OBRAN_VLM_ROOT"] = shared;
        env["OBRAN_VLM_USER"] = "team";
        return shared;
    }

    static std::function<void()> as_user(gid_t group, uid_t uid)
    {
        return [group, uid] {
            umask(002);
            if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(uid) != 0)
                _exit(99);
        };
    }

    // Temporary files left in the root.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        for (const std::string &name : directory_entries(root))
            if (name.rfind(".vlm-", 0) == 0)
                found.push_back(name);
        return found;
    }
};

// Samples the lock name from another thread for as long as it lives and
// remembers any file there that is not a whole holder record.
class lock_watcher {
public:
    explicit lock_watcher(std::string lock_name) : name(std::move(lock_name)), thread([this] { watch(); }) {}
    ~lock_watcher() { stop(); }

    void stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
    }
    long samples_seen() const { return samples; }
    long partial_locks_seen() const { return partial; }

private:
    void watch()
    {
        while (!done) {
            struct stat st;
            if (lstat(name.c_str(), &st) == 0) {
                ++samples;
                if (st.st_size != static_cast<off_t>(VLM_LOCK_RECORD_SIZE))
                    ++partial;
            }
            const struct timespec pause = {0, 20 * 1000};
            nanosleep(&pause, nullptr);
        }
    }

    std::string name;
    std::atomic<bool> done{false};
    std::atomic<long> samples{0};
    std::atomic<long> partial{0};
    std::thread thread;
};

// Calls a run makes from before its lock appears until after it is gone.
const char *const lock_window_calls[] = {"open",  "flock",  "pwrite", "linkat", "fopen",  "fdopen",
                                         "dup",   "fread",  "fwrite", "fseek",  "ftell",  "fflush",
                                         "fclose", "close", "remove", "unlink", "ftruncate"};

// The languages of the runs that wait: messages printed from the compiled
// translations (C, English, French in UTF-8) and by the printer library
// (French in another codeset).
const char *const waiting_locales[] = {"C", "fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.ISO-8859-1"};

// A run killed before each call of its lock window while eight others wait,
// in several languages: the lock is never seen without its record, the
// killed run's lock is taken over at once, every waiting run's measure
// lands with its messages whole, and the store is sound.
TEST_F(LockProtocol, KilledAtEveryStepWhileEightRunsWait)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    env["OBRAN_VLM_STRICT"] = "1";  // status 0 then means stored
    lock_watcher watcher(lock());
    int kills = 0;
    int value = 1000;
    for (const char *call : lock_window_calls) {
        for (int k = 1; k < 60; ++k) {
            const std::string where = std::string(call) + ":" + std::to_string(k);
            child_process victim;
            if (!stopped_at(where, ++value, &victim))
                break;
            std::vector<child_process> writers;
            std::vector<int32_t> values;
            for (int i = 0; i < 8; ++i) {
                values.push_back(++value);
                writers.push_back(spawn_add(VLM_ADD_PATH, "w" + std::to_string(i), values.back(),
                                            waiting_locales[i % std::size(waiting_locales)]));
            }
            kill(victim.pid, SIGKILL);
            EXPECT_EQ(finish_process(victim).term_signal, SIGKILL) << where;
            ++kills;
            for (child_process &writer : writers) {
                const process_result r = finish_within(writer, 20000, where);
                EXPECT_EQ(r.exit_status, 0) << where << r.err;
                EXPECT_TRUE(r.err.empty() || r.err.back() == '\n') << where << r.err;
            }
            const std::set<int32_t> stored = stored_values();
            for (int32_t v : values)
                EXPECT_EQ(stored.count(v), 1u) << where << ": lost " << v;
            EXPECT_FALSE(file_exists(lock())) << where;
            EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << where;
        }
    }
    watcher.stop();
    EXPECT_EQ(watcher.partial_locks_seen(), 0) << "of " << watcher.samples_seen() << " samples";
    EXPECT_GT(watcher.samples_seen(), 0);
    EXPECT_GT(kills, 30);
    EXPECT_EQ(leftovers(), std::vector<std::string>());
    const process_result check = run_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "-metric=m", "--check"}, env);
    EXPECT_EQ(check.exit_status, 0) << check.out;
    std::cout << "runs killed inside their lock window: " << kills << "\n";
}

// Runs killed at random moments, 2,000 of them, among runs that must all
// land, the victims in several languages (killed while they print, too):
// nothing a surviving run acknowledged is lost, no partial lock is ever
// seen, nobody waits longer than a take-over takes.
TEST_F(LockProtocol, TwoThousandRandomKillsAmongWriters)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    env["OBRAN_VLM_STRICT"] = "1";
    std::mt19937 random(20261213);
    // A run starts in about a millisecond and is done in one or two more:
    // most kills land while it starts, looks, waits or writes.
    std::uniform_int_distribution<int> delay_us(0, 1500);
    lock_watcher watcher(lock());
    std::set<int32_t> acknowledged;
    int kills = 0, value = 0, round = 0, victims = 0;
    for (; kills < 2000 && round < 1000; ++round) {
        const std::string where = "round " + std::to_string(round);
        std::vector<child_process> writers;
        std::vector<int32_t> writer_values;
        for (int i = 0; i < 8; ++i) {
            writer_values.push_back(++value);
            writers.push_back(spawn_add(VLM_ADD_PATH, "w" + std::to_string(i), writer_values.back()));
        }
        for (int i = 0; i < 16; ++i, ++victims) {
            const int32_t victim_value = -(++value);
            child_process victim = spawn_add(VLM_ADD_PATH, "v" + std::to_string(i % 4), victim_value,
                                             waiting_locales[i % std::size(waiting_locales)]);
            const struct timespec pause = {0, delay_us(random) * 1000L};
            nanosleep(&pause, nullptr);
            kill(victim.pid, SIGKILL);
            const process_result r = finish_process(victim);
            if (r.term_signal == SIGKILL)
                ++kills;
            else if (r.exit_status == 0)
                acknowledged.insert(victim_value);
        }
        for (size_t i = 0; i < writers.size(); ++i) {
            const process_result r = finish_within(writers[i], 20000, where);
            EXPECT_EQ(r.exit_status, 0) << where << r.err;
            if (r.exit_status == 0)
                acknowledged.insert(writer_values[i]);
        }
        // One more add brings forward what the last killed run left, as the
        // next add of a build does.
        const process_result sweep = run({"-metric=m", "-file=sweep", std::to_string(++value)});
        ASSERT_EQ(sweep.exit_status, 0) << where << sweep.err;
        acknowledged.insert(value);
        ASSERT_FALSE(file_exists(lock())) << where;
        ASSERT_EQ(violations("m", 1), std::vector<std::string>()) << where;
    }
    watcher.stop();
    const std::set<int32_t> stored = stored_values();
    for (int32_t v : acknowledged)
        EXPECT_EQ(stored.count(v), 1u) << "lost " << v;
    EXPECT_EQ(watcher.partial_locks_seen(), 0) << "of " << watcher.samples_seen() << " samples";
    // A run killed inside a take-over leaves its own lock under its private
    // name, flocked no more: once old enough, --repair removes it (as the
    // next take-over or rebuild would).
    const std::vector<std::string> left = leftovers();
    for (const std::string &name : left) {
        const std::string path = root + "/" + name;
        EXPECT_EQ(read_file_bytes(path).size(), VLM_LOCK_RECORD_SIZE) << name;
        const struct timeval old[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
        ASSERT_EQ(utimes(path.c_str(), old), 0);
    }
    const process_result repair = run_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "-metric=m", "--repair"}, env);
    EXPECT_EQ(repair.exit_status, 0) << repair.err;
    EXPECT_EQ(leftovers(), std::vector<std::string>()) << repair.out;
    std::cout << "killed: " << kills << " of " << victims << " in " << round
              << " rounds, acknowledged: " << acknowledged.size() << ", private lock names left: " << left.size()
              << ", lock samples: " << watcher.samples_seen() << "\n";
    EXPECT_GE(kills, 2000);
}

// A person removes the examined stale lock and another run puts its live
// lock there, between the take-over's look and its action: the take-over
// gives the live lock back untouched and waits for it.
TEST_F(LockProtocol, TakeOverNeverRemovesALockItDidNotExamine)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    write_file_bytes(lock(), lock_record(unused_pid(), this_host(), this_boot_id(), time(nullptr) - 60));

    child_process taker;
    ASSERT_TRUE(stopped_at("renameat2:1", 2, &taker));  // looked, about to exchange
    ASSERT_EQ(remove(lock().c_str()), 0);
    const std::string live = lock_record(getpid(), this_host(), this_boot_id(), time(nullptr));
    write_file_bytes(lock(), live);
    const int live_fd = open(lock().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live_fd, 0);
    ASSERT_EQ(flock(live_fd, LOCK_EX), 0);
    struct stat before;
    ASSERT_EQ(fstat(live_fd, &before), 0);

    kill(taker.pid, SIGCONT);
    // The taker goes on waiting for the live lock, which stands as it was.
    ASSERT_TRUE(read_stderr_until(taker, in_use()));
    const struct timespec pause = {0, 200 * 1000000L};
    nanosleep(&pause, nullptr);
    EXPECT_EQ(waitpid(taker.pid, nullptr, WNOHANG), 0);
    struct stat now;
    ASSERT_EQ(lstat(lock().c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, before.st_ino);
    EXPECT_EQ(read_file_bytes(lock()), live);
    EXPECT_EQ(stored_values(), std::set<int32_t>({1}));

    // Released as a holder releases it: the taker then adds.
    ASSERT_EQ(remove(lock().c_str()), 0);
    close(live_fd);
    const process_result r = finish_within(taker, 20000, "taker");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, in_use() + store_error("File is now available"));
    EXPECT_EQ(stored_values(), std::set<int32_t>({1, 2}));
    EXPECT_FALSE(file_exists(lock()));
    EXPECT_EQ(leftovers(), std::vector<std::string>());
}

// The in-use message tells the user to remove the lock file. A holder that
// hangs keeps its flock on the file it no longer names: the waiting run
// goes on once the name is free, not when that flock is let go.
TEST_F(LockProtocol, AWaitEndsWhenTheNameIsFreedWhileItsFlockIsStillHeld)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    const int held = hold_lock_file();
    child_process waiter = spawn_add(VLM_ADD_PATH, "b", 7);
    ASSERT_TRUE(read_stderr_until(waiter, in_use()));
    ASSERT_EQ(remove(lock().c_str()), 0);

    const process_result r = finish_within(waiter, 30000, "name removed, flock held");
    close(held);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, in_use() + store_error("File is now available"));
    EXPECT_EQ(stored_values(), std::set<int32_t>({1, 7}));
    EXPECT_FALSE(file_exists(lock()));
}

// A run that waited and then holds the lock still holds back an interrupt
// or a termination until its measure is stored and its lock is gone, and
// then ends of it as any run would.
TEST_F(LockProtocol, SignalsAfterAWaitStillWaitUntilTheLockIsReleased)
{
    for (const int sig : {SIGINT, SIGTERM}) {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
        const int held = hold_lock_file();
        env["VLM_FAULT"] = "fwrite:1:stop";  // stands still in the middle of the append
        child_process child = spawn_add(VLM_ADD_FAULTY_PATH, "b", 5);
        env.erase("VLM_FAULT");
        ASSERT_TRUE(read_stderr_until(child, in_use())) << sig;
        // The holder lets go as a holder does: the name first, then the flock.
        ASSERT_EQ(remove(lock().c_str()), 0);
        close(held);

        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid) << sig;
        ASSERT_TRUE(WIFSTOPPED(status)) << sig;
        EXPECT_TRUE(file_exists(lock())) << sig;
        const process_result r = continue_with_signal(child, sig);
        EXPECT_EQ(r.term_signal, sig);
        EXPECT_FALSE(file_exists(lock())) << sig;
        EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << sig;
        EXPECT_EQ(stored_values(), std::set<int32_t>({1, 5})) << sig;
    }
}

// Runs queued behind a live holder all land, one after the other, once it
// goes on.
TEST_F(LockProtocol, RunsQueuedBehindALiveHolderAllLand)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    child_process holder;
    ASSERT_TRUE(stopped_at("fwrite:1", 2, &holder));
    std::vector<child_process> waiters;
    std::set<int32_t> expected = {1, 2};
    for (int i = 0; i < 6; ++i) {
        waiters.push_back(spawn_add(VLM_ADD_PATH, "w" + std::to_string(i), 10 + i));
        expected.insert(10 + i);
    }
    for (child_process &waiter : waiters)
        ASSERT_TRUE(read_stderr_until(waiter, in_use()));
    kill(holder.pid, SIGCONT);
    EXPECT_EQ(finish_process(holder).exit_status, 0);
    for (child_process &waiter : waiters) {
        const process_result r = finish_within(waiter, 30000, "queued run");
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, in_use() + store_error("File is now available"));
    }
    EXPECT_EQ(stored_values(), expected);
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
    EXPECT_FALSE(file_exists(lock()));
}

// OBRAN_VLM_WAIT bounds the wait for a live holder (here one stopped inside
// its lock): the run gives up with one message, stores nothing, leaves the
// lock alone, and ends with 0, or 2 in strict mode. A value that is not a
// number of seconds is said once and taken as 0: the busy store is given
// up at once.
TEST_F(LockProtocol, WaitLimitGivesUpOnALiveHolder)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    child_process holder;
    ASSERT_TRUE(stopped_at("fwrite:1", 5, &holder));
    const std::string lock_before = read_file_bytes(lock());
    ASSERT_EQ(lock_before.size(), VLM_LOCK_RECORD_SIZE);
    const std::string gave_up = [&](const std::string &limit) {
        return store_error("Gave up waiting for lock file " + lock() + " after " + limit +
                           " s (OBRAN_VLM_WAIT): the measure was not stored");
    }("0.3");

    struct wait_case {
        const char *limit;
        const char *strict;
        int status;
        std::string err;
    };
    const std::string not_seconds = "OBRAN_VLM_WAIT is not a number of seconds: ";
    const std::string gave_up_at_once =
        in_use() + store_error("Gave up waiting for lock file " + lock() +
                               " after 0 s (OBRAN_VLM_WAIT): the measure was not stored");
    const wait_case cases[] = {
        {"0.3", "", 0, in_use() + gave_up},
        {"0.3", "1", 2, in_use() + gave_up},
        {"0", "1", 2, gave_up_at_once},
        {"abc", "", 0, store_error(not_seconds + "abc") + gave_up_at_once},
        {"-1", "1", 2, store_error(not_seconds + "-1") + gave_up_at_once},
        {"5s", "", 0, store_error(not_seconds + "5s") + gave_up_at_once},
        {".", "", 0, store_error(not_seconds + ".") + gave_up_at_once},
    };
    for (const wait_case &c : cases) {
        env["OBRAN_VLM_WAIT"] = c.limit;
        env["OBRAN_VLM_STRICT"] = c.strict;
        const auto start = std::chrono::steady_clock::now();
        child_process waiter = spawn_add(VLM_ADD_PATH, "b", 7);
        const process_result r = finish_within(waiter, 10000, c.limit);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.exit_status, c.status) << c.limit;
        EXPECT_EQ(r.err, c.err) << c.limit;
        if (std::string(c.limit) == "0.3") {
            EXPECT_GE(seconds, 0.3) << c.limit;
        }
        EXPECT_EQ(read_file_bytes(lock()), lock_before) << c.limit;
        EXPECT_EQ(stored_values(), std::set<int32_t>({1})) << c.limit;
    }
    env.erase("OBRAN_VLM_WAIT");
    env.erase("OBRAN_VLM_STRICT");
    kill(holder.pid, SIGCONT);
    EXPECT_EQ(finish_process(holder).exit_status, 0);
    EXPECT_EQ(stored_values(), std::set<int32_t>({1, 5}));
}

// A value of OBRAN_VLM_WAIT that is not a number of seconds (a typo in a
// launcher) never costs the measure of a free store: it is said once, in
// the same words, and the measure is stored at once; the status is 0 in
// strict mode too, since no measure was lost. (On a busy store the same
// values give up at once: WaitLimitGivesUpOnALiveHolder.)
TEST_F(LockProtocol, MalformedWaitLimitStoresOnAFreeStore)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    const std::string not_seconds = "OBRAN_VLM_WAIT is not a number of seconds: ";
    const char *const malformed[] = {"30s", " 5", "1e1", "abc", "-1", ".", "5 ", "0x10", "1,5", "99999999999"};
    const char *const stricts[] = {"", "1"};
    std::set<int32_t> expected = {1};
    int32_t value = 100;
    for (const char *limit : malformed) {
        for (const char *strict : stricts) {
            env["OBRAN_VLM_WAIT"] = limit;
            env["OBRAN_VLM_STRICT"] = strict;
            const process_result r = run({"-metric=m", "-file=b", std::to_string(value)});
            expected.insert(value++);
            EXPECT_EQ(r.exit_status, 0) << "'" << limit << "' strict '" << strict << "'";
            EXPECT_EQ(r.err, store_error(not_seconds + limit)) << "'" << limit << "'";
            EXPECT_EQ(stored_values(), expected) << "'" << limit << "'";
            EXPECT_FALSE(file_exists(lock())) << "'" << limit << "'";
        }
    }
    env.erase("OBRAN_VLM_WAIT");
    env.erase("OBRAN_VLM_STRICT");
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
}

// A lock whose holder record shows another host name but this very kernel
// (a container on the same machine), and holders with the longest host
// name Linux allows: the flock decides, and a dead holder's lock is taken.
TEST_F(LockProtocol, SameKernelOtherHostNameIsJudgedByItsFlock)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    const std::string longest(64, 'h');
    for (const std::string &host : {std::string("container-7f3a"), longest}) {
        write_file_bytes(lock(), lock_record(unused_pid(), host, this_boot_id(), time(nullptr) - 5));
        const process_result r = run({"-metric=m", "-file=b", "2"});
        EXPECT_EQ(r.exit_status, 0) << host;
        EXPECT_NE(r.err.find("Lock file " + lock() + " was left by process " + std::to_string(unused_pid()) +
                             ", which has ended"),
                  std::string::npos)
            << host << r.err;
        EXPECT_FALSE(file_exists(lock())) << host;
    }
    EXPECT_EQ(stored_values(), std::set<int32_t>({1, 2}));
}

// vlm_add's own lock record holds a 64-byte host name whole (a UTS namespace
// of its own; root only).
TEST_F(LockProtocol, RecordHoldsTheLongestHostName)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a host name of its own needs root";
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    const std::string longest(64, 'h');
    env["VLM_FAULT"] = "fwrite:1:stop";
    const std::vector<std::string> args = {VLM_ADD_FAULTY_PATH, "-metric=m", "-file=b", "2"};
    child_process holder = spawn_process(VLM_ADD_FAULTY_PATH, args, env, [&] {
        if (unshare(CLONE_NEWUTS) != 0 || sethostname(longest.data(), longest.size()) != 0)
            _exit(99);
    });
    env.erase("VLM_FAULT");
    int status = 0;
    ASSERT_EQ(waitpid(holder.pid, &status, WUNTRACED), holder.pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    const std::string bytes = read_file_bytes(lock());
    vlm_lock_record record;
    ASSERT_TRUE(vlm_decode_lock_record(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &record));
    EXPECT_EQ(std::string(record.host), longest);
    EXPECT_EQ(std::string(record.boot_id), this_boot_id());

    // Killed inside its lock: a run of the host's own name takes it over.
    kill(holder.pid, SIGKILL);
    finish_process(holder);
    const process_result r = run({"-metric=m", "-file=c", "3"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.err.find("which has ended; the lock,"), std::string::npos) << r.err;
    EXPECT_EQ(stored_values(), std::set<int32_t>({1, 3}));
}

// The release of the lock: a failed removal after a stored measure is told
// and is no "not stored" in strict mode; a lock name that no longer stands
// for the run's lock (removed by hand, another lock there) is left alone and
// the run says so.
TEST_F(LockProtocol, ReleaseTellsWhatHappenedToTheLock)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    env["OBRAN_VLM_STRICT"] = "1";
    env["VLM_FAULT"] = "remove:1:EIO";
    process_result r = run({"-metric=m", "-file=a", "2"}, VLM_ADD_FAULTY_PATH);
    env.erase("VLM_FAULT");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Error unlocking transaction") + "Input/output error\n");
    EXPECT_EQ(stored_values(), std::set<int32_t>({1, 2}));
    // The lock left behind names an ended run: the next add takes it over.
    r = run({"-metric=m", "-file=a", "3"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.err.find("which has ended; the lock,"), std::string::npos) << r.err;

    child_process holder;
    ASSERT_TRUE(stopped_at("fwrite:1", 4, &holder));
    ASSERT_EQ(remove(lock().c_str()), 0);
    const std::string other = lock_record(getpid(), this_host(), this_boot_id(), time(nullptr));
    write_file_bytes(lock(), other);
    kill(holder.pid, SIGCONT);
    r = finish_process(holder);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Lock file " + lock() +
                                 " was removed or replaced by another process while this run held it: the store "
                                 "may have had two writers at once (check it with vlm_dump --check); a lock file "
                                 "must never be removed by hand"));
    EXPECT_EQ(read_file_bytes(lock()), other);
    EXPECT_EQ(stored_values(), std::set<int32_t>({1, 2, 3, 4}));
}

// A disk too full for the lock's record: no lock is made (none that a kill
// could leave without its record), and the run says why.
TEST_F(LockProtocol, NoLockWithoutItsRecordOnAFullDisk)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    env["VLM_FAULT"] = "pwrite:1:ENOSPC";
    const process_result r = run({"-metric=m", "-file=a", "2"}, VLM_ADD_FAULTY_PATH);
    env.erase("VLM_FAULT");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Cannot open file :" + lock() + "\n") +
                         store_error("Reason is : No space left on device\n"));
    EXPECT_FALSE(file_exists(lock()));
    EXPECT_EQ(leftovers(), std::vector<std::string>());
    EXPECT_EQ(stored_values(), std::set<int32_t>({1}));
}

// A file system that cannot make an unnamed file: the lock is made under a
// private name, linked to the lock name and the private name removed; runs
// at once still exclude each other and leave nothing behind.
TEST_F(LockProtocol, NamedLockWhereUnnamedFilesAreRefused)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    env["VLM_FAULT"] = "open@" + root + ":1:EOPNOTSUPP";  // the first open in the store's folder is the unnamed lock file's
    const std::string fault_log = root + ".faults";
    env["VLM_FAULT_LOG"] = fault_log;
    env["OBRAN_VLM_STRICT"] = "1";
    std::vector<child_process> runs;
    for (int i = 0; i < 8; ++i)
        runs.push_back(spawn_add(VLM_ADD_FAULTY_PATH, "n" + std::to_string(i), 10 + i));
    for (child_process &child : runs) {
        const process_result r = finish_within(child, 20000, "a run with a named lock");
        EXPECT_EQ(r.exit_status, 0) << r.err;
    }
    env.erase("VLM_FAULT");
    env.erase("VLM_FAULT_LOG");
    // Each run had its unnamed lock file refused, and nothing else.
    std::string refused;
    for (int i = 0; i < 8; ++i)
        refused += "open " + root + "\n";
    EXPECT_EQ(read_file_bytes(fault_log), refused);
    remove(fault_log.c_str());
    EXPECT_EQ(stored_values(), std::set<int32_t>({1, 10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_FALSE(file_exists(lock()));
    EXPECT_EQ(leftovers(), std::vector<std::string>());
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
}

// A lock record whose time is the earliest or the latest 64-bit time: ages
// saturate instead of overflowing.
TEST_F(LockProtocol, ExtremeRecordTimesGiveSaturatedAges)
{
    EXPECT_EQ(vlm_lock_age(100, INT64_MIN), INT64_MAX);
    EXPECT_EQ(vlm_lock_age(-100, INT64_MAX), 0);
    EXPECT_EQ(vlm_lock_age(INT64_MAX, INT64_MIN), INT64_MAX);
    EXPECT_EQ(vlm_lock_age(100, 40), 60);

    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    for (const int64_t when : {INT64_MIN, INT64_MAX}) {
        write_file_bytes(lock(), lock_record(unused_pid(), this_host(), this_boot_id(), when));
        const process_result list = run_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "--list", "--csv"}, env);
        EXPECT_EQ(list.exit_status, 0) << list.err;
        const std::string age = when == INT64_MIN ? std::to_string(INT64_MAX) : "0";
        EXPECT_NE(list.out.find(",gone," + std::to_string(unused_pid()) + "," + this_host() + "," + age + "\n"),
                  std::string::npos)
            << list.out;
        const process_result r = run({"-metric=m", "-file=b", "2"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_NE(r.err.find("the lock, " + age + " s old, was taken over"), std::string::npos) << r.err;
    }
}

// Two users of one group share a root (group-writable, umask 002, one
// OBRAN_VLM_USER): a lock file is readable by the group, so that one user
// takes over the lock the other's killed run left; a lock the user cannot
// open (an older version's 0600 file) is waited for, and the wait says why
// once.
TEST_F(LockProtocol, GroupMembersJudgeEachOthersLocks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "switching between two users needs root";
    const gid_t group = 54320;
    const uid_t user_a = 54321, user_b = 54322;
    const std::string shared = shared_root("store", 02775, group);
    if (shared.empty())
        GTEST_SKIP() << "no temporary directory that another user id can enter";
    ASSERT_FALSE(HasFailure());
    const std::string installation = env["KESTALDIR"];
    const auto as = [group](uid_t uid) { return as_user(group, uid); };
    const std::string lock_name = shared + "/m.team.1.lck";
    const std::string db_name = shared + "/m.team.1.vlm";
    const auto spawn_as = [&](uid_t uid, const std::string &program, const std::string &file, int value) {
        const std::vector<std::string> args = {program, "-metric=m", "-file=" + file, std::to_string(value)};
        return spawn_process(program, args, env, as(uid));
    };

    child_process first = spawn_as(user_a, installation + "/bin/vlm_add", "a", 1);
    ASSERT_EQ(finish_process(first).exit_status, 0);
    env["VLM_FAULT"] = "fwrite:1:stop";
    child_process holder = spawn_as(user_a, installation + "/bin/vlm_add_faulty", "a", 2);
    env.erase("VLM_FAULT");
    int status = 0;
    ASSERT_EQ(waitpid(holder.pid, &status, WUNTRACED), holder.pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    struct stat st;
    ASSERT_EQ(lstat(lock_name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(st.st_uid, user_a);
    kill(holder.pid, SIGKILL);
    finish_process(holder);

    child_process taker = spawn_as(user_b, installation + "/bin/vlm_add", "b", 3);
    process_result r = finish_within(taker, 20000, "the other user's add");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.err.find("which has ended; the lock,"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(lock_name));
    const std::string records = read_file_bytes(db_name);
    ASSERT_EQ(records.size(), 32u);
    EXPECT_EQ(word_at(records, 6), 3);

    // An older version's lock, readable by its owner alone.
    write_file_bytes(lock_name, lock_record(unused_pid(), this_host(), this_boot_id(), time(nullptr) - 60));
    ASSERT_EQ(chown(lock_name.c_str(), user_a, group), 0);
    ASSERT_EQ(chmod(lock_name.c_str(), 0600), 0);
    env["OBRAN_VLM_WAIT"] = "0.5";
    child_process waiter = spawn_as(user_b, installation + "/bin/vlm_add", "b", 4);
    r = finish_within(waiter, 20000, "a wait on an unreadable lock");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, in_use_message(lock_name) +
                         store_error("Lock file " + lock_name +
                                     " cannot be opened by this user (Permission denied), so whether its holder has "
                                     "ended cannot be judged here; this run waits until it is removed") +
                         store_error("Gave up waiting for lock file " + lock_name +
                                     " after 0.5 s (OBRAN_VLM_WAIT): the measure was not stored"));
    EXPECT_EQ(read_file_bytes(db_name).size(), 32u);
    remove_tree(installation);
}

}  // namespace

namespace {

// A root with the sticky bit (mode 1777, as the system's temporary
// directory) shared by two users of one group: a lock that user A's killed
// run left cannot be taken over by user B, whom the kernel forbids to
// rename or remove A's file there. B's add says so once, with who can
// remove it, and gives up (or waits as long as OBRAN_VLM_WAIT allows, and
// adds once A's repair has removed the lock); B's --check and --list say
// who can remove it, B's --repair --break-lock why it cannot. Root, who may
// remove it, is told the lock is simply gone.
TEST_F(LockProtocol, StickyRootLockOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "switching between two users needs root";
    const gid_t group = 54330;
    const uid_t user_a = 54331, user_b = 54332;
    const std::string shared = shared_root("sticky", 01777, group);
    if (shared.empty())
        GTEST_SKIP() << "no temporary directory that another user id can enter";
    ASSERT_FALSE(HasFailure());
    const std::string installation = env["KESTALDIR"];
    std::error_code error;
    std::filesystem::copy(VLM_DUMP_PATH, installation + "/bin/vlm_dump", error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_EQ(chmod((installation + "/bin/vlm_dump").c_str(), 0755), 0);
    const auto as = [group](uid_t uid) { return as_user(group, uid); };
    const std::string lock_name = shared + "/m.team.1.lck";
    const std::string db_name = shared + "/m.team.1.vlm";
    const std::string add = installation + "/bin/vlm_add";
    const std::string dump = installation + "/bin/vlm_dump";
    const auto spawn_as = [&](uid_t uid, const std::string &program, std::vector<std::string> args) {
        args.insert(args.begin(), program);
        return spawn_process(program, args, env, as(uid));
    };
    const auto add_args = [](const std::string &file, int value) {
        return std::vector<std::string>{"-metric=m", "-file=" + file, std::to_string(value)};
    };

    child_process first = spawn_as(user_a, add, add_args("a", 1));
    ASSERT_EQ(finish_process(first).exit_status, 0);
    env["VLM_FAULT"] = "fwrite:1:stop";
    child_process holder = spawn_as(user_a, installation + "/bin/vlm_add_faulty", add_args("a", 2));
    env.erase("VLM_FAULT");
    int status = 0;
    ASSERT_EQ(waitpid(holder.pid, &status, WUNTRACED), holder.pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    const pid_t holder_pid = holder.pid;
    kill(holder.pid, SIGKILL);
    finish_process(holder);
    struct stat left;
    ASSERT_EQ(lstat(lock_name.c_str(), &left), 0);
    ASSERT_EQ(left.st_uid, user_a);
    const std::string records = read_file_bytes(db_name);
    ASSERT_EQ(records.size(), 16u);

    const std::string owner = std::to_string(user_a);
    const std::string stuck = store_error("Lock file " + lock_name + " was left by process " +
                                          std::to_string(holder_pid) +
                                          ", which has ended, but this user cannot remove it: it belongs to user " +
                                          owner + " and its directory is sticky; only user " + owner +
                                          " (with vlm_dump --repair) or root can remove it");
    const std::string who_can = "; it belongs to user " + owner + " and its directory is sticky, so only user " +
                                owner + " (with vlm_dump --repair) or root can remove it";

    // Without a bound: said once, and given up at once, as a wait that ran
    // out is (status 0; 2 in strict mode).
    for (const char *strict : {"", "1"}) {
        env["OBRAN_VLM_STRICT"] = strict;
        child_process waiter = spawn_as(user_b, add, add_args("b", 3));
        const process_result r = finish_within(waiter, 30000, "an add on a lock it cannot take over");
        EXPECT_EQ(r.exit_status, strict[0] == '\0' ? 0 : 2);
        EXPECT_EQ(r.err, stuck + store_error("Gave up on lock file " + lock_name +
                                             ", which this user cannot take over: the measure was not stored "
                                             "(OBRAN_VLM_WAIT=SECONDS waits that long for it to be removed)"));
    }
    env.erase("OBRAN_VLM_STRICT");
    // With a bound: said once, then the wait runs out as any wait does.
    env["OBRAN_VLM_WAIT"] = "0.5";
    child_process bounded = spawn_as(user_b, add, add_args("b", 4));
    process_result r = finish_within(bounded, 30000, "a bounded add on a lock it cannot take over");
    env.erase("OBRAN_VLM_WAIT");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, stuck + store_error("Gave up waiting for lock file " + lock_name +
                                         " after 0.5 s (OBRAN_VLM_WAIT): the measure was not stored"));
    EXPECT_EQ(read_file_bytes(db_name), records);
    ASSERT_EQ(lstat(lock_name.c_str(), &left), 0);
    EXPECT_EQ(left.st_uid, user_a);

    // The examiners of user B say who can remove it.
    const std::string ended = "left by process " + std::to_string(holder_pid) + " on this host, which has ended (";
    child_process check = spawn_as(user_b, dump, {"-metric=m", "--check"});
    r = finish_within(check, 30000, "--check");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("Lock file " + lock_name + " is " + ended), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(who_can + "\n"), std::string::npos) << r.out;
    child_process list = spawn_as(user_b, dump, {"--list", "--csv"});
    r = finish_within(list, 30000, "--list");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.out.find(",stuck," + std::to_string(holder_pid) + ","), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Warning: lock file " + lock_name + " is " + ended), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(who_can + "\n"), std::string::npos) << r.err;
    for (const std::vector<std::string> &repair :
         {std::vector<std::string>{"-metric=m", "--repair"}, {"-metric=m", "--repair", "--break-lock"}}) {
        child_process breaker = spawn_as(user_b, dump, repair);
        r = finish_within(breaker, 30000, "--repair of another user's lock");
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Not repaired: lock file " + lock_name + " is " + ended), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(who_can + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Cannot open file"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(file_exists(lock_name));
    // Root may remove it: to root the lock is simply gone.
    r = run_process(dump, {dump, "-metric=m", "--check"}, env);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("Lock file " + lock_name + " is " + ended), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("directory is sticky"), std::string::npos) << r.out;

    // A longer bound: B waits, and adds once the owner's repair has removed
    // the lock.
    env["OBRAN_VLM_WAIT"] = "60";
    child_process patient = spawn_as(user_b, add, add_args("b", 5));
    env.erase("OBRAN_VLM_WAIT");
    EXPECT_TRUE(read_stderr_until(patient, "or root can remove it"));
    child_process owners_repair = spawn_as(user_a, dump, {"-metric=m", "--repair"});
    r = finish_within(owners_repair, 30000, "the owner's --repair");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    r = finish_within(patient, 30000, "an add waiting for the owner's repair");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err.find("Gave up"), std::string::npos) << r.err;
    const std::string after = read_file_bytes(db_name);
    ASSERT_EQ(after.size(), 32u);
    EXPECT_EQ(word_at(after, 6), 5);
    EXPECT_FALSE(file_exists(lock_name));

    // A lock that cannot be judged (no holder record), old enough to break:
    // B's --break-lock neither announces nor tries a break it cannot make.
    write_file_bytes(lock_name, "");
    ASSERT_EQ(chown(lock_name.c_str(), user_a, group), 0);
    const struct timeval old_enough[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimes(lock_name.c_str(), old_enough), 0);
    child_process breaker = spawn_as(user_b, dump, {"-metric=m", "--repair", "--break-lock"});
    r = finish_within(breaker, 30000, "--break-lock of another user's lock");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Not repaired: lock file " + lock_name + " is without a holder record"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("; it belongs to user " + owner + " and its directory is sticky, so only user " + owner +
                         " (with vlm_dump --repair --break-lock) or root can remove it\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(file_exists(lock_name));
    remove_tree(installation);
}

}  // namespace

namespace {

// A look at the store (vlm_dump --check, --list) stopped at any of its
// calls holds nothing that a writer waits for: with a lock left by a run
// that has ended at the name, the look is stopped before each call in turn
// that its fault-injecting build can stop at (every open, read, flock and
// close, of the lock file, of the kernel's list of locks, of the store), and
// meanwhile eight writers each add a measure: the first takes the stale
// lock over, and all of them finish while the look stands stopped.
TEST_F(LockProtocol, StoppedLookHoldsUpNoWriter)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
    const char *const calls[] = {"open", "pread", "flock", "close", "fopen", "fread", "fclose", "dup"};
    int value = 10;
    int stops = 0;
    std::set<std::string> stopped_at;
    for (const char *mode : {"--check", "--list"}) {
        for (const char *call : calls) {
            for (int k = 1; k <= 400; ++k) {
                write_file_bytes(lock(), lock_record(unused_pid(), this_host(), this_boot_id(), time(nullptr) - 60));
                const std::string fault = std::string(call) + ":" + std::to_string(k);
                env["VLM_FAULT"] = fault + ":stop";
                std::vector<std::string> args = {VLM_DUMP_FAULTY_PATH, mode};
                if (std::string(mode) == "--check")
                    args.push_back("-metric=m");
                child_process look = spawn_process(VLM_DUMP_FAULTY_PATH, args, env);
                env.erase("VLM_FAULT");
                int status = 0;
                ASSERT_EQ(waitpid(look.pid, &status, WUNTRACED), look.pid) << fault;
                if (!WIFSTOPPED(status)) {
                    // It makes fewer such calls: the next call.
                    close(look.out_fd);
                    close(look.err_fd);
                    EXPECT_TRUE(WIFEXITED(status)) << mode << " " << fault;
                    break;
                }
                ++stops;
                stopped_at.insert(std::string(mode) + " " + call);
                std::vector<child_process> writers;
                for (int w = 0; w < 8; ++w)
                    writers.push_back(spawn_add(VLM_ADD_PATH, "w" + std::to_string(w), value + w));
                // One generous bound for all eight together.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                bool all_finished = true;
                for (child_process &writer : writers) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now());
                    const process_result r = finish_within(writer, std::max(1, static_cast<int>(left.count())),
                                                           std::string(mode) + " stopped before " + fault);
                    all_finished = all_finished && r.exit_status == 0;
                    EXPECT_EQ(r.exit_status, 0) << mode << " " << fault << ": " << r.err;
                    EXPECT_EQ(r.err.find("Gave up"), std::string::npos) << r.err;
                }
                const std::set<int32_t> stored = stored_values();
                for (int w = 0; w < 8; ++w)
                    EXPECT_EQ(stored.count(value + w), 1u) << mode << " " << fault;
                value += 8;
                kill(look.pid, SIGCONT);
                finish_process(look);
                ASSERT_TRUE(all_finished) << mode << " stopped before " << fault;
            }
        }
    }
    // Both looks were stopped, before the calls on the lock file among others.
    for (const char *expected : {"--check open", "--list open", "--check close", "--list close", "--check pread",
                                 "--list pread"})
        EXPECT_EQ(stopped_at.count(expected), 1u) << expected;
    RecordProperty("stops", stops);
    EXPECT_GT(stops, 20);
}

}  // namespace
