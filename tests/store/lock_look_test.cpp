// A look at a store's lock file (vlm_inspect_lock): what it tells of the
// holder, and how it judges it, for the locks a store root can hold.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/lock_file.h"
#include "store/lock_format.h"
#include "store/stale_lock.h"

namespace {

class LockInspection : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string lock_name;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        lock_name = dir.path().toStdString() + "/m.u.1.lck";
    }

    // Writes bytes as the whole lock file, held by no process.
    void write_lock(const void *bytes, size_t size)
    {
        FILE *f = fopen(lock_name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes, 1, size, f), size);
        ASSERT_EQ(fclose(f), 0);
    }

    // A record of pid 4242 taken 100 seconds ago on boot and host.
    void write_record(const char *boot_id, const char *host)
    {
        vlm_lock_record record;
        record.pid = 4242;
        record.created = static_cast<int64_t>(time(nullptr)) - 100;
        snprintf(record.boot_id, sizeof record.boot_id, "%s", boot_id);
        snprintf(record.host, sizeof record.host, "%s", host);
        snprintf(record.program, sizeof record.program, "%s", "vlm_add");
        unsigned char bytes[VLM_LOCK_RECORD_SIZE];
        vlm_encode_lock_record(record, bytes);
        write_lock(bytes, sizeof bytes);
    }
};

TEST_F(LockInspection, NoLockAndLocksWithoutARecord)
{
    vlm_lock_info info;
    vlm_inspect_lock(lock_name.c_str(), &info);
    EXPECT_EQ(info.state, vlm_lock_absent);
    EXPECT_FALSE(info.has_record);

    // Empty, or a record cut short: not ours to judge.
    for (const size_t size : {static_cast<size_t>(0), static_cast<size_t>(VLM_LOCK_RECORD_SIZE - 1)}) {
        const std::string bytes(size, 'V');
        write_lock(bytes.data(), bytes.size());
        vlm_inspect_lock(lock_name.c_str(), &info);
        EXPECT_EQ(info.state, vlm_lock_unknown) << size;
        EXPECT_EQ(info.reason, vlm_lock_no_record) << size;
        EXPECT_FALSE(info.has_record) << size;
        EXPECT_TRUE(info.flock_free) << size;
        EXPECT_EQ(info.owner, geteuid()) << size;
    }
}

TEST_F(LockInspection, RecordsOfOtherRunsAreJudgedByBootAndHost)
{
    const bool have_boot_id = *vlm_this_boot_id() != '\0';
    vlm_lock_info info;

    // Another boot on another host (a shared root): never judged gone.
    write_record("another-boot", "elsewhere.example");
    vlm_inspect_lock(lock_name.c_str(), &info);
    EXPECT_EQ(info.state, vlm_lock_unknown);
    EXPECT_EQ(info.reason, have_boot_id ? vlm_lock_other_host : vlm_lock_no_boot_id);
    ASSERT_TRUE(info.has_record);
    EXPECT_FALSE(info.same_host);
    EXPECT_EQ(info.record.pid, 4242u);
    EXPECT_STREQ(info.record.host, "elsewhere.example");
    EXPECT_STREQ(info.record.boot_id, "another-boot");
    EXPECT_STREQ(info.record.program, "vlm_add");
    EXPECT_GE(info.age, 100);
    EXPECT_LT(info.age, 200);

    // Another boot of this host: the machine restarted since, the holder is gone.
    write_record("another-boot", vlm_this_host());
    vlm_inspect_lock(lock_name.c_str(), &info);
    EXPECT_TRUE(info.same_host);
    EXPECT_EQ(info.state, have_boot_id ? vlm_lock_gone : vlm_lock_unknown);

    // This boot, and no process holds its flock: the holder ended.
    write_record(vlm_this_boot_id(), vlm_this_host());
    vlm_inspect_lock(lock_name.c_str(), &info);
    EXPECT_TRUE(info.flock_free);
    EXPECT_EQ(info.state, have_boot_id ? vlm_lock_gone : vlm_lock_unknown);
}

