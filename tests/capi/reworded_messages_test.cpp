// The C interface's statuses do not depend on the words of the store's
// messages. This program links the C library's code and the store from the
// static library with vlm_report_message wrapped (-Wl,--wrap, see
// CMakeLists.txt): every message the store reports reaches the printer with
// its source text, and the source text of each text marker, reworded. Each
// status path of the interface must still give its status, and the text the
// call keeps must show the rewording, so that the test knows the messages
// went through the wrapper.
#include "velmora/velmora.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <string>

#include "report/message_text.h"
#include "tests/support/lock_records.h"

// The real vlm_report_message (vlm_report_message(const vlm_message &) in
// its mangled name) and the wrapper the linker puts in its place.
extern "C" void __real__Z18vlm_report_messageRK11vlm_message(const vlm_message &message);

namespace {

const char reworded_mark[] = "Reworded in this test: ";

// The reworded texts, kept for the program's life: a message holds pointers.
std::deque<std::string> reworded_texts;

const char *reworded(const char *source)
{
    if (source == nullptr)
        return nullptr;
    reworded_texts.push_back(std::string(reworded_mark) + source);
    return reworded_texts.back().c_str();
}

}  // namespace

// vlm_report_message as every caller in the static library reaches it.
extern "C" void __wrap__Z18vlm_report_messageRK11vlm_message(const vlm_message &message)
{
    vlm_message changed = message;
    changed.text.source = reworded(message.text.source);
    for (int i = 0; i < changed.arg_count; ++i)
        if (changed.args[i].kind == VLM_ARG_TEXT)
            changed.args[i].text.source = reworded(changed.args[i].text.source);
    __real__Z18vlm_report_messageRK11vlm_message(changed);
}

namespace {

int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

// A fresh root in a 0700 folder whose name holds a space, and
// OBRAN_VLM_ROOT unset for the test's duration.
class RewordedMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/velmora reworded XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        top_ = name;
        root_ = top_ + "/root";
        ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
        const char *root = getenv("OBRAN_VLM_ROOT");
        had_root_ = root != nullptr;
        if (had_root_)
            saved_root_ = root;
        unsetenv("OBRAN_VLM_ROOT");
    }
    void TearDown() override
    {
        if (had_root_)
            setenv("OBRAN_VLM_ROOT", saved_root_.c_str(), 1);
        nftw(top_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string file(const std::string &name) const { return root_ + "/" + name; }

    std::string top_;
    std::string root_;
    bool had_root_ = false;
    std::string saved_root_;
};

int32_t add(const char *root, const char *metric, int32_t wait_ms = 0)
{
    const int32_t value = 7;
    return velmora_add(root, metric, "tester", "a.c", 10, 1, &value, wait_ms);
}

int32_t open_and_close(const char *root, const char *metric)
{
    velmora_reader *reader = nullptr;
    const int32_t status = velmora_open(root, metric, "tester", 1, &reader);
    velmora_close(reader);
    return status;
}

int visit_none(void *, const char *, const char *, int32_t)
{
    return 0;
}

TEST_F(RewordedMessages, EveryStatusPathKeepsItsStatus)
{
    const std::string missing = top_ + "/no such root";
    const char *root = root_.c_str();
    // Stores set up for the cases below.
    ASSERT_EQ(mkfifo(file("piped.tester.1.vlm").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(file("pipedindex.tester.1.idx").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(file("folder.tester.1.vlm").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(file("folderindex.tester.1.idx").c_str(), 0700), 0);
    const std::string plain = top_ + "/a plain file";
    std::ofstream(plain) << "not a directory\n";
    const std::string lock = file("busy.tester.1.lck");
    std::ofstream(lock, std::ios::binary) << lock_record(static_cast<uint32_t>(getpid()), this_host(),
                                                         this_boot_id(), time(nullptr));
    const int held = open(lock.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    struct status_case {
        const char *what;
        std::function<int32_t()> call;
        int32_t status;
        bool store_speaks;  // whether the failure is told by a message of the store's
    };
    uint64_t faults = 0;
    const status_case cases[] = {
        {"add, no root set", [] { return add(nullptr, "m"); }, VELMORA_E_NO_ROOT, true},
        {"add, root missing", [&] { return add(missing.c_str(), "m"); }, VELMORA_E_NO_ROOT, true},
        {"open, root missing", [&] { return open_and_close(missing.c_str(), "m"); }, VELMORA_E_NO_ROOT, true},
        {"list, root missing", [&] { return velmora_list(missing.c_str(), visit_none, nullptr); },
         VELMORA_E_NO_ROOT, true},
        {"check, root missing", [&] { return velmora_check(missing.c_str(), "m", "tester", 1, &faults); },
         VELMORA_E_NO_ROOT, true},
        {"open, store absent", [&] { return open_and_close(root, "absent"); }, VELMORA_E_NOT_FOUND, true},
        {"check, store absent", [&] { return velmora_check(root, "absent", "tester", 1, &faults); },
         VELMORA_E_NOT_FOUND, true},
        {"add, database a FIFO", [&] { return add(root, "piped"); }, VELMORA_E_NOT_REGULAR, true},
        {"add, index a FIFO", [&] { return add(root, "pipedindex"); }, VELMORA_E_NOT_REGULAR, true},
        {"add, database a folder", [&] { return add(root, "folder"); }, VELMORA_E_NOT_REGULAR, true},
        {"add, index a folder", [&] { return add(root, "folderindex"); }, VELMORA_E_NOT_REGULAR, true},
        {"open, database a FIFO", [&] { return open_and_close(root, "piped"); }, VELMORA_E_NOT_REGULAR, true},
        {"add, lock held", [&] { return add(root, "busy", 100); }, VELMORA_E_BUSY, true},
        {"open, database a folder", [&] { return open_and_close(root, "folder"); }, VELMORA_E_STORE, true},
        {"add, root a plain file", [&] { return add(plain.c_str(), "m"); }, VELMORA_E_STORE, true},
        {"add, stored", [&] { return add(root, "fine"); }, VELMORA_OK, false},
        {"open, stored", [&] { return open_and_close(root, "fine"); }, VELMORA_OK, false},
    };
    for (const status_case &c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.what << ": " << velmora_error_text();
        const std::string text = velmora_error_text();
        if (c.store_speaks)
            EXPECT_NE(text.find(reworded_mark), std::string::npos) << c.what << ": " << text;
        else
            EXPECT_EQ(text, "") << c.what;
    }
    close(held);
}

}  // namespace
