// The store checker on stores built byte by byte, and the repairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/message_qt.h"
#include "tests/support/process.h"
#include "tests/support/store_bytes.h"
#include "store/store_check.h"

namespace {

// Each test gets a fresh temporary directory with the database at s.vlm and the index at s.idx,
// and TearDown removes the whole tree.
class StoreCheck : public ::testing::Test {
protected:
    std::string dir, db, idx;
    void SetUp() override
    {
        dir = make_temp_dir("vlm-check-");
        db = dir + "/s.vlm";
        idx = dir + "/s.idx";
    }
    void TearDown() override { remove_tree(dir); }

    // Runs vlm_check_store with count values per record and collects each violation in the order
    // reported. It returns only their kinds, so cases can compare whole lists.
    std::vector<vlm_violation_kind> check(int count = 1)
    {
        std::vector<vlm_violation> found;
        const long n = vlm_check_store(
            db.c_str(), idx.c_str(), count,
            [](void *context, const vlm_violation *v) {
                static_cast<std::vector<vlm_violation> *>(context)->push_back(*v);
            },
            &found);
        // The checker's return value must equal the number of violations it reported through the
        // callback.
        EXPECT_EQ(n, static_cast<long>(found.size()));
        std::vector<vlm_violation_kind> kinds;
        for (const vlm_violation &v : found) {
            kinds.push_back(v.kind);
            // Every reported violation must have a non-empty description.
            EXPECT_FALSE(vlm_message_text(vlm_describe_violation(v)).isEmpty());
        }
        return kinds;
    }
};

// Two keys, A = 10 and B = 20, each with one value: A 5, B 3, A 7.
const int64_t A = 10, B = 20;
// Records of one value are four words: time, key, value, total. Each total is the sum of every
// key's latest value: 5, then 5+3=8, then A's 7 plus B's 3 = 10.
const std::string sound_db = le_words({1, A, 5, 5}) + le_words({2, B, 3, 8}) + le_words({3, A, 7, 10});
// Index entries are (key, byte offset of that key's latest record): A at 32 (the third 16-byte
// record), B at 16.
const std::string sound_idx = le_words({A, 32, B, 16});

TEST_F(StoreCheck, ViolationsFoundInDamagedStores)
{
    struct check_case {
        const char *what;
        std::string db, idx;
        std::vector<vlm_violation_kind> expected;
    };
    const check_case cases[] = {
        {"sound", sound_db, sound_idx, {}},
        {"no files at all", "", "", {}},
        {"torn tail", sound_db + "\x01\x02", sound_idx, {VLM_VIOLATION_PARTIAL_RECORD}},
        {"partial entry", sound_db, sound_idx + "\x01", {VLM_VIOLATION_PARTIAL_ENTRY}},
        {"entry past the end", sound_db, le_words({A, 48, B, 16}), {VLM_VIOLATION_ENTRY_PAST_END}},
        {"entry between records", sound_db, le_words({A, 4, B, 16}), {VLM_VIOLATION_ENTRY_MISALIGNED}},
        {"entry at another key's record", sound_db, le_words({A, 16, B, 16}), {VLM_VIOLATION_ENTRY_WRONG_KEY}},
        {"entry at an earlier record", sound_db, le_words({A, 0, B, 16}), {VLM_VIOLATION_ENTRY_NOT_LATEST}},
        {"key without entry", sound_db, le_words({A, 32}), {VLM_VIOLATION_KEY_WITHOUT_ENTRY}},
        {"entry twice", sound_db, sound_idx + le_words({A, 32}), {VLM_VIOLATION_DUPLICATE_ENTRY}},
        {"wrong total", le_words({1, A, 5, 5}) + le_words({2, B, 3, 9}), le_words({A, 0, B, 16}),
         {VLM_VIOLATION_TOTAL_MISMATCH}},
        {"index without database", "", le_words({A, 0}), {VLM_VIOLATION_ENTRY_PAST_END}},
        {"database without index", sound_db, "",
         {VLM_VIOLATION_KEY_WITHOUT_ENTRY, VLM_VIOLATION_KEY_WITHOUT_ENTRY}},
    };
    for (const check_case &c : cases) {
        // Each case starts with neither file present.
        remove(db.c_str());
        remove(idx.c_str());
        if (!c.db.empty())
            write_file_bytes(db, c.db);
        // An empty index file is still written when the database has bytes, so "database without
        // index" checks an empty index. Only "no files at all" leaves both files absent.
        if (!c.idx.empty() || !c.db.empty())
            write_file_bytes(idx, c.idx);
        EXPECT_EQ(check(), c.expected) << c.what;
    }
}

TEST_F(StoreCheck, TotalsWrapAtThirtyTwoBits)
{
    // 2147483647 plus 1 wraps to -2147483648 at 32 bits, and the checker must accept that total.
    write_file_bytes(db, le_words({1, A, 2147483647, 2147483647}) + le_words({2, B, 1, -2147483648LL}));
    write_file_bytes(idx, le_words({A, 0, B, 16}));
    EXPECT_EQ(check(), std::vector<vlm_violation_kind>());
}

TEST_F(StoreCheck, RepairsCutTheTailAndRebuildTheIndex)
{
    write_file_bytes(db, sound_db + "\x01\x02\x03");
    write_file_bytes(idx, le_words({B, 0}) + "\x05");
    uint64_t cut = 0, entries = 0;
    // Three torn bytes are cut before the rebuild, so the index is built from whole records only.
    ASSERT_EQ(vlm_cut_partial_record(db.c_str(), 1, &cut), 0);
    EXPECT_EQ(cut, 3u);
    ASSERT_EQ(vlm_rebuild_index(db.c_str(), idx.c_str(), 1, &entries), 0);
    EXPECT_EQ(entries, 2u);
    // Keys in the order they first appear, each at its latest record.
    EXPECT_EQ(read_file_bytes(idx), sound_idx);
    EXPECT_EQ(read_file_bytes(db), sound_db);
    EXPECT_EQ(check(), std::vector<vlm_violation_kind>());
    // A successful rebuild leaves no file at the index path plus ".rebuild".
    EXPECT_FALSE(file_exists(idx + ".rebuild"));
}

}  // namespace
