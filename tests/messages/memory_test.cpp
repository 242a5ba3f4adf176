// Memory services: zero-filled blocks, resizing, the out-of-memory paths
// (injected with a size no allocator can satisfy) and the text conversions.
#include "common/messages/memory.h"
#include "tests/support/process.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Exercises the allocation services and the text conversions. Zero-fill is checked right after a
// freed, filled block of the same size, so a block that reused old memory without clearing it
// would fail. The out-of-memory paths are forced with half the address space, and run in child
// processes because they end with status 7 unless a handler returns during a resize.
const size_t impossible_size = SIZE_MAX / 2;
const std::string no_memory_line = "Kestal <unnamed binary> - FATAL ERROR: No memory left\n";

bool all_zero(const void *block, size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Leaves a dirty block of size bytes behind in the allocator, so that the
// next allocation of that size is likely to reuse it.
void dirty_the_heap(size_t size)
{
    // malloc rather than mem_alloc, so the block is not cleared before it is freed.
    void *dirty = malloc(size);
    memset(dirty, 0xAB, size);
    free(dirty);
}

TEST(MemoryTest, AllocZeroFillsBlocksOfEverySize)
{
    for (size_t size : {size_t(1), size_t(24), size_t(1000), size_t(1) << 20}) {
        SCOPED_TRACE(size);
        dirty_the_heap(size);
        void *block = mem_alloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(all_zero(block, size));
        mem_free(block);
    }
}

TEST(MemoryTest, AllocOfZeroBytesGivesABlockOfItsOwn)
{
    // Each zero-size request must still return its own non-null pointer that mem_free accepts.
    void *first = mem_alloc(0);
    void *second = mem_alloc(0);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(first, second);
    mem_free(first);
    mem_free(second);
}

TEST(MemoryTest, ReallocResizesKeepingTheContents)
{
    dirty_the_heap(64);
    // A null block makes mem_realloc act as an allocation, which must also be zero-filled.
    auto *block = static_cast<unsigned char *>(mem_realloc(nullptr, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(all_zero(block, 64));

    for (int i = 0; i < 64; ++i)
        block[i] = static_cast<unsigned char>(i + 1);
    // Growing to 100000 bytes; the first 64 values must follow wherever the block ends up.
    block = static_cast<unsigned char *>(mem_realloc(block, 100000));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], i + 1);

    block = static_cast<unsigned char *>(mem_realloc(block, 10));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(block[i], i + 1);

    // Resizing to zero still yields a non-null block to free, and mem_free(nullptr) must do
    // nothing.
    block = static_cast<unsigned char *>(mem_realloc(block, 0));
    EXPECT_NE(block, nullptr);
    mem_free(block);
    mem_free(nullptr);
}

void returning_handler()
{
    // Writes to standard error so its line precedes the fatal message in the compared bytes.
    fputs("handler called\n", stderr);
}

TEST(MemoryTest, ExhaustedMemoryCallsTheHandlerOrEndsWithStatus7)
{
    struct oom_case {
        const char *name;
        std::function<void()> call;
        std::string written;
        int status;
        std::string out;
    };
    const std::vector<oom_case> cases = {
        {"alloc without handler", [] { mem_alloc(impossible_size); }, no_memory_line, 7, ""},
        // The handler returns: one more try, then the fatal message.
        {"alloc with a handler that returns",
         [] {
             mem_set_handler(returning_handler);
             mem_alloc(impossible_size);
         },
         "handler called\n" + no_memory_line, 7, ""},
        {"alloc after the handler was removed",
         [] {
             mem_set_handler(returning_handler);
             // Setting a null handler removes the earlier one, so no handler line appears.
             mem_set_handler(nullptr);
             mem_alloc(impossible_size);
         },
         no_memory_line, 7, ""},
        {"realloc without handler",
         [] {
             void *block = mem_alloc(16);
             mem_realloc(block, impossible_size);
         },
         no_memory_line, 7, ""},
        // The handler returns: null, and the block is still the caller's.
        {"realloc with a handler that returns",
         [] {
             mem_set_handler(returning_handler);
             auto *block = static_cast<char *>(mem_alloc(16));
             strcpy(block, "kept");
             void *resized = mem_realloc(block, impossible_size);
             printf("%s %s", resized == nullptr ? "null" : "block", block);
             mem_free(block);
         },
         "handler called\n", 0, "null kept"},
    };
    for (const oom_case &c : cases) {
        SCOPED_TRACE(c.name);
        const process_result r = run_in_child([&] {
            keep_sanitizer_reports_off_stderr();
            c.call();
        });
        // Standard output also carries the sanitizer's notes, if any.
        EXPECT_EQ(r.err, c.written) << "standard output: " << r.out;
        EXPECT_EQ(r.exit_status, c.status) << "standard output: " << r.out;
        // Compares only the tail of standard output, since sanitizer notes may come first; an
        // empty expectation always matches.
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.out.size())), c.out);
    }
}

TEST(MemoryTest, TextConversionsGiveFreshNulTerminatedCopies)
{
    struct conversion_case {
        const char *input;
        std::string expected;  // the system's local 8-bit encoding is UTF-8
    } cases[] = {
        {"", ""},
        {nullptr, ""},
        {"plain ascii %s", "plain ascii %s"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    };
    for (const conversion_case &c : cases) {
        SCOPED_TRACE(c.input != nullptr ? c.input : "(null)");
        // Both directions are plain copies under a UTF-8 locale, so one expectation serves each.
        for (char *(*convert)(const char *) : {text_utf8_to_local, text_local_to_utf8}) {
            // A null input gives an empty string, not null.
            char *copy = convert(c.input);
            ASSERT_NE(copy, nullptr);
            // A fresh pointer each time, owned by the caller and released with mem_free.
            EXPECT_NE(copy, c.input);
            EXPECT_EQ(std::string(copy), c.expected);
            mem_free(copy);
        }
    }
}

}  // namespace
