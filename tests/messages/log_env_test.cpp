// Log file, environment lookup, message language and current time; the log
// line written before each fatal ending is in the file once the process has
// ended.
#include "common/messages/env.h"
#include "common/messages/log.h"
#include "common/messages/memory.h"
#include "common/messages/messages.h"
#include "tests/support/process.h"

#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Checks the log, environment and time services, each scenario in a child process so exits,
// signals and environment changes stay out of the runner. The log tests open a per-test file,
// write entries with log_write, end the child in various ways and read the file back in the
// parent, showing that each entry reaches the file when written and that every fatal ending keeps
// the earlier entries. The environment tests set or unset variables inside the child and compare
// the returned codes, the warnings on standard error, the warning counter and exit status 7 for a
// missing required variable.
const std::string startup_prefix = "Kestal <unnamed binary>";

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogTest : public ::testing::Test {
protected:
    // Names both files after the current test so tests sharing the temporary directory cannot read
    // each other's logs, and removes leftovers of an earlier run because the log appends.
    void SetUp() override
    {
        const char *name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        first = testing::TempDir() + "messages_" + name + "_1.log";
        second = testing::TempDir() + "messages_" + name + "_2.log";
        remove(first.c_str());
        remove(second.c_str());
    }
    void TearDown() override
    {
        remove(first.c_str());
        remove(second.c_str());
    }
    std::string first, second;
};

TEST_F(LogTest, EveryFatalEndingClosesTheLog)
{
    struct ending {
        const char *name;
        std::function<void()> call;
        int status;
    };
    const std::vector<ending> endings = {
        {"fatal", [] { msg_fatal(QStringLiteral("M")); }, 7},
        {"panic", [] { msg_panic(); }, 7},
        {"internal", [] { msg_internal(QStringLiteral("M"), "f.c", 1); }, 9},
        {"no memory", [] { mem_alloc(SIZE_MAX / 2); }, 7},
        {"missing variable", [] { env_get("KESTAL_TEST_SURELY_UNSET", true); }, 7},
        {"normal end", [] {}, 0},
    };
    for (const ending &e : endings) {
        SCOPED_TRACE(e.name);
        // Removed before every ending, since a line left by the previous case would be appended to
        // and double the expected content.
        remove(first.c_str());
        const process_result r = run_in_child([&] {
            keep_sanitizer_reports_off_stderr();
            // Unset inside the child so the required lookup in the missing-variable case fails
            // whatever the runner's environment holds.
            unsetenv("KESTAL_TEST_SURELY_UNSET");
            log_open(first.c_str());
            log_write("before", "the end");
            e.call();
        });
        EXPECT_EQ(r.exit_status, e.status) << r.err;
        // Even the normal end must leave exactly the single line written before it.
        EXPECT_EQ(file_bytes(first), "before the end\n");
    }
}

// Endings that run no exit handler and flush no stream: an entry reaches the
// file only if it went out when it was written.
TEST_F(LogTest, EachEntryIsInTheFileAsSoonAsItIsWritten)
{
    // Status is -1 when the child died by a signal, and signal is 0 when it exited.
    struct abrupt_ending {
        const char *name;
        std::function<void()> call;
        int status;
        int signal;
    };
    // SIGABRT is reset to the default action before abort so no handler installed earlier in the
    // process can catch it.
    const std::vector<abrupt_ending> endings = {
        {"_exit", [] { _exit(3); }, 3, 0},
        {"killed", [] { raise(SIGKILL); }, -1, SIGKILL},
        {"aborted", [] { signal(SIGABRT, SIG_DFL); abort(); }, -1, SIGABRT},
    };
    for (const abrupt_ending &e : endings) {
        SCOPED_TRACE(e.name);
        remove(first.c_str());
        const process_result r = run_in_child([&] {
            log_open(first.c_str());
            log_write("first", "entry");
            // Seen from outside the stream while the log is still open.
            printf("%s|", file_bytes(first).c_str());
            // Flushed at once, since these endings discard buffered standard output and the marker
            // must reach the parent.
            fflush(stdout);
            log_write("second", "entry");
            e.call();
        });
        EXPECT_EQ(r.exit_status, e.status);
        EXPECT_EQ(r.term_signal, e.signal);
        // Only the first entry was in the file when read from inside, and the second arrives
        // although nothing is flushed at the end.
        EXPECT_EQ(r.out, "first entry\n|");
        EXPECT_EQ(file_bytes(first), "first entry\nsecond entry\n");
    }
}

TEST_F(LogTest, AppendsToAnExistingFile)
{
    // A temporary stream, closed at the end of the statement, so the line is on disk before the
    // child opens the file.
    std::ofstream(first, std::ios::binary) << "earlier\n";
    const process_result r = run_in_child([&] {
        // Written before any open, so it goes nowhere and writes nothing to standard error.
        log_write("not", "open yet");
        log_open(first.c_str());
        log_write("level %s", "text %d\twith tab");
        log_write("", "");
    });
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // Markers and the tab come back unchanged, so both texts are written as data, and two empty
    // parts still give the separating space and the newline.
    EXPECT_EQ(file_bytes(first), "earlier\nlevel %s text %d\twith tab\n \n");
}

