// Path helpers: splitting, joining, normalising, and the cached working
// directory.
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/messages/memory.h"
#include "common/util/path.h"
#include "tests/support/process.h"
#include "tests/util/util_test_support.h"

namespace {

std::string take(char *text)
{
    std::string copy(text);
    mem_free(text);
    return copy;
}

TEST(PathTest, NormalizeTable)
{
    struct normalize_case {
        const char *path;
        const char *result;
    };
    const normalize_case cases[] = {
        {"a/b/../c", "a/c/"},
        {"./x/./y", "x/y/"},
        {"a/./../b", "b/"},
        {"a/b/c/../../d", "a/d/"},
        {"a/b/../../c", "c/"},
        {"/./a", "/a/"},
        {"x", "x/"},
        {"a/", "a/"},
        {"/", "/"},
        {"//", "//"},
        {"a//b", "a//b/"},
        {"/usr//lib", "/usr//lib/"},
        {"..", "../"},
        {"../a", "../a/"},
        {"../../a", "../../a/"},
        {"a/../..", "../"},
        {"a/..", ""},
        {".", ""},
        {"/..", ""},
        {"/../x", "x/"},
        {"/a/../..", ""},
        {"a/..//b", "/b/"},
        // Beyond the examples: the empty text, names that only look like
        // dots, a ".." that takes an empty component along, long paths.
        {"", ""},
        {"...", ".../"},
        {".a/..b/.", ".a/..b/"},
        {"a//..", "a/"},
        {"///", "///"},
        {"a/b/c/d/e/../../../../..", ""},
        {"../../x/../y/./z/", "../../y/z/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(take(path_normalize(c.path)), c.result) << "path \"" << c.path << "\"";

    EXPECT_EQ(take(path_normalize(nullptr)), "");
    // Every input component survives: the allocation of length + 2 is used up.
    const std::string long_path = std::string(3000, 'q') + "/" + std::string(2000, 'r');
    EXPECT_EQ(take(path_normalize(long_path.c_str())), long_path + "/");
}

TEST(PathTest, PositionsInsideTheArgument)
{
    struct position_case {
        const char *path;
        size_t basename_at;
        size_t collapse_at;
        bool relative;
    };
    const position_case cases[] = {
        {"", 0, 0, true},
        {"a", 0, 0, true},
        {"a/b", 2, 0, true},
        {"a/b/", 4, 0, true},
        {"/", 1, 0, false},
        {"/x", 1, 0, false},
        {"//", 2, 1, false},
        {"///x", 3, 2, false},
        {"//a//b", 5, 1, false},
        {"x//", 3, 0, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(path_basename(c.path), c.path + c.basename_at) << c.path;
        EXPECT_EQ(path_collapse_root(c.path), c.path + c.collapse_at) << c.path;
        EXPECT_EQ(path_is_relative(c.path), c.relative) << c.path;
    }
}

TEST(PathTest, DirnameTable)
{
    struct dirname_case {
        const char *path;
        const char *result;  // null: no slash
    };
    const dirname_case cases[] = {
        {"/x", "/"}, {"a/b/", "a/b/"}, {"a/b/c", "a/b/"}, {"abc", nullptr},
        {"", nullptr}, {"/", "/"},    {"//a", "//"},
    };
    for (const auto &c : cases) {
        char *result = reinterpret_cast<char *>(1);
        path_dirname(c.path, &result);
        if (!c.result) {
            EXPECT_EQ(result, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(result, nullptr) << c.path;
        EXPECT_EQ(take(result), c.result) << c.path;
    }
}

TEST(PathTest, JoinTable)
{
    struct join_case {
        const char *directory;
        const char *name;
        const char *result;
    };
    const join_case cases[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"},   {"", "b", "/b"},  {"a", "", "a/"},
        {"", "", "/"},     {"/", "x", "/x"},     {"a//", "b", "a//b"}, {"/usr", "lib/x", "/usr/lib/x"},
    };
    for (const auto &c : cases) {
        char *result = nullptr;
        path_join(c.directory, c.name, &result);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(take(result), c.result) << "\"" << c.directory << "\" + \"" << c.name << "\"";
    }
}

// --- The working directory ------------------------------------------------

// Enters argv[0] and then argv[1], argv[2], ... one at a time (the whole
// path may be too long to name at once), so that path_cwd runs there.
bool enter_directories(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i)
        if (chdir(argv[i]) != 0)
            return false;
    return true;
}

// Prints path_cwd's result, which must be the same buffer on a second call.
UTIL_CHILD_ENTRY(print_cwd)
{
    if (!enter_directories(argc, argv))
        return 3;
    const char *first = path_cwd();
    const char *second = path_cwd();
    if (first != second)
        return 4;
    fputs(first, stdout);
    return 0;
}

// Enters argv[0] and removes it before path_cwd asks for it.
UTIL_CHILD_ENTRY(cwd_removed)
{
    if (argc != 1 || !enter_directories(argc, argv) || rmdir(argv[0]) != 0)
        return 3;
    path_cwd();
    return 0;
}

// A chain of directories below base whose absolute path is exactly length
// bytes long, made without changing this process's working directory.
struct deep_directory {
    std::string base;
    std::vector<std::string> components;
    std::string path() const
    {
        std::string p = base;
        for (const auto &c : components)
            p += "/" + c;
        return p;
    }
};

deep_directory make_deep_directory(const std::string &base, size_t length)
{
    deep_directory deep{base, {}};
    size_t at = base.size();
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(fd, 0);
    char letter = 'a';
    while (at < length) {
        const size_t rest = length - at - 1;  // after the slash
        // Leave at least 2 bytes for a last component ("/" + one letter).
        size_t size = rest > 200 ? 200 : rest;
        if (rest > 200 && rest - 200 < 2)
            size = 150;
        deep.components.push_back(std::string(size, letter++));
        at += 1 + size;
        EXPECT_EQ(mkdirat(fd, deep.components.back().c_str(), 0700), 0);
        const int next = openat(fd, deep.components.back().c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_GE(next, 0);
        close(fd);
        fd = next;
    }
    close(fd);
    EXPECT_EQ(deep.path().size(), length);
    return deep;
}

void remove_deep_directory(const deep_directory &deep)
{
    std::vector<int> fds{open(deep.base.c_str(), O_RDONLY | O_DIRECTORY)};
    for (size_t i = 0; i + 1 < deep.components.size(); ++i)
        fds.push_back(openat(fds.back(), deep.components[i].c_str(), O_RDONLY | O_DIRECTORY));
    for (size_t i = deep.components.size(); i-- > 0;) {
        unlinkat(fds[i], deep.components[i].c_str(), AT_REMOVEDIR);
        close(fds[i]);
    }
}

// Runs a child entry of this binary that enters the deep directory itself:
// the test framework asks for the working directory while it starts.
process_result run_cwd_child(const std::string &entry, const deep_directory &deep)
{
    std::vector<std::string> args{test_binary_path(), child_entry_arg(entry), deep.base};
    args.insert(args.end(), deep.components.begin(), deep.components.end());
    env_map env;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = getenv(name))
            env[name] = value;
    return run_process(args[0], args, env);
}

class PathCwdTest : public ::testing::Test {
protected:
    void SetUp() override { base = make_canonical_temp_dir("kestal-util-cwd"); }
    void TearDown() override { remove_tree(base); }
    std::string base;
};

TEST_F(PathCwdTest, AppendsSlashAndAsksOnce)
{
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const char *first = path_cwd();
    EXPECT_EQ(std::string(first), std::string(here) + "/");

    // A later change of directory is not seen: the same buffer and text.
    ASSERT_EQ(chdir(base.c_str()), 0);
    const char *second = path_cwd();
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(std::string(second), std::string(here) + "/");
}

TEST_F(PathCwdTest, RootGetsTwoSlashes)
{
    const process_result r = run_cwd_child("print_cwd", deep_directory{"/", {}});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "//");
}

// Directories around the old 1024-byte limit, and of the longest length
// getcwd can hand back into the buffer (PATH_MAX bytes with the NUL means
// PATH_MAX - 1, and glibc's fallback returns up to the buffer size given).
TEST_F(PathCwdTest, LongDirectoriesFit)
{
    for (size_t length : {size_t(1022), size_t(1023), size_t(1024), size_t(1025), size_t(3000),
                          size_t(PATH_MAX - 1), size_t(PATH_MAX)}) {
        const deep_directory deep = make_deep_directory(base, length);
        const process_result r = run_cwd_child("print_cwd", deep);
        EXPECT_EQ(r.exit_status, 0) << "length " << length << ": " << r.err;
        EXPECT_EQ(r.out, deep.path() + "/") << "length " << length;
        remove_deep_directory(deep);
    }
}

TEST_F(PathCwdTest, TooLongDirectoryIsFatal)
{
    const deep_directory deep = make_deep_directory(base, PATH_MAX + 1);
    const process_result r = run_cwd_child("print_cwd", deep);
    remove_deep_directory(deep);
    EXPECT_EQ(r.exit_status, 7);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, fatal_line(std::string("Cannot stat current working directory:") + strerror(ERANGE)));
}

TEST_F(PathCwdTest, RemovedDirectoryIsFatal)
{
    const std::string gone = base + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    const process_result r = run_cwd_child("cwd_removed", deep_directory{gone, {}});
    EXPECT_EQ(r.exit_status, 7);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, fatal_line(std::string("Cannot stat current working directory:") + strerror(ENOENT)));
}

}  // namespace
