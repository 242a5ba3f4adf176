// The import's transaction (store/import_transaction.h): the new store's
// names, the refusals before and under the lock (a file of the store that
// exists, another run's lock), a source that cannot begin, a stop signal
// under the lock, and a published store that is the one the adds of the same
// records would have written. Each case leaves no lock and no temporary.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "store/import_transaction.h"
#include "store/store_lock.h"
#include "store/store_outcome.h"
#include "store/store_paths.h"
#include "store/vlm_store.h"
#include "tests/support/process.h"

namespace {

const uint32_t key_a = 0x0000a11e, key_b = 0xb0000002;

// Three records of one value: a, b, then a again, with wrong totals given.
struct three_records {
    std::vector<int32_t> times{100, 101, 102};
    std::vector<uint32_t> keys{key_a, key_b, key_a};
    std::vector<int32_t> values{5, 7, 2};
    std::vector<int32_t> totals{0, 0, 0};

    vlm_import_records records() const
    {
        vlm_import_records r;
        r.count = 1;
        r.record_count = times.size();
        r.times = times.data();
        r.keys = keys.data();
        r.values = values.data();
        r.totals = totals.data();
        return r;
    }
};

class ImportTransaction : public ::testing::Test {
protected:
    std::string root;
    three_records given;
    vlm_import_records records;

    void SetUp() override
    {
        root = make_temp_dir("vlm import transaction ");
        setenv("OBRAN_VLM_ROOT", root.c_str(), 1);
        unsetenv("OBRAN_VLM_WAIT");
        vlm_set_user(nullptr);
        records = given.records();
    }
    void TearDown() override
    {
        vlm_set_user(nullptr);
        remove_tree(root);
    }
    std::string file(const std::string &name) const { return root + "/" + name; }

    // Prepares the import of the store m.u.1, which must be new.
    void prepare(vlm_import_target *target, vlm_import_outcome *outcome) const
    {
        ASSERT_EQ(vlm_import_prepare("m", "u", 1, target, outcome), 0);
        EXPECT_EQ(outcome->existing, nullptr);
    }
};

// begin() of a content: notes whether the store's lock was there when it was
// called, then raises raise_signal (0: none) and answers answer.
struct begin_probe {
    std::string lock_name;
    bool called = false, locked = false;
    int raise_signal = 0;
    bool answer = true;
};

bool probe_begin(void *context)
{
    begin_probe *probe = static_cast<begin_probe *>(context);
    probe->called = true;
    probe->locked = access(probe->lock_name.c_str(), F_OK) == 0;
    if (probe->raise_signal != 0)
        raise(probe->raise_signal);
    return probe->answer;
}

}  // namespace

// The store's names are the ones the add gives its files, and the store the
// import publishes is, byte for byte, the one the adds of its records write
// (the totals given are replaced by the running totals).
TEST_F(ImportTransaction, APublishedStoreIsTheStoreTheAddsOfItsRecordsWrite)
{
    const std::string added_root = make_temp_dir("vlm import transaction adds ");
    vlm_set_store_root(added_root.c_str());
    vlm_set_user("u");
    for (size_t r = 0; r < given.times.size(); ++r)
        ASSERT_EQ(vlm_store_measure("m", given.keys[r], given.times[r], 1, &given.values[r]), 0);
    vlm_set_store_root(nullptr);
    vlm_set_user(nullptr);

    vlm_import_target target;
    vlm_import_outcome outcome;
    prepare(&target, &outcome);
    EXPECT_EQ(target.store_name, "m.u.1");
    EXPECT_EQ(target.index_name, file("m.u.1.idx"));
    EXPECT_EQ(target.db_name, file("m.u.1.vlm"));
    EXPECT_EQ(target.names_name, file("m.u.1.names"));
    EXPECT_EQ(target.labels_name, file("m.u.1.labels"));
    EXPECT_EQ(target.lock_name, file("m.u.1.lck"));
    EXPECT_STREQ(outcome.user, "u");

    vlm_import_content content;
    content.records = &records;
    content.labels = "build time\n";
    ASSERT_EQ(vlm_import_publish(target, content, &outcome), 0);
    EXPECT_EQ(outcome.end, VLM_IMPORT_PUBLISHED);
    EXPECT_EQ(outcome.made.written, VLM_IMPORT_WRITTEN);
    EXPECT_EQ(outcome.made.records_written, 3u);
    EXPECT_EQ(directory_entries(root), (std::set<std::string>{"m.u.1.idx", "m.u.1.vlm", "m.u.1.labels"}));
    EXPECT_EQ(read_file_bytes(target.labels_name), "build time\n");
    for (const char *ending : {".idx", ".vlm"}) {
        const std::string added = read_file_bytes(added_root + "/m.u.1" + ending);
        EXPECT_FALSE(added.empty()) << ending;
        EXPECT_EQ(read_file_bytes(file(std::string("m.u.1") + ending)), added) << ending;
    }
    remove_tree(added_root);
}

