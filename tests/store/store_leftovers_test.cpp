// The temporaries of replacements: each holds a flock for its whole life, and
// vlm_remove_leftovers removes only those of runs that have ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "store/store_io.h"
#include "store/store_leftovers.h"
#include "tests/support/process.h"

namespace {

class Leftovers : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = make_temp_dir("vlm-leftovers-"); }
    void TearDown() override { remove_tree(dir); }

    // Sets the time of path's last change seconds_ago seconds back (not
    // following a link).
    static void age(const std::string &path, time_t seconds_ago)
    {
        const struct timespec times[2] = {{time(nullptr) - seconds_ago, 0}, {time(nullptr) - seconds_ago, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    // The names vlm_remove_leftovers reports for dir.
    std::vector<std::string> sweep()
    {
        std::vector<std::string> removed;
        EXPECT_EQ(vlm_remove_leftovers(
                      dir.c_str(),
                      [](void *context, const char *name) {
                          static_cast<std::vector<std::string> *>(context)->push_back(name);
                      },
                      &removed),
                  0);
        std::sort(removed.begin(), removed.end());
        return removed;
    }
};

// Which files at temporary-like names go: only regular files named as
// vlm_begin_replacement names them, old enough and with a free flock.
TEST_F(Leftovers, OnlyOldUnlockedTemporariesAreRemoved)
{
    const time_t old_age = 60;
    struct leftover_case {
        const char *name;
        enum { file, fifo, link } kind;
        time_t seconds_ago;
        bool held;     // the test holds its flock, as a live run does
        bool removed;
    };
    const leftover_case cases[] = {
        {".vlm-ended1", leftover_case::file, old_age, false, true},
        {".vlm-ended2", leftover_case::file, VLM_LEFTOVER_MIN_AGE + 1, false, true},
        {".vlm-alive1", leftover_case::file, old_age, true, false},
        {".vlm-fresh1", leftover_case::file, 0, false, false},
        {".vlm-short", leftover_case::file, old_age, false, false},
        {".vlm-toolong", leftover_case::file, old_age, false, false},
        {"m.tester.1.idx", leftover_case::file, old_age, false, false},
        {".vlm-fifo01", leftover_case::fifo, old_age, false, false},
        {".vlm-link01", leftover_case::link, old_age, false, false},
    };
    const std::string victim = dir + "/victim";
    write_file_bytes(victim, "kept");
    age(victim, old_age);
    std::vector<int> held;
    for (const leftover_case &c : cases) {
        const std::string path = dir + "/" + c.name;
        if (c.kind == leftover_case::file)
            write_file_bytes(path, "partial index");
        else if (c.kind == leftover_case::fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
        age(path, c.seconds_ago);
        if (c.held) {
            held.push_back(open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(flock(held.back(), LOCK_EX), 0);
        }
    }
    std::vector<std::string> expected;
    for (const leftover_case &c : cases)
        if (c.removed)
            expected.push_back(c.name);
    EXPECT_EQ(sweep(), expected);
    for (const leftover_case &c : cases) {
        struct stat st;
        EXPECT_EQ(lstat((dir + "/" + c.name).c_str(), &st) == 0, !c.removed) << c.name;
    }
    EXPECT_EQ(read_file_bytes(victim), "kept");
    for (const int fd : held)
        close(fd);
    // Its holder gone, the live run's temporary is a leftover too.
    EXPECT_EQ(sweep(), std::vector<std::string>{".vlm-alive1"});
    EXPECT_EQ(sweep(), std::vector<std::string>());
}

// A replacement keeps its flock after its caller closes the descriptor (the
// rebuild closes the stream made on it before the rename), until it ends.
TEST_F(Leftovers, ReplacementIsLockedUntilItEnds)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "renamed" : "removed");
        const std::string target = dir + "/m.tester.1.idx";
        vlm_replacement replacement;
        ASSERT_EQ(vlm_begin_replacement(target.c_str(), nullptr, &replacement), 0);
        const std::string temporary = replacement.temporary;
        EXPECT_EQ(temporary.compare(0, dir.size() + 6, dir + "/.vlm-"), 0) << temporary;
        ASSERT_EQ(write(replacement.fd, "entries", 7), 7);
        ASSERT_EQ(close(replacement.fd), 0);
        replacement.fd = -1;
        age(temporary, 3600);
        EXPECT_EQ(sweep(), std::vector<std::string>());
        EXPECT_TRUE(file_exists(temporary));
        EXPECT_EQ(vlm_end_replacement(&replacement, target.c_str(), commit), commit ? 0 : 1);
        EXPECT_FALSE(file_exists(temporary));
        EXPECT_EQ(file_exists(target), commit);
        EXPECT_EQ(replacement.lock_fd, -1);
    }
}

TEST_F(Leftovers, UnreadableDirectoryIsAFailure)
{
    EXPECT_EQ(vlm_remove_leftovers((dir + "/missing").c_str()), 1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(DirectoryOf, NamesWithAndWithoutSlashes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/root dir/m.u.1.idx", "/root dir"}, {"m.u.1.idx", "."}, {"/m.u.1.idx", "/"}, {"a/b/c", "a/b"}};
    for (const auto &c : cases) {
        char *dir = vlm_directory_of(c.first);
        ASSERT_NE(dir, nullptr);
        EXPECT_STREQ(dir, c.second) << c.first;
        free(dir);
    }
}

}  // namespace
