// The cursor of --ship as bytes: its fields read back as written, its
// fixed offsets, and every change of its bytes found; its file replaced
// whole whatever stands at its name, with no temporary left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "dump/ship/ship_cursor.h"
#include "tests/support/process.h"

namespace {

dump_ship_cursor sample()
{
    dump_ship_cursor c;
    c.engine = 1;
    c.device = 0x0102030405060708ull;
    c.inode = 0x1112131415161718ull;
    c.first_digest = 0xa1a2a3a4a5a6a7a8ull;
    c.position = 4800;
    c.pending = 6400;
    c.last_second = -5;
    c.flags = 0;
    c.url = "http://127.0.0.1:8086/write?db=t&precision=ms";
    return c;
}

TEST(ShipCursor, FieldsReadBackAtTheirOffsetsInLittleEndian)
{
    const dump_ship_cursor c = sample();
    const std::string bytes = dump_encode_cursor(c);
    ASSERT_EQ(bytes.size(), DUMP_CURSOR_HEADER_SIZE + c.url.size() + 8);
    EXPECT_EQ(bytes.substr(0, 8), std::string("VLMSHIP\n"));
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(bytes.substr(12, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(bytes.substr(16, 8), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    EXPECT_EQ(bytes.substr(40, 8), std::string("\xc0\x12\0\0\0\0\0\0", 8));  // 4800
    EXPECT_EQ(bytes.substr(56, 8), std::string("\xfb\xff\xff\xff\xff\xff\xff\xff", 8));  // -5
    EXPECT_EQ(bytes.substr(68, 4), std::string(1, static_cast<char>(c.url.size())) + std::string(3, '\0'));
    EXPECT_EQ(bytes.substr(72, c.url.size()), c.url);

    dump_ship_cursor back;
    ASSERT_TRUE(dump_decode_cursor(bytes, &back));
    EXPECT_EQ(back.engine, c.engine);
    EXPECT_EQ(back.device, c.device);
    EXPECT_EQ(back.inode, c.inode);
    EXPECT_EQ(back.first_digest, c.first_digest);
    EXPECT_EQ(back.position, c.position);
    EXPECT_EQ(back.pending, c.pending);
    EXPECT_EQ(back.last_second, c.last_second);
    EXPECT_EQ(back.flags, c.flags);
    EXPECT_EQ(back.url, c.url);
}

TEST(ShipCursor, EveryChangedByteAndEveryLengthButItsOwnIsRefused)
{
    const std::string bytes = dump_encode_cursor(sample());
    dump_ship_cursor back;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (const unsigned char flip : {0x01, 0x80}) {
            std::string changed = bytes;
            changed[i] = static_cast<char>(changed[i] ^ flip);
            EXPECT_FALSE(dump_decode_cursor(changed, &back)) << "byte " << i;
        }
    }
    for (size_t length = 0; length < bytes.size() + 3; ++length) {
        if (length == bytes.size())
            continue;
        std::string cut = bytes.substr(0, length);
        cut.resize(length, '\0');
        EXPECT_FALSE(dump_decode_cursor(cut, &back)) << "length " << length;
    }
    // A pending mark before the position is no cursor of ours either.
    dump_ship_cursor wrong = sample();
    wrong.pending = wrong.position - 1;
    EXPECT_FALSE(dump_decode_cursor(dump_encode_cursor(wrong), &back));
}

TEST(ShipCursor, WrittenWholeOverTheOldOneAndReadFromItsFile)
{
    const std::string dir = make_temp_dir("vlm cursor-");
    const std::string name = dir + "/s.cursor";
    dump_ship_cursor back;
    EXPECT_EQ(dump_read_cursor(name, &back), DUMP_CURSOR_MISSING);
    dump_ship_cursor c = sample();
    ASSERT_EQ(dump_write_cursor(name, c), 0);
    c.position = c.pending = 9600;
    ASSERT_EQ(dump_write_cursor(name, c), 0);
    ASSERT_EQ(dump_read_cursor(name, &back), DUMP_CURSOR_READ);
    EXPECT_EQ(back.position, 9600u);
    EXPECT_EQ(read_file_bytes(name), dump_encode_cursor(c));
    struct stat status;
    EXPECT_NE(stat((name + ".tmp").c_str(), &status), 0);  // renamed, not left beside
    write_file_bytes(name, read_file_bytes(name) + "x");
    EXPECT_EQ(dump_read_cursor(name, &back), DUMP_CURSOR_DAMAGED);
    // A directory that cannot take the file: 1, the old file as it was.
    EXPECT_EQ(dump_write_cursor(dir + "/missing/s.cursor", c), 1);
    remove_tree(dir);
}

// What stands at the cursor's name is replaced, never followed or written
// through: a link (its target left as it was), a FIFO (no reader waited
// for: the write runs in a child that an alarm ends if it blocks), a
// leftover file of another mode. Nothing but the cursor is left in the
// directory, and a new cursor gets 0666 less the umask.
TEST(ShipCursor, WhatStandsAtTheNameIsReplacedNotFollowed)
{
    const std::string dir = make_temp_dir("vlm cursor-");
    const std::string name = dir + "/s.cursor", target = dir + "/target";
    const dump_ship_cursor c = sample();
    write_file_bytes(target, "not a cursor");
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    ASSERT_EQ(dump_write_cursor(name, c), 0);
    struct stat st;
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file_bytes(name), dump_encode_cursor(c));
    EXPECT_EQ(read_file_bytes(target), "not a cursor");
    const mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    ASSERT_EQ(remove(name.c_str()), 0);
    ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(120);
        _exit(dump_write_cursor(name, c) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the write blocked on the FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file_bytes(name), dump_encode_cursor(c));
    EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"s.cursor", "target"}));
    remove_tree(dir);
}

// A name the cursor cannot replace (a directory there): 1 with errno set,
// what stood there left as it was, and no temporary left beside it.
TEST(ShipCursor, AFailedWriteLeavesNoTemporary)
{
    const std::string dir = make_temp_dir("vlm cursor-");
    const std::string name = dir + "/s.cursor";
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
    write_file_bytes(name + "/inside", "kept");
    errno = 0;
    EXPECT_EQ(dump_write_cursor(name, sample()), 1);
    EXPECT_NE(errno, 0);
    EXPECT_EQ(read_file_bytes(name + "/inside"), "kept");
    EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"s.cursor"}));
    remove_tree(dir);
}

}  // namespace