// Any file of the store that exists refuses the import, named: one found
// before the lock, or one that came between the look and the lock. Nothing
// is written, and the lock is gone again.
TEST_F(ImportTransaction, AFileOfTheStoreThatExistsRefusesTheImportBeforeOrUnderTheLock)
{
    const struct {
        const char *name;
        bool dangling_link;
    } cases[] = {
        {"m.u.1.idx", false}, {"m.u.1.vlm", false},    {"m.u.1.names", false},
        {"m.u.1.labels", false}, {"m.u.1.idx", true}, {"m.u.1.labels", true},
    };
    for (const auto &c : cases) {
        for (const bool under_lock : {false, true}) {
            const std::string what = std::string(c.name) + (c.dangling_link ? " (link)" : "") +
                                     (under_lock ? " under the lock" : " before it");
            remove_tree(root);
            root = make_temp_dir("vlm import transaction ");
            setenv("OBRAN_VLM_ROOT", root.c_str(), 1);
            const auto plant = [&] {
                if (c.dangling_link)
                    ASSERT_EQ(symlink("nowhere", file(c.name).c_str()), 0);
                else
                    write_file_bytes(file(c.name), "x");
            };
            vlm_import_target target;
            vlm_import_outcome outcome;
            if (!under_lock) {
                plant();
                EXPECT_EQ(vlm_import_prepare("m", "u", 1, &target, &outcome), 1) << what;
            } else {
                prepare(&target, &outcome);
                plant();
                vlm_import_content content;
                content.records = &records;
                EXPECT_EQ(vlm_import_publish(target, content, &outcome), 1) << what;
            }
            EXPECT_EQ(outcome.end, VLM_IMPORT_EXISTS) << what;
            EXPECT_STREQ(outcome.existing, file(c.name).c_str()) << what;
            EXPECT_EQ(directory_entries(root), std::set<std::string>{c.name}) << what;
        }
    }
}

// A store name that would lead out of the root is refused before any file;
// without a root the store says so and notes it.
TEST_F(ImportTransaction, ANameOutsideTheRootOrNoRootEndsTheImportBeforeAnyFile)
{
    vlm_import_target target;
    vlm_import_outcome outcome;
    const struct {
        const char *metric, *user;
    } outside[] = {{"../m", "u"}, {"/m", "u"}, {"a/../../m", "u"}, {"m", "x/../../u"}};
    for (const auto &c : outside) {
        EXPECT_EQ(vlm_import_prepare(c.metric, c.user, 1, &target, &outcome), 1) << c.metric << " " << c.user;
        EXPECT_EQ(outcome.end, VLM_IMPORT_OUTSIDE_ROOT) << c.metric << " " << c.user;
        EXPECT_STREQ(outcome.user, c.user);
    }

    const process_result run = run_in_child([] {
        unsetenv("OBRAN_VLM_ROOT");
        vlm_clear_outcome();
        vlm_import_target no_root_target;
        vlm_import_outcome no_root;
        const int status = vlm_import_prepare("m", "u", 1, &no_root_target, &no_root);
        printf("%d %d %d", status, static_cast<int>(no_root.end), static_cast<int>(vlm_failure_outcome()));
    });
    EXPECT_EQ(run.out, "1 " + std::to_string(VLM_IMPORT_NOT_STARTED) + " " + std::to_string(VLM_OUTCOME_NO_ROOT));
    EXPECT_NE(run.err.find("OBRAN_VLM_ROOT is not set!"), std::string::npos) << run.err;
    EXPECT_EQ(directory_entries(root), std::set<std::string>{});
}

