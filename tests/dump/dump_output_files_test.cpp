// The files vlm_dump writes at a name the user gives (--html=FILE,
// --svg=FILE, --textfile=DIR's file), with whatever stands at that name: a
// regular file or nothing is written whole and renamed into place, a
// character device or FIFO written through and left a device or FIFO, a
// symbolic link followed and left a link, a directory refused. Each row of
// a table is run for the three options, each in a scratch folder of its
// own, and checks the status, the message, the bytes where they went, and
// what stands at every name afterwards (no temporary left behind). The
// devices are made with mknod in the scratch folder (root only); the real
// /dev/null and /dev/full are never touched.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <linux/capability.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

// What stands at path, without following a link: "none", "file", "dir",
// "fifo", "link -> TARGET", "chr MAJOR,MINOR", "blk MAJOR,MINOR", "other".
std::string what_stands(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "none";
    if (S_ISREG(st.st_mode))
        return "file";
    if (S_ISDIR(st.st_mode))
        return "dir";
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        return "link -> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    }
    const std::string numbers = std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    if (S_ISCHR(st.st_mode))
        return "chr " + numbers;
    if (S_ISBLK(st.st_mode))
        return "blk " + numbers;
    return "other";
}

// The permission bits, owner and group of path (followed), as "0644 0:0".
std::string mode_and_owner(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return "none";
    char text[64];
    snprintf(text, sizeof text, "%04o %u:%u", static_cast<unsigned>(st.st_mode & 07777),
             static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid));
    return text;
}

// Reads a FIFO while a run writes into it: opened without waiting (so that
// the writer's open does not wait either), read until the writer has
// written and closed it, or until stop() once the run has ended and
// nothing more is there. Bounded: it gives up after two minutes.
class fifo_reader {
public:
    explicit fifo_reader(const std::string &path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (fd_ >= 0)
            thread_ = std::thread([this] { read_all(); });
    }
    ~fifo_reader() { stop(); }
    bool opened() const { return fd_ >= 0; }