TEST_F(LockInspection, OwnLiveLockIsAliveAndLooksLeaveItAsItWas)
{
    const bool have_boot_id = *vlm_this_boot_id() != '\0';
    vlm_lock_file own;
    ASSERT_EQ(vlm_lock_file_build(lock_name.c_str(), &own), 0);
    ASSERT_EQ(vlm_lock_file_publish(&own, lock_name.c_str()), 0);
    vlm_lock_info info;
    for (int look = 0; look < 2; ++look) {
        vlm_inspect_lock(lock_name.c_str(), &info);
        ASSERT_TRUE(info.has_record);
        EXPECT_EQ(info.record.pid, static_cast<uint32_t>(getpid()));
        EXPECT_EQ(info.record.created, own.created);
        EXPECT_TRUE(info.same_host);
        EXPECT_FALSE(info.flock_free);
        EXPECT_EQ(info.state, have_boot_id ? vlm_lock_alive : vlm_lock_unknown);
        EXPECT_TRUE(vlm_lock_file_is_at(own, lock_name.c_str()));
    }
    ASSERT_EQ(vlm_lock_file_close(&own), 0);
    vlm_inspect_lock(lock_name.c_str(), &info);
    EXPECT_TRUE(info.flock_free);
    EXPECT_EQ(info.state, have_boot_id ? vlm_lock_gone : vlm_lock_unknown);
    EXPECT_EQ(unlink(lock_name.c_str()), 0);
}

// Whether a process holds the lock file is asked of the kernel, never by
// taking a lock: another process holding only the open file description
// lock a holder of this version takes, only a flock (an older version, a
// test's or another program's holder), or both, is seen holding it; no lock
// at all, or only a process waiting for the flock, is a holder that ended.
TEST_F(LockInspection, AnotherProcessHoldingEitherLockIsSeen)
{
    const bool have_boot_id = *vlm_this_boot_id() != '\0';
    if (!have_boot_id)
        GTEST_SKIP() << "without a boot id no lock is judged by its flock";
    write_record(vlm_this_boot_id(), vlm_this_host());
    struct holding {
        const char *what;
        bool flock_held;
        bool ofd_held;
        bool waiter;  // a second process waits for the flock of a process that holds it
    };
    const holding cases[] = {
        {"no lock", false, false, false},
        {"the open file description lock alone", false, true, false},
        {"the flock alone", true, false, false},
        {"both", true, true, false},
        {"a flock with a process waiting for it", true, false, true},
    };
    for (const holding &c : cases) {
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const auto hold = [&](int operation) {
            const int fd = open(lock_name.c_str(), O_RDWR);
            bool ok = fd >= 0;
            if (ok && c.flock_held)
                ok = flock(fd, operation) == 0;
            struct flock whole = {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (ok && c.ofd_held && operation == LOCK_EX)
                ok = fcntl(fd, F_OFD_SETLK, &whole) == 0;
            return ok;
        };
        std::vector<pid_t> children;
        const int processes = c.waiter ? 2 : 1;
        for (int p = 0; p < processes; ++p) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(done[1]);
                // The second process blocks in its flock until the first ends.
                if (p == 1 && write(ready[1], "w", 1) == 1)
                    hold(LOCK_EX);
                else if (p == 0 && hold(LOCK_EX) && write(ready[1], "h", 1) == 1) {
                    char byte;
                    while (read(done[0], &byte, 1) > 0) {
                    }
                }
                _exit(0);
            }
            children.push_back(child);
            char byte = 0;
            ASSERT_EQ(read(ready[0], &byte, 1), 1) << c.what;
        }
        if (c.waiter) {
            // Until the kernel lists the waiter.
            for (int tries = 0; tries < 2000; ++tries) {
                FILE *list = fopen("/proc/locks", "r");
                char line[512];
                bool waiting = false;
                while (list != nullptr && fgets(line, sizeof line, list) != nullptr)
                    waiting = waiting || strstr(line, "-> FLOCK") != nullptr;
                if (list != nullptr)
                    fclose(list);
                if (waiting)
                    break;
                usleep(1000);
            }
        }
        vlm_lock_info info;
        vlm_inspect_lock(lock_name.c_str(), &info);
        const bool held = c.flock_held || c.ofd_held;
        EXPECT_EQ(info.flock_free, !held) << c.what;
        EXPECT_EQ(info.state, held ? vlm_lock_alive : vlm_lock_gone) << c.what;
        // The look took nothing: the flock is free to this process at once.
        const int probe = open(lock_name.c_str(), O_RDONLY);
        ASSERT_GE(probe, 0);
        EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB) == 0, !c.flock_held) << c.what;
        close(probe);
        close(done[1]);
        close(ready[1]);
        for (const pid_t child : children) {
            int status = 0;
            EXPECT_EQ(waitpid(child, &status, 0), child);
        }
        close(done[0]);
        close(ready[0]);
        // Once they have ended, the holder is gone.
        vlm_inspect_lock(lock_name.c_str(), &info);
        EXPECT_TRUE(info.flock_free) << c.what;
        EXPECT_EQ(info.state, vlm_lock_gone) << c.what;
    }
}

}  // namespace