// Another live run's lock refuses the import at once, as busy, without a
// word of the store's own: the caller names the lock. The lock stays that
// run's.
TEST_F(ImportTransaction, AnotherRunsLockRefusesTheImportAsBusyWithoutWaiting)
{
    vlm_import_target target;
    vlm_import_outcome outcome;
    prepare(&target, &outcome);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = vlm_lock_store(target.lock_name.c_str());
        const char c = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        char end;
        (void)!read(done[0], &end, 1);
        _exit(fd >= 0 && vlm_unlock_store(fd, target.lock_name.c_str()) == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    const process_result run = run_in_child([&] {
        setenv("OBRAN_VLM_WAIT", "600", 1);  // a wait would outlast the test's bound
        vlm_clear_outcome();
        vlm_import_content content;
        content.records = &records;
        vlm_import_outcome busy;
        const int status = vlm_import_publish(target, content, &busy);
        printf("%d %d %d", status, static_cast<int>(busy.end), static_cast<int>(vlm_failure_outcome()));
    });
    EXPECT_EQ(run.out, "1 " + std::to_string(VLM_IMPORT_BUSY) + " " + std::to_string(VLM_OUTCOME_BUSY));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(directory_entries(root), std::set<std::string>{"m.u.1.lck"});

    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

// begin() runs under the lock; a source that cannot begin ends the import
// unread, with nothing written and the lock gone.
TEST_F(ImportTransaction, ASourceThatCannotBeginEndsTheImportUnreadWithNothingWritten)
{
    vlm_import_target target;
    vlm_import_outcome outcome;
    prepare(&target, &outcome);
    begin_probe probe;
    probe.lock_name = target.lock_name;
    probe.answer = false;
    vlm_import_content content;
    content.records = &records;
    content.begin = probe_begin;
    content.begin_context = &probe;
    EXPECT_EQ(vlm_import_publish(target, content, &outcome), 1);
    EXPECT_TRUE(probe.called);
    EXPECT_TRUE(probe.locked);
    EXPECT_EQ(outcome.end, VLM_IMPORT_NOT_WRITTEN);
    EXPECT_EQ(outcome.made.written, VLM_IMPORT_UNREAD);
    EXPECT_EQ(directory_entries(root), std::set<std::string>{});
}

// A stop signal that comes under the lock is held back: the writing sees it
// and removes its own files, the signal is caught when the lock goes (the
// process lives on), and the signal's disposition is put back. A second
// import in the same process is not stopped by the first one's signal.
TEST_F(ImportTransaction, AStopSignalUnderTheLockRemovesTheImportAndIsCaught)
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        const process_result run = run_in_child([&] {
            signal(signal_number, SIG_DFL);
            vlm_import_target target;
            vlm_import_outcome outcome;
            if (vlm_import_prepare("m", "u", 1, &target, &outcome) != 0)
                return;
            begin_probe probe;
            probe.lock_name = target.lock_name;
            probe.raise_signal = signal_number;
            vlm_import_content content;
            content.records = &records;
            content.begin = probe_begin;
            content.begin_context = &probe;
            const int stopped = vlm_import_publish(target, content, &outcome);
            struct sigaction now;
            sigaction(signal_number, nullptr, &now);
            printf("%d %d %d %zu %d|", stopped, static_cast<int>(outcome.end), static_cast<int>(outcome.made.written),
                   directory_entries(root).size(), now.sa_handler == SIG_DFL ? 1 : 0);
            probe.raise_signal = 0;
            const int published = vlm_import_publish(target, content, &outcome);
            printf("%d %d", published, static_cast<int>(outcome.end));
        });
        EXPECT_EQ(run.term_signal, 0) << signal_number;
        EXPECT_EQ(run.exit_status, 0) << signal_number;
        EXPECT_EQ(run.out, "1 " + std::to_string(VLM_IMPORT_NOT_WRITTEN) + " " +
                               std::to_string(VLM_IMPORT_STOPPED) + " 0 1|0 " +
                               std::to_string(VLM_IMPORT_PUBLISHED))
            << signal_number << " " << run.err;
        EXPECT_EQ(directory_entries(root), (std::set<std::string>{"m.u.1.idx", "m.u.1.vlm"})) << signal_number;
        remove_tree(root);
        root = make_temp_dir("vlm import transaction ");
        setenv("OBRAN_VLM_ROOT", root.c_str(), 1);
    }
}