    // The bytes read, once the run has ended.
    std::string stop()
    {
        ended_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        return bytes_;
    }

private:
    void read_all()
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        bool writer_seen = false;
        while (std::chrono::steady_clock::now() < give_up) {
            pollfd p = {fd_, POLLIN, 0};
            poll(&p, 1, 50);
            char block[65536];
            const ssize_t n = read(fd_, block, sizeof block);
            if (n > 0) {
                bytes_.append(block, static_cast<size_t>(n));
                writer_seen = true;
                continue;
            }
            // 0: no writer (none yet, or it closed); EAGAIN: a writer, nothing yet.
            if ((n == 0 && writer_seen) || (ended_ && (n == 0 || errno == EAGAIN)))
                return;
            if (n == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    int fd_;
    std::atomic<bool> ended_{false};
    std::string bytes_;
    std::thread thread_;
};

// Whether a run wrote expected (a page of some kilobytes): on a failure,
// the sizes and where they part rather than both texts.
::testing::AssertionResult same_bytes(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, the first difference at byte " << at;
}

// One of the options that write a file at a name the user gives.
struct output_option {
    const char *name;
    bool document;  // keeps a replaced file's permissions, refuses one it may not write
    std::function<std::vector<std::string>(const std::string &scratch, const std::string &place)> args;
    std::function<std::string(const std::string &place, const std::string &reason)> message;
    std::string bytes;  // what it writes, as it writes it to the standard output
};

// What the test sees after a run.
struct seen_run {
    const output_option *option;
    std::string scratch, place;  // the folder, and the name written at
    std::string fifo_bytes;      // what the reader of the row's FIFO read
};

// A row: what stands at the name before, and what a run must leave.
struct place_case {
    const char *what;
    std::function<void(const std::string &scratch, const std::string &place)> make;
    // The run's reason of failure (the system's words); empty: it succeeds.
    std::string document_reason, published_reason;
    std::function<void(const seen_run &)> check;
    std::string fifo;            // a FIFO of the scratch folder to read from during the run
    bool without_override = false;  // as root: without CAP_DAC_OVERRIDE, so that modes bind
    bool to_standard_output = false;  // the bytes come out of the run's standard output
};

const uid_t other_user = 4242;

class OutputFiles : public VlmDumpTest {
protected:
    std::vector<output_option> options;

    void SetUp() override
    {
        VlmDumpTest::SetUp();
        ASSERT_EQ(add({"-metric=m", "-file=src/a.c", "5"}).exit_status, 0);
        ASSERT_EQ(add({"-metric=m", "-file=src/b.c", "-3"}).exit_status, 0);
        const auto standard = [this](const std::vector<std::string> &args) {
            const process_result r = dump(args);
            EXPECT_EQ(r.exit_status, 0) << r.err;
            EXPECT_GT(r.out.size(), 100u);
            return r.out;
        };
        options = {
            {"--html", true,
             [](const std::string &, const std::string &place) {
                 return std::vector<std::string>{"-metric=m", "--html=" + place};
             },
             [](const std::string &place, const std::string &reason) {
                 return store_error("Unable to write the report " + place + ": " + reason);
             },
             standard({"-metric=m", "--html=-"})},
            {"--svg", true,
             [](const std::string &, const std::string &place) {
                 return std::vector<std::string>{"-metric=m", "--svg=" + place};
             },
             [](const std::string &place, const std::string &reason) {
                 return store_error("Unable to write the chart " + place + ": " + reason);
             },
             standard({"-metric=m", "--svg=-"})},
            {"--textfile", false,
             [](const std::string &scratch, const std::string &) {
                 return std::vector<std::string>{"-metric=m", "--latest", "--openmetrics", "--textfile=" + scratch};
             },
             [](const std::string &place, const std::string &reason) {
                 return store_error("Unable to write " + place + ": " + reason +
                                    " (the file there, if any, is left as it was)");
             },
             standard({"-metric=m", "--latest", "--openmetrics"})},
        };
    }

    // Runs every row for every option, each in a fresh scratch folder whose
    // file of --textfile is the name all three options write at.
    void run_table(const std::vector<place_case> &cases)
    {
        for (const place_case &c : cases) {
            for (const output_option &option : options) {
                SCOPED_TRACE(std::string(option.name) + " at " + c.what);
                const std::string scratch = root + "/scratch";
                const std::string place = scratch + "/vlm_m_tester.prom";
                ASSERT_EQ(mkdir(scratch.c_str(), 0755), 0);
                c.make(scratch, place);
                std::unique_ptr<fifo_reader> reader;
                if (!c.fifo.empty()) {
                    reader = std::make_unique<fifo_reader>(scratch + "/" + c.fifo);
                    ASSERT_TRUE(reader->opened());
                }
                const bool without_override = c.without_override && geteuid() == 0;
                const process_result r =
                    run(option.args(scratch, place), VLM_DUMP_PATH, [without_override] {
                        umask(022);
                        // Root without CAP_DAC_OVERRIDE, in the bounding set
                        // that the exec keeps, obeys the modes of files and
                        // folders as another user would.
                        if (without_override && prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0)
                            _exit(77);
                    });
                seen_run seen = {&option, scratch, place, reader ? reader->stop() : std::string()};
                if (r.exit_status == 77 && without_override) {
                    ADD_FAILURE() << "CAP_DAC_OVERRIDE could not be dropped from the bounding set";
                } else {
                    const std::string &reason = option.document ? c.document_reason : c.published_reason;
                    EXPECT_EQ(r.exit_status, reason.empty() ? 0 : 1);
                    EXPECT_TRUE(same_bytes(r.out, c.to_standard_output ? option.bytes : std::string()));
                    EXPECT_EQ(r.err, reason.empty() ? std::string() : option.message(place, reason));
                    c.check(seen);
                    // No temporary (".NAME.PID.N.tmp") is left behind.
                    for (const std::string &name : directory_entries(scratch))
                        EXPECT_NE(name[0], '.') << name;
                }
                chmod(scratch.c_str(), 0755);
                remove_tree(scratch);
                ASSERT_FALSE(file_exists(scratch));
            }
        }
    }
};

void make_file(const std::string &path, const std::string &bytes, mode_t mode)
{
    write_file_bytes(path, bytes);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void make_link(const std::string &target, const std::string &path)
{
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
}

void make_node(const std::string &path, mode_t type, unsigned major_number, unsigned minor_number)
{
    ASSERT_EQ(mknod(path.c_str(), type | 0644, makedev(major_number, minor_number)), 0) << path;
}

// The permissions of a file the run made or replaced: a document keeps
// those of the file it replaces (kept), a published text is 0644 less the
// run's umask (022); owner and group are the run's (root in these tests)
// unless said.
std::string expected_mode(const seen_run &s, const std::string &kept)
{
    return s.option->document ? kept : "0644 " + std::to_string(geteuid()) + ":" + std::to_string(getegid());
}

std::string own_mode(const std::string &permissions)
{
    return permissions + " " + std::to_string(geteuid()) + ":" + std::to_string(getegid());
}

// Rows that any user can run.
TEST_F(OutputFiles, WhatStandsAtTheNameDecidesHowItIsWritten)
{
    const std::vector<place_case> cases = {
        {"nothing: a new file",
         [](const std::string &, const std::string &) {},
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "file");
             EXPECT_TRUE(same_bytes(read_file_bytes(s.place), s.option->bytes));
             EXPECT_EQ(mode_and_owner(s.place), own_mode("0644"));
         },
         "",
         false},
        {"a regular file of mode 0600 with a second hard link: replaced whole, the other link keeps the old bytes",
         [](const std::string &scratch, const std::string &place) {
             make_file(place, "old\n", 0600);
             ASSERT_EQ(link(place.c_str(), (scratch + "/other").c_str()), 0);
         },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "file");
             EXPECT_TRUE(same_bytes(read_file_bytes(s.place), s.option->bytes));
             EXPECT_EQ(mode_and_owner(s.place), expected_mode(s, own_mode("0600")));
             EXPECT_EQ(read_file_bytes(s.scratch + "/other"), "old\n");
         },
         "",
         false},
        {"a FIFO with a reader: written through, still a FIFO",
         [](const std::string &, const std::string &place) { ASSERT_EQ(mkfifo(place.c_str(), 0644), 0); },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "fifo");
             EXPECT_TRUE(same_bytes(s.fifo_bytes, s.option->bytes));
             EXPECT_EQ(directory_entries(s.scratch), std::set<std::string>{"vlm_m_tester.prom"});
         },
         "vlm_m_tester.prom",
         false},
        {"a link to a link to a regular file of mode 0600: the file replaced, both links kept",
         [](const std::string &scratch, const std::string &place) {
             ASSERT_EQ(mkdir((scratch + "/sub").c_str(), 0755), 0);
             make_file(scratch + "/sub/target", "old\n", 0600);
             make_link(scratch + "/sub/target", scratch + "/hop");  // absolute
             make_link("hop", place);                                // relative
         },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "link -> hop");
             EXPECT_EQ(what_stands(s.scratch + "/hop"), "link -> " + s.scratch + "/sub/target");
             EXPECT_EQ(what_stands(s.scratch + "/sub/target"), "file");
             EXPECT_TRUE(same_bytes(read_file_bytes(s.scratch + "/sub/target"), s.option->bytes));
             EXPECT_EQ(mode_and_owner(s.scratch + "/sub/target"), expected_mode(s, own_mode("0600")));
             EXPECT_EQ(directory_entries(s.scratch + "/sub"), std::set<std::string>{"target"});
         },
         "",
         false},
        {"a dangling link: its target created, the link kept",
         [](const std::string &scratch, const std::string &place) {
             ASSERT_EQ(mkdir((scratch + "/sub").c_str(), 0755), 0);
             make_link("sub/made", place);
         },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "link -> sub/made");
             EXPECT_EQ(what_stands(s.scratch + "/sub/made"), "file");
             EXPECT_TRUE(same_bytes(read_file_bytes(s.scratch + "/sub/made"), s.option->bytes));
             EXPECT_EQ(mode_and_owner(s.scratch + "/sub/made"), own_mode("0644"));
         },
         "",
         false},
        {"a link to a FIFO with a reader: written through, both kept",
         [](const std::string &scratch, const std::string &place) {
             ASSERT_EQ(mkfifo((scratch + "/pipe").c_str(), 0644), 0);
             make_link("pipe", place);
         },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "link -> pipe");
             EXPECT_EQ(what_stands(s.scratch + "/pipe"), "fifo");
             EXPECT_TRUE(same_bytes(s.fifo_bytes, s.option->bytes));
         },
         "pipe",
         false},
        {"a link to the run's standard output, /proc/self/fd/1 (a pipe): written through, the link kept",
         [](const std::string &, const std::string &place) { make_link("/proc/self/fd/1", place); },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "link -> /proc/self/fd/1");
             EXPECT_EQ(directory_entries(s.scratch), std::set<std::string>{"vlm_m_tester.prom"});
         },
         "",
         false,
         true},
        {"a directory: refused, left as it was",
         [](const std::string &, const std::string &place) {
             ASSERT_EQ(mkdir(place.c_str(), 0755), 0);
             write_file_bytes(place + "/kept", "kept\n");
         },
         "Is a directory",
         "Is a directory",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "dir");
             EXPECT_EQ(directory_entries(s.place), std::set<std::string>{"kept"});
             EXPECT_EQ(read_file_bytes(s.place + "/kept"), "kept\n");
         },
         "",
         false},
        {"a link to a directory: refused, the link kept",
         [](const std::string &scratch, const std::string &place) {
             ASSERT_EQ(mkdir((scratch + "/sub").c_str(), 0755), 0);
             make_link("sub", place);
         },
         "Is a directory",
         "Is a directory",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "link -> sub");
             EXPECT_EQ(directory_entries(s.scratch + "/sub"), std::set<std::string>());
         },
         "",
         false},
        {"a loop of links: refused, the links kept",
         [](const std::string &scratch, const std::string &place) {
             make_link("loop", place);
             make_link("vlm_m_tester.prom", scratch + "/loop");
         },
         "Too many levels of symbolic links",
         "Too many levels of symbolic links",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "link -> loop");
             EXPECT_EQ(what_stands(s.scratch + "/loop"), "link -> vlm_m_tester.prom");
         },
         "",
         false},
        {"a regular file in a read-only folder: refused, left as it was",
         [](const std::string &scratch, const std::string &place) {
             make_file(place, "old\n", 0644);
             ASSERT_EQ(chmod(scratch.c_str(), 0555), 0);
         },
         "Permission denied",
         "Permission denied",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "file");
             EXPECT_EQ(read_file_bytes(s.place), "old\n");
             EXPECT_EQ(directory_entries(s.scratch), std::set<std::string>{"vlm_m_tester.prom"});
         },
         "",
         true},
        {"a regular file the run may not write (0444): a document refused, a published text replaced",
         [](const std::string &, const std::string &place) { make_file(place, "old\n", 0444); },
         "Permission denied",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "file");
             if (s.option->document) {
                 EXPECT_EQ(read_file_bytes(s.place), "old\n");
                 EXPECT_EQ(mode_and_owner(s.place), own_mode("0444"));
             } else {
                 EXPECT_TRUE(same_bytes(read_file_bytes(s.place), s.option->bytes));
                 EXPECT_EQ(mode_and_owner(s.place), own_mode("0644"));
             }
         },
         "",
         true},
    };
    run_table(cases);
}

