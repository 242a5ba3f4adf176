// The walk over an index file's entries: every whole entry once, in file
// order with its position, a partial entry at the end left out, the walk
// stopped by its visitor, the descriptor's position left alone, and a read
// failure told; the walk of an index named by its path, telling a failed
// open from a failed read.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "store/coding.h"
#include "store/index_entries.h"
#include "store/store_format.h"
#include "tests/support/process.h"

namespace {

class IndexEntries : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = make_temp_dir("vlm index entries "); }
    void TearDown() override { remove_tree(dir); }

    // An index of count entries (key i * 7 + 1, offset i * 24) and tail
    // bytes of a partial entry after them; returns it open for reading.
    int index_of(size_t count, size_t tail)
    {
        std::string bytes;
        for (size_t i = 0; i < count; ++i) {
            unsigned char entry[VLM_INDEX_ENTRY_SIZE];
            vlm_put_le32(entry, static_cast<uint32_t>(i * 7 + 1));
            vlm_put_le32(entry + VLM_WORD_SIZE, static_cast<uint32_t>(i * 24));
            bytes.append(reinterpret_cast<const char *>(entry), sizeof entry);
        }
        bytes.append(tail, '\x5a');
        const std::string name = dir + "/m.u.2.idx";
        write_file_bytes(name, bytes);
        const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        return fd;
    }
};

// Sizes around the reader's block, with and without a torn last entry.
TEST_F(IndexEntries, VisitsEveryWholeEntryInOrder)
{
    const size_t per_block = VLM_INDEX_SCAN_BLOCK / VLM_INDEX_ENTRY_SIZE;
    struct size_case {
        size_t count;
        size_t tail;
    };
    const size_case cases[] = {{0, 0}, {0, 5}, {1, 0}, {3, 7}, {per_block - 1, 3}, {per_block, 0},
                               {per_block, 4}, {per_block + 1, 1}, {3 * per_block + 2, 6}};
    for (const size_case &c : cases) {
        const int fd = index_of(c.count, c.tail);
        std::vector<vlm_index_entry> seen;
        EXPECT_EQ(vlm_for_each_index_entry(fd, [&](const vlm_index_entry &e) { seen.push_back(e); }), 0);
        close(fd);
        ASSERT_EQ(seen.size(), c.count) << c.count << " entries, tail " << c.tail;
        for (size_t i = 0; i < seen.size(); ++i) {
            ASSERT_EQ(seen[i].position, i * VLM_INDEX_ENTRY_SIZE) << i;
            ASSERT_EQ(seen[i].key, i * 7 + 1) << i;
            ASSERT_EQ(seen[i].offset, i * 24) << i;
        }
    }
}

TEST_F(IndexEntries, VisitorStopsTheWalkAndThePositionIsLeftAlone)
{
    const int fd = index_of(20000, 0);
    ASSERT_EQ(lseek(fd, 13, SEEK_SET), 13);
    std::vector<uint32_t> keys;
    EXPECT_EQ(vlm_for_each_index_entry(fd,
                                       [&](const vlm_index_entry &e) {
                                           keys.push_back(e.key);
                                           return keys.size() < 9000;
                                       }),
              0);
    EXPECT_EQ(keys.size(), 9000u);
    EXPECT_EQ(keys.front(), 1u);  // from the start, whatever the position
    EXPECT_EQ(keys.back(), 8999u * 7 + 1);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 13);

    // The plain form with its context.
    size_t visits = 0;
    EXPECT_EQ(vlm_for_each_index_entry(
                  fd,
                  [](void *context, const vlm_index_entry &) {
                      return ++*static_cast<size_t *>(context) < 3;
                  },
                  &visits),
              0);
    EXPECT_EQ(visits, 3u);
    close(fd);
}

TEST_F(IndexEntries, ReadFailureIsToldWithErrno)
{
    const int directory_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory_fd, 0);
    size_t visits = 0;
    errno = 0;
    EXPECT_EQ(vlm_for_each_index_entry(directory_fd, [&](const vlm_index_entry &) { ++visits; }), 1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(visits, 0u);
    close(directory_fd);

    errno = 0;
    EXPECT_EQ(vlm_for_each_index_entry(-1, [&](const vlm_index_entry &) { ++visits; }), 1);
    EXPECT_EQ(errno, EBADF);
}

// An index named by its path: walked like an open one; an open that fails
// (missing, a link refused with O_NOFOLLOW, a directory) is told apart.
TEST_F(IndexEntries, NamedIndexIsOpenedWalkedAndItsOpenFailureTold)
{
    close(index_of(3, 5));
    const std::string name = dir + "/m.u.2.idx", link = dir + "/link.idx";
    ASSERT_EQ(symlink(name.c_str(), link.c_str()), 0);

    struct open_case {
        std::string path;
        int flags;
        int status;
        bool opened;
        int error_number;  // after a failure
        size_t visits;
    };
    const open_case cases[] = {
        {name, 0, 0, true, 0, 3},
        {name, O_NOFOLLOW, 0, true, 0, 3},
        {link, 0, 0, true, 0, 3},
        {link, O_NOFOLLOW, 1, false, ELOOP, 0},
        {dir + "/missing.idx", 0, 1, false, ENOENT, 0},
        {dir, 0, 1, false, EISDIR, 0},
    };
    for (const open_case &c : cases) {
        std::vector<vlm_index_entry> seen;
        bool opened = !c.opened;
        errno = 0;
        EXPECT_EQ(vlm_for_each_index_entry_of(c.path.c_str(), c.flags,
                                              [&](const vlm_index_entry &e) { seen.push_back(e); }, &opened),
                  c.status)
            << c.path;
        EXPECT_EQ(opened, c.opened) << c.path;
        if (c.status != 0) {
            EXPECT_EQ(errno, c.error_number) << c.path;
        }
        ASSERT_EQ(seen.size(), c.visits) << c.path;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].key, i * 7 + 1);
            EXPECT_EQ(seen[i].offset, i * 24);
        }
    }

    // A visitor that stops the walk, with no flag asked for.
    size_t visits = 0;
    EXPECT_EQ(vlm_for_each_index_entry_of(name.c_str(), 0, [&](const vlm_index_entry &) { return ++visits < 2; }), 0);
    EXPECT_EQ(visits, 2u);
}

}  // namespace