TEST_F(LogTest, SecondOpenClosesTheFirstAndEachLogIsClosedOnce)
{
    const process_result r = run_in_child([&] {
        log_open(first.c_str());
        log_write("1", "first");
        log_open(second.c_str());
        // The first stream was closed, so its line is already in the file.
        printf("%s", file_bytes(first).c_str());
        log_write("2", "second");
        log_close();
        // No log is open after log_close, so this entry reaches neither file.
        log_write("3", "after close");
        printf("|%s", file_bytes(second).c_str());
        // log_close runs again at exit and must find nothing to close.
    });
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "1 first\n|2 second\n");
    EXPECT_EQ(file_bytes(first), "1 first\n");
    EXPECT_EQ(file_bytes(second), "2 second\n");
}

TEST_F(LogTest, FailedOpenWarnsAndLeavesNoLogOpen)
{
    const std::string missing = testing::TempDir() + "messages-no-such-dir/%1 %2.log";
    // Runs once loud and once quiet: the quiet flag hides the warning text, yet the warning
    // counter reaches 1 either way.
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        const process_result r = run_in_child([&] {
            if (quiet)
                msg_set_quiet();
            log_open(first.c_str());
            log_write("kept", "line");
            // The directory does not exist, so the open fails with ENOENT; the expected warning
            // keeps %1 and %2 as they stand.
            log_open(missing.c_str());
            log_write("lost", "line");
            int32_t errors, warnings;
            msg_get_counts(&errors, &warnings);
            printf("%d", warnings);
        });
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, quiet ? std::string()
                               : startup_prefix + " - WARNING: Cannot append to Ardane Log File: " + missing + " " +
                                     strerror(ENOENT) + "\n");
        EXPECT_EQ(r.out, "1");
        EXPECT_EQ(file_bytes(first), "kept line\n");
        remove(first.c_str());
    }
}

TEST(EnvTest, LanguageFromVaredaziZed)
{
    const std::string warning = startup_prefix +
                                " - WARNING: VAREDAZI_ZED environment variable is badly defined,choice in GB "
                                "(default), FR or FA\n";
    // Code 1 for FR and FA, 0 for GB, an unset variable and every rejected value; matching is
    // exact, so lowercase, empty, longer, shorter or padded values warn and give 0.
    struct language_case {
        const char *value;  // null: not set
        int code;
        bool warns;
    } cases[] = {
        {nullptr, 0, false}, {"GB", 0, false}, {"FR", 1, false}, {"FA", 1, false}, {"gb", 0, true},
        {"fr", 0, true},     {"", 0, true},    {"FRA", 0, true},  {"GB ", 0, true}, {"F", 0, true},
    };
    for (const language_case &c : cases) {
        SCOPED_TRACE(c.value != nullptr ? std::string("\"") + c.value + "\"" : "not set");
        const process_result r = run_in_child([&] {
            if (c.value != nullptr)
                setenv("VAREDAZI_ZED", c.value, 1);
            else
                unsetenv("VAREDAZI_ZED");
            // Read again on every call: both calls answer and warn alike.
            const int32_t first_code = env_language();
            const int32_t second_code = env_language();
            printf("%d %d", first_code, second_code);
        });
        EXPECT_EQ(r.out, std::to_string(c.code) + " " + std::to_string(c.code));
        EXPECT_EQ(r.err, c.warns ? warning + warning : std::string());
        EXPECT_EQ(r.exit_status, 0);
    }
}

TEST(EnvTest, BadLanguageWhileQuietIsCountedButNotWritten)
{
    const process_result r = run_in_child([] {
        setenv("VAREDAZI_ZED", "fr", 1);
        // Quiet before the lookup: the warning is silenced yet counted, giving code 0, errors 0,
        // warnings 1.
        msg_set_quiet();
        const int32_t code = env_language();
        int32_t errors, warnings;
        msg_get_counts(&errors, &warnings);
        printf("%d %d %d", code, errors, warnings);
    });
    EXPECT_EQ(r.out, "0 0 1");
    EXPECT_EQ(r.err, "");
}

TEST(EnvTest, GetReturnsTheEnvironmentsOwnValue)
{
    const char *name = "KESTAL_TEST_ENV_GET";
    setenv(name, "", 1);
    const char *value = env_get(name, true);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "");
    // Pointer equality with getenv shows env_get returns the environment's own storage, and an
    // empty value counts as defined.
    EXPECT_EQ(value, getenv(name));
    setenv(name, "some value", 1);
    EXPECT_STREQ(env_get(name, false), "some value");
    EXPECT_EQ(env_get(name, false), getenv(name));
    unsetenv(name);
    EXPECT_EQ(env_get(name, false), nullptr);
}

TEST(EnvTest, MissingRequiredVariableIsFatal)
{
    const process_result r = run_in_child([] {
        unsetenv("KESTAL_TEST_MISSING");
        env_get("KESTAL_TEST_MISSING", true);
        puts("returned");
    });
    EXPECT_EQ(r.err, startup_prefix + " - FATAL ERROR: Environment variable not defined: KESTAL_TEST_MISSING\n");
    EXPECT_EQ(r.exit_status, 7);
    EXPECT_EQ(r.out, "");
}

TEST(EnvTest, TimeNowIsTheCalendarTime)
{
    const int64_t before = static_cast<int64_t>(time(nullptr));
    const int64_t now = time_now();
    const int64_t after = static_cast<int64_t>(time(nullptr));
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    // The result must lie between the two time() readings and be far above zero.
    EXPECT_GT(now, INT64_C(1500000000));
}

}  // namespace