// Devices made with mknod in the scratch folder (root, with CAP_MKNOD).
TEST_F(OutputFiles, CharacterDevicesStayDevicesAndBlockDevicesAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mknod needs root";
    const std::string probe = root + "/probe";
    if (mknod(probe.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod is not permitted here: " << strerror(errno);
    ASSERT_EQ(unlink(probe.c_str()), 0);
    const std::vector<place_case> cases = {
        {"a character device (1,3, as /dev/null): written through, still that device",
         [](const std::string &, const std::string &place) { make_node(place, S_IFCHR, 1, 3); },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "chr 1,3");
             EXPECT_EQ(directory_entries(s.scratch), std::set<std::string>{"vlm_m_tester.prom"});
         },
         "",
         false},
        {"a character device (1,7, as /dev/full): the failure said, still that device",
         [](const std::string &, const std::string &place) { make_node(place, S_IFCHR, 1, 7); },
         "No space left on device",
         "No space left on device",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "chr 1,7");
             EXPECT_EQ(directory_entries(s.scratch), std::set<std::string>{"vlm_m_tester.prom"});
         },
         "",
         false},
        {"a link to a character device: written through, both kept",
         [](const std::string &scratch, const std::string &place) {
             make_node(scratch + "/null", S_IFCHR, 1, 3);
             make_link("null", place);
         },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "link -> null");
             EXPECT_EQ(what_stands(s.scratch + "/null"), "chr 1,3");
         },
         "",
         false},
        {"a block device: refused without being opened",
         [](const std::string &, const std::string &place) { make_node(place, S_IFBLK, 0, 0); },
         "a block device or a socket, which vlm_dump does not write",
         "a block device or a socket, which vlm_dump does not write",
         [](const seen_run &s) { EXPECT_EQ(what_stands(s.place), "blk 0,0"); },
         "",
         false},
    };
    run_table(cases);
}

