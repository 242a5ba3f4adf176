// Running out of memory comes back as VELMORA_E_NO_MEMORY. This program
// links the C library's code and the store from the static library with
// malloc, calloc and realloc wrapped (-Wl,--wrap, see CMakeLists.txt), so
// that the store's own allocations can fail one at a time: each call is run
// again with its first, second, ... allocation failing until it makes no
// more. A failed allocation gives VELMORA_E_NO_MEMORY, or VELMORA_OK where
// the store goes without what it could not allocate (the names of
// velmora_open), and never another status.
#include "velmora/velmora.h"

#include <cerrno>
#include <cstdlib>
#include <ftw.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_calloc(size_t count, size_t size);
extern "C" void *__real_realloc(void *pointer, size_t size);

namespace {

long fail_at = 0;  // the allocation that fails, counted from 1; 0: none
long made = 0;     // the allocations made since the count began

bool fails_now()
{
    if (fail_at == 0)
        return false;
    if (++made != fail_at)
        return false;
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" void *__wrap_malloc(size_t size)
{
    return fails_now() ? nullptr : __real_malloc(size);
}

extern "C" void *__wrap_calloc(size_t count, size_t size)
{
    return fails_now() ? nullptr : __real_calloc(count, size);
}

extern "C" void *__wrap_realloc(void *pointer, size_t size)
{
    return fails_now() ? nullptr : __real_realloc(pointer, size);
}

namespace {

int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

class NoMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/velmora no memory XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        top_ = name;
        root_ = top_ + "/root";
        ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
        // A store of several keys, so that the passes over it allocate.
        for (int i = 0; i < 40; ++i) {
            const int32_t value = i;
            const std::string file = "src/" + std::to_string(i % 13) + ".c";
            ASSERT_EQ(velmora_add(root_.c_str(), "m", "tester", file.c_str(), 100 + i, 1, &value, 0), VELMORA_OK)
                << velmora_error_text();
        }
    }
    void TearDown() override { nftw(top_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

    std::string top_;
    std::string root_;
};

// Runs call with each of its allocations failing in turn; returns how many
// of those runs gave VELMORA_E_NO_MEMORY.
int fail_each_allocation(const char *what, const std::function<int32_t()> &call)
{
    int no_memory = 0;
    for (long k = 1;; ++k) {
        made = 0;
        fail_at = k;
        const int32_t status = call();
        fail_at = 0;
        if (made < k) {
            EXPECT_EQ(status, VELMORA_OK) << what << ": with every allocation made: " << velmora_error_text();
            break;
        }
        EXPECT_TRUE(status == VELMORA_E_NO_MEMORY || status == VELMORA_OK)
            << what << ", allocation " << k << " failing: status " << status << ": " << velmora_error_text();
        if (status == VELMORA_E_NO_MEMORY) {
            ++no_memory;
            EXPECT_NE(std::string(velmora_error_text()), "") << what << ", allocation " << k;
        }
    }
    return no_memory;
}

TEST_F(NoMemory, EveryFailedAllocationOfTheStoreIsNoMemory)
{
    const std::string root = root_;
    const uint32_t key = [] {
        uint32_t k = 0;
        EXPECT_EQ(velmora_file_key("src/3.c", &k), VELMORA_OK);
        return k;
    }();
    velmora_reader *reader = nullptr;
    ASSERT_EQ(velmora_open(root.c_str(), "m", "tester", 1, &reader), VELMORA_OK);
    struct call_case {
        const char *what;
        std::function<int32_t()> call;
    } const cases[] = {
        {"velmora_check",
         [&root] {
             uint64_t faults = 0;
             return velmora_check(root.c_str(), "m", "tester", 1, &faults);
         }},
        {"velmora_latest",
         [reader, key] {
             velmora_record record;
             return velmora_latest(reader, key, &record);
         }},
        {"velmora_open",
         [&root] {
             velmora_reader *reader = nullptr;
             const int32_t status = velmora_open(root.c_str(), "m", "tester", 1, &reader);
             velmora_close(reader);
             return status;
         }},
        {"velmora_add",
         [&root] {
             const int32_t value = 9;
             return velmora_add(root.c_str(), "m", "tester", "src/new.c", 500, 1, &value, 0);
         }},
    };
    for (const call_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(fail_each_allocation(c.what, c.call), 0) << c.what << " never ran out";
    }
    velmora_close(reader);
}

}  // namespace
