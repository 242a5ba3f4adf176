// The store's lock file between processes: a run that finds it waits, goes
// on when it disappears, and gives up on SIGINT without touching the store.
#include <csignal>
#include <map>
#include <sys/stat.h>

#include "tests/app/vlm_add_fixture.h"

namespace {

using Lock = VlmAddTest;

TEST_F(Lock, WaitsForAStaleLockAndGoesOnWhenItIsRemoved)
{
    // The first run creates the store with one 16-byte record, so the waiting run below adds to an
    // existing store.
    ASSERT_EQ(run({"-metric=m", "1"}).err, "");
    const std::string lock = store_file("m", 1, ".lck");
    write_file_bytes(lock, "");

    std::vector<std::string> args = {VLM_ADD_PATH, "-metric=m", "2"};
    child_process child = spawn_process(VLM_ADD_PATH, args, env);
    // The lock is removed only after the child reports it in use, so the removal happens during
    // the wait and the message is sure to appear.
    ASSERT_TRUE(read_stderr_until(child, in_use_message(lock)));
    // Still waiting: nothing stored yet.
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")).size(), 16u);
    ASSERT_EQ(remove(lock.c_str()), 0);

    const process_result r = finish_process(child);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, in_use_message(lock) + store_error("File is now available"));
    EXPECT_EQ(r.out, "");
    const std::string db = read_file_bytes(store_file("m", 1, ".vlm"));
    ASSERT_EQ(db.size(), 32u);
    // Words 4 to 7 make up the second 16-byte record, and its last word is checked.
    EXPECT_EQ(word_at(db, 7), 2);  // key 0 again: its total is its latest value
    EXPECT_FALSE(file_exists(lock));
}

TEST_F(Lock, InterruptEndsTheWaitAsAUserBreak)
{
    ASSERT_EQ(run({"-metric=m", "1"}).err, "");
    const std::string lock = store_file("m", 1, ".lck");
    write_file_bytes(lock, "");
    const std::string idx_before = read_file_bytes(store_file("m", 1, ".idx"));
    const std::string db_before = read_file_bytes(store_file("m", 1, ".vlm"));

    std::vector<std::string> args = {VLM_ADD_PATH, "-metric=m", "2"};
    child_process child = spawn_process(VLM_ADD_PATH, args, env);
    ASSERT_TRUE(read_stderr_until(child, in_use_message(lock)));
    // SIGINT is sent only once the in-use message has been read, so it arrives while the child is
    // waiting.
    ASSERT_EQ(kill(child.pid, SIGINT), 0);

    const process_result r = finish_process(child);
    // A user break still ends with exit status 0; the outcome shows only in the messages.
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, in_use_message(lock) +
                         store_error("User break.\n  File is still in use.\n  Please wait until previous task "
                                     "has finished\n      or remove file: " +
                                     lock));
    // The other holder's lock stays; the store is untouched.
    EXPECT_TRUE(file_exists(lock));
    // Byte-for-byte equality with the copies taken before the run shows that no partial write
    // happened.
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".idx")), idx_before);
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")), db_before);
}

TEST_F(Lock, ConcurrentRunsAllLand)
{
    // Eight runs spread over three files (i % 3) with the values 1 to 8, all competing for one
    // store.
    const int runs = 8;
    std::vector<child_process> children;
    for (int i = 0; i < runs; ++i) {
        std::vector<std::string> args = {VLM_ADD_PATH, "-metric=c", "-file=f" + std::to_string(i % 3),
                                         std::to_string(i + 1)};
        children.push_back(spawn_process(VLM_ADD_PATH, args, env));
    }
    for (child_process &child : children)
        EXPECT_EQ(finish_process(child).exit_status, 0);
    const std::string db = read_file_bytes(store_file("c", 1, ".vlm"));
    ASSERT_EQ(db.size(), 16u * runs);
    // Three distinct keys give 24 bytes of index, 8 bytes per key.
    EXPECT_EQ(read_file_bytes(store_file("c", 1, ".idx")).size(), 24u);
    EXPECT_FALSE(file_exists(store_file("c", 1, ".lck")));
    // The last total is the sum of each key's latest value.
    std::map<int32_t, int32_t> latest;
    for (int k = 0; k < runs; ++k)
        latest[word_at(db, 4 * k + 1)] = word_at(db, 4 * k + 2);
    ASSERT_EQ(latest.size(), 3u);
    int32_t sum = 0;
    for (const auto &kv : latest)
        sum += kv.second;
    // Completion order varies between runs. If the runs finished in spawn order, the latest values
    // would be 6, 7 and 8, giving 21.
    EXPECT_EQ(word_at(db, 4 * (runs - 1) + 3), sum);
}

}  // namespace