// Files and links of another user (root).
TEST_F(OutputFiles, OtherUsersFilesKeepTheirOwnerAndTheirLinksInAStickyFolderAreNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another user need root";
    const std::vector<place_case> cases = {
        {"another user's file of mode 0640: a document keeps its owner, group and mode",
         [](const std::string &, const std::string &place) {
             make_file(place, "old\n", 0640);
             ASSERT_EQ(chown(place.c_str(), other_user, other_user), 0);
         },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_TRUE(same_bytes(read_file_bytes(s.place), s.option->bytes));
             EXPECT_EQ(mode_and_owner(s.place), expected_mode(s, "0640 4242:4242"));
         },
         "",
         false},
        {"another user's link in a sticky folder that others may write: not followed",
         [](const std::string &scratch, const std::string &place) {
             make_file(scratch + "/target", "old\n", 0644);
             make_link("target", place);
             ASSERT_EQ(lchown(place.c_str(), other_user, other_user), 0);
             ASSERT_EQ(chmod(scratch.c_str(), 01777), 0);
         },
         "Permission denied",
         "Permission denied",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "link -> target");
             EXPECT_EQ(read_file_bytes(s.scratch + "/target"), "old\n");
             EXPECT_EQ(directory_entries(s.scratch), (std::set<std::string>{"target", "vlm_m_tester.prom"}));
         },
         "",
         false},
        {"the folder owner's link in a sticky folder that others may write: followed",
         [](const std::string &scratch, const std::string &place) {
             make_file(scratch + "/target", "old\n", 0644);
             make_link("target", place);
             ASSERT_EQ(lchown(place.c_str(), other_user, other_user), 0);
             ASSERT_EQ(chown(scratch.c_str(), other_user, other_user), 0);
             ASSERT_EQ(chmod(scratch.c_str(), 01777), 0);
         },
         "",
         "",
         [](const seen_run &s) {
             EXPECT_EQ(what_stands(s.place), "link -> target");
             EXPECT_TRUE(same_bytes(read_file_bytes(s.scratch + "/target"), s.option->bytes));
         },
         "",
         false},
    };
    run_table(cases);
}

}  // namespace

