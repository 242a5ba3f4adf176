// Extension appending and removing or renaming files with fatal reports.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/messages/memory.h"
#include "common/util/file_ops.h"
#include "tests/support/process.h"
#include "tests/util/util_test_support.h"

namespace {

// The cases show that the extension goes after any existing one, that a lone period is accepted,
// and that % characters are copied as they stand.
TEST(FileOpsTest, AppendExtension)
{
    struct extension_case {
        const char *name;
        const char *extension;
        const char *result;
    };
    const extension_case cases[] = {
        {"a", ".c", "a.c"}, {"a.c", ".o", "a.c.o"}, {"a", ".", "a."}, {"dir/x%1", ".%2", "dir/x%1.%2"},
    };
    for (const auto &c : cases) {
        char *result = nullptr;
        path_append_extension(c.name, c.extension, &result);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, c.result);
        // The result is allocated by path_append_extension and released with mem_free.
        mem_free(result);
    }
}

TEST(FileOpsTest, BadExtensionArgumentsAreInternalErrors)
{
    struct bad_case {
        const char *name;
        const char *extension;
        const char *message;
    };
    const char empty_name[] = "Source file name empty while changing extension";
    const char empty_extension[] = "Extension empty while changing it to a file";
    const char no_period[] = "Extension not beginning with period while changing it to a file";
    // The checks run in order: the name first, even when the extension is bad too.
    const bad_case cases[] = {
        {"", "c", empty_name},        {nullptr, ".c", empty_name}, {"", "", empty_name},
        {"a", "", empty_extension},   {"a", nullptr, empty_extension},
        {"a", "c", no_period},        {"a", "c.", no_period},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Each bad case runs in its own child because the internal error ends the process; the
        // parent checks status 9 and the exact error lines.
        const process_result outcome = run_in_child([&c] {
            char *result = nullptr;
            path_append_extension(c.name, c.extension, &result);
        });
        EXPECT_EQ(outcome.exit_status, 9);
        EXPECT_EQ(outcome.err, internal_lines(c.message));
    }
}

class FileOpsFilesTest : public ::testing::Test {
protected:
    // A fresh directory per test, removed with its contents afterwards.
    void SetUp() override { dir = make_temp_dir("kestal-util-files"); }
    void TearDown() override { remove_tree(dir); }
    std::string dir;
};

TEST_F(FileOpsFilesTest, RemoveAndRenameSucceed)
{
    const std::string file = dir + "/a.txt";
    const std::string moved = dir + "/b.txt";
    write_file_bytes(file, "data");
    EXPECT_EQ(file_rename(file.c_str(), moved.c_str()), 0);
    EXPECT_FALSE(file_exists(file));
    EXPECT_EQ(read_file_bytes(moved), "data");
    EXPECT_EQ(file_remove(moved.c_str()), 0);
    EXPECT_FALSE(file_exists(moved));

    const std::string empty_dir = dir + "/empty";
    ASSERT_EQ(mkdir(empty_dir.c_str(), 0700), 0);
    // file_remove also takes an empty directory.
    EXPECT_EQ(file_remove(empty_dir.c_str()), 0);
    EXPECT_FALSE(file_exists(empty_dir));
}

TEST_F(FileOpsFilesTest, FailuresAreFatal)
{
    // The % sequences check that paths reach the fatal message unchanged.
    const std::string missing = dir + "/missing %2 %1";
    const std::string existing = dir + "/there";
    write_file_bytes(existing, "x");
    const std::string nowhere = dir + "/no/such/dir/%1";
    const std::string full_dir = dir + "/full";
    ASSERT_EQ(mkdir(full_dir.c_str(), 0700), 0);
    // The file inside makes the directory non-empty, so removing it fails with ENOTEMPTY.
    write_file_bytes(full_dir + "/f", "x");

    struct failure_case {
        std::function<void()> body;
        std::string err;
    };
    const failure_case cases[] = {
        {[&] { file_remove(missing.c_str()); },
         fatal_line(missing + " cannot be removed:\n\t" + strerror(ENOENT))},
        {[&] { file_remove(full_dir.c_str()); },
         fatal_line(full_dir + " cannot be removed:\n\t" + strerror(ENOTEMPTY))},
        {[&] { file_rename(existing.c_str(), nowhere.c_str()); },
         fatal_line("Cannot rename " + existing + " to " + nowhere + ":\n\t" + strerror(ENOENT))},
        {[&] { file_rename(missing.c_str(), existing.c_str()); },
         fatal_line("Cannot rename " + missing + " to " + existing + ":\n\t" + strerror(ENOENT))},
    };
    // Every failure is fatal, ending the child with status 7 and a single fatal line that holds
    // the path and the system's error text.
    for (const auto &c : cases) {
        const process_result outcome = run_in_child(c.body);
        EXPECT_EQ(outcome.exit_status, 7);
        EXPECT_EQ(outcome.err, c.err);
    }
    // Checked after every child has run: renaming existing into a directory that does not exist
    // fails and leaves it in place.
    EXPECT_TRUE(file_exists(existing)) << "a failed rename leaves the file";
}

TEST(FileOpsTest, SysErrorTextFollowsErrno)
{
    // sys_error_text reads errno at each call, so setting errno between the calls changes its
    // text.
    errno = ENOENT;
    EXPECT_STREQ(sys_error_text(), strerror(ENOENT));
    errno = EACCES;
    EXPECT_STREQ(sys_error_text(), strerror(EACCES));
}

}  // namespace