// A write that fails at any step (injected into the faulty vlm_dump, on the
// temporary beside the name) leaves the file there as it was, with its
// mode, and no temporary, and says which file and why, for each option.
TEST_F(OutputFiles, AFailedWriteLeavesTheFileAsItWasAndNoTemporary)
{
    struct failure_case {
        const char *what;
        std::string fault;   // VLM_FAULT
        std::string reason;  // the system's words
    };
    const std::vector<failure_case> cases = {
        {"the temporary cannot be created", "open@/.vlm_m_tester.prom.:1:EACCES", "Permission denied"},
        {"the disk is full", "fwrite@/.vlm_m_tester.prom.:1:ENOSPC", "No space left on device"},
        {"a short write", "fwrite@/.vlm_m_tester.prom.:1:short=100", "No space left on device"},
        {"the flush fails", "fflush@/.vlm_m_tester.prom.:1:EIO", "Input/output error"},
        {"the close fails", "fclose@/.vlm_m_tester.prom.:1:EIO", "Input/output error"},
        {"the rename fails", "rename@/.vlm_m_tester.prom.:1:EIO", "Input/output error"},
    };
    const std::string scratch = root + "/scratch";
    const std::string place = scratch + "/vlm_m_tester.prom";
    ASSERT_EQ(mkdir(scratch.c_str(), 0755), 0);
    for (const failure_case &c : cases) {
        for (const output_option &option : options) {
            SCOPED_TRACE(std::string(option.name) + ": " + c.what);
            make_file(place, "old\n", 0640);
            const std::string log = root + "/faults";
            std::remove(log.c_str());
            env["VLM_FAULT"] = c.fault;
            env["VLM_FAULT_LOG"] = log;
            const process_result r = run(option.args(scratch, place), VLM_DUMP_FAULTY_PATH);
            env.erase("VLM_FAULT");
            env.erase("VLM_FAULT_LOG");
            EXPECT_NE(read_file_bytes(log), "");  // the fault was met
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, option.message(place, c.reason));
            EXPECT_EQ(read_file_bytes(place), "old\n");
            EXPECT_EQ(mode_and_owner(place), own_mode("0640"));
            EXPECT_EQ(directory_entries(scratch), std::set<std::string>{"vlm_m_tester.prom"});
        }
    }
}

// The HTML report draws its charts into memory and writes no file but its
// own: with no folder for temporaries (TMPDIR naming a regular file, where
// nothing can be made, as root or not; a TMPDIR that names nothing Qt
// replaces by /tmp), the page is written all the same, byte for byte the
// page of a run with one, its charts inline; and the folder of the report
// holds the report alone afterwards.
TEST_F(OutputFiles, TheReportEmbedsItsChartsWithoutATemporaryFile)
{
    const process_result usual = dump({"-metric=m", "--html=-"});
    ASSERT_EQ(usual.exit_status, 0) << usual.err;
    const std::string scratch = root + "/report folder";
    ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    const std::string not_a_folder = root + "/a file";
    write_file_bytes(not_a_folder, "");
    env["TMPDIR"] = not_a_folder;
    const process_result without = dump({"-metric=m", "--html=-"});
    EXPECT_EQ(without.exit_status, 0);
    EXPECT_EQ(without.err, "");
    EXPECT_EQ(without.out, usual.out);
    const std::string report = scratch + "/r.html";
    const process_result written = dump({"-metric=m", "--html=" + report});
    EXPECT_EQ(written.exit_status, 0);
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(read_file_bytes(report), usual.out);
    EXPECT_EQ(directory_entries(scratch), (std::set<std::string>{"r.html"}));
    // The chart is in the page, from its root element to its end, and only
    // once per chart.
    size_t charts = 0;
    for (size_t at = usual.out.find("<div class=\"chart\"><svg xmlns="); at != std::string::npos;
         at = usual.out.find("<div class=\"chart\"><svg xmlns=", at + 1)) {
        ++charts;
        EXPECT_NE(usual.out.find("</svg>\n</div>\n", at), std::string::npos);
    }
    EXPECT_GE(charts, 1u);
    EXPECT_EQ(usual.out.find("<?xml"), std::string::npos);
}
