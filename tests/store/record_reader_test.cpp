// The store's record reader, the replay of running totals and the repair
// as one operation, on database files built word by word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/store_bytes.h"
#include "store/record_reader.h"
#include "store/store_format.h"
#include "store/store_repair.h"
#include "store/totals_replay.h"

namespace {

class RecordReader : public ::testing::Test {
protected:
    std::string dir, db, idx, lck;
    void SetUp() override
    {
        dir = make_temp_dir("vlm-reader-");
        db = dir + "/s.vlm";
        idx = dir + "/s.idx";
        lck = dir + "/s.lck";
    }
    void TearDown() override { remove_tree(dir); }
};

// Keys A = 10 and B = 20 with one value each; times 100 to 500.
const int64_t A = 10, B = 20;
const std::string five_records = le_words({100, A, 5, 5}) + le_words({200, B, 3, 8}) + le_words({300, A, 7, 10}) +
                                 le_words({400, B, 1, 8}) + le_words({500, A, 2, 3});

// (time, key) of each record a selected read hands over.
typedef std::vector<std::pair<int32_t, uint32_t>> record_list;

void collect(void *context, const int32_t *record)
{
    static_cast<record_list *>(context)->push_back({vlm_record_time(record), vlm_record_key(record)});
}

TEST_F(RecordReader, SelectionsKeepTheRightRecordsOldestFirst)
{
    write_file_bytes(db, five_records + "\x01\x02\x03");  // a record being written is left out
    vlm_record_selection by_a, window, last_two, last_two_of_b, last_of_none, since_late;
    by_a.by_key = true;
    by_a.key = A;
    window.has_since = true;
    window.since = 200;
    window.has_until = true;
    window.until = 400;
    last_two.has_last = true;
    last_two.last = 2;
    last_two_of_b = last_two;
    last_two_of_b.by_key = true;
    last_two_of_b.key = B;
    last_of_none.has_last = true;
    last_of_none.last = 0;
    since_late.has_since = true;
    since_late.since = 501;
    struct selection_case {
        const char *what;
        vlm_record_selection selection;
        record_list expected;
    };
    const selection_case cases[] = {
        {"everything", vlm_record_selection(), {{100, A}, {200, B}, {300, A}, {400, B}, {500, A}}},
        {"one key", by_a, {{100, A}, {300, A}, {500, A}}},
        {"a time window, both ends included", window, {{200, B}, {300, A}, {400, B}}},
        {"the last two", last_two, {{400, B}, {500, A}}},
        {"the last two of a key", last_two_of_b, {{200, B}, {400, B}}},
        {"the last none", last_of_none, {}},
        {"nothing that late", since_late, {}},
    };
    for (const selection_case &c : cases) {
        record_list got;
        EXPECT_EQ(vlm_for_each_record(db.c_str(), 1, c.selection, collect, &got), 0) << c.what;
        EXPECT_EQ(got, c.expected) << c.what;
    }
    record_list none;
    EXPECT_EQ(vlm_for_each_record((dir + "/missing.vlm").c_str(), 1, vlm_record_selection(), collect, &none), 1);
}

// Offsets and keys of the records read, across several blocks.
struct placed {
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> keys;
};

void place(void *context, uint64_t offset, const int32_t *record)
{
    static_cast<placed *>(context)->offsets.push_back(offset);
    static_cast<placed *>(context)->keys.push_back(vlm_record_key(record));
}

TEST_F(RecordReader, StreamsWholeRecordsAcrossBlocksUpToTheEnd)
{
    // Records of 1 value are 16 bytes: 10,000 of them span several blocks.
    const uint64_t records = 10000;
    std::string bytes;
    for (uint64_t r = 0; r < records; ++r)
        bytes += le_words({static_cast<int64_t>(r), static_cast<int64_t>(r * 7), 0, 0});
    write_file_bytes(db, bytes + "\x09");
    struct end_case {
        uint64_t start, end, expected_records;
    };
    const end_case cases[] = {
        {0, UINT64_MAX, records},  // to the end of the file; the torn byte is left out
        {0, 4100 * 16, 4100},      // a limit just past the first block
        {0, 4100 * 16 + 15, 4100}, // a limit inside a record stops before it
        {9990 * 16, UINT64_MAX, 10},
        {0, 0, 0},
    };
    for (const end_case &c : cases) {
        FILE *stream = fopen(db.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(fseek(stream, static_cast<long>(c.start), SEEK_SET), 0);
        placed got;
        EXPECT_TRUE(vlm_read_records(stream, 1, c.start, c.end, place, &got));
        fclose(stream);
        ASSERT_EQ(got.offsets.size(), c.expected_records) << c.start << ".." << c.end;
        for (size_t i = 0; i < got.offsets.size(); ++i) {
            const uint64_t r = c.start / 16 + i;
            ASSERT_EQ(got.offsets[i], r * 16);
            ASSERT_EQ(got.keys[i], static_cast<uint32_t>(r * 7));
        }
    }
}

// The blocks a read hands over: each block's records (time, key), the
// records of all blocks in a row, and the largest block.
struct blocks_seen {
    size_t words = 0;
    record_list records;
    std::vector<size_t> sizes;
    std::vector<uint64_t> offsets;  // placed reads: the first record's offset of each block
};

void gather_block(void *context, const int32_t *records, size_t n)
{
    blocks_seen *seen = static_cast<blocks_seen *>(context);
    seen->sizes.push_back(n);
    for (size_t r = 0; r < n; ++r)
        seen->records.push_back({vlm_record_time(&records[r * seen->words]), vlm_record_key(&records[r * seen->words])});
}

void gather_placed_block(void *context, uint64_t offset, const int32_t *records, size_t n)
{
    static_cast<blocks_seen *>(context)->offsets.push_back(offset);
    gather_block(context, records, n);
}

// Reads in blocks hand over exactly the records, in order, that the
// selection keeps, none twice and no block empty: whole reader blocks when
// nothing is tested, the runs of kept records when something is, and the
// last K in one or two pieces of the ring that keeps them (two once it has
// wrapped). Placed blocks follow each other in the file.
TEST_F(RecordReader, BlocksHandOverTheKeptRecordsInOrder)
{
    // 10,000 records of 1 value (16 bytes) over keys 1..7, times 0..9999:
    // several reader blocks.
    const int records = 10000;
    std::string bytes;
    for (int r = 0; r < records; ++r)
        bytes += le_words({r, r % 7 + 1, r, r});
    write_file_bytes(db, bytes + "\x05");
    const auto key_of = [](int r) { return static_cast<uint32_t>(r % 7 + 1); };
    struct block_case {
        const char *what;
        vlm_record_selection selection;
        bool (*kept)(int r, int records);
        bool whole_blocks;  // nothing tested: blocks larger than one record
    };
    vlm_record_selection everything, key_three, window, last_500, last_300_of_key_five, last_of_key_nine;
    key_three.by_key = true;
    key_three.key = 3;
    window.has_since = true;
    window.since = 4090;
    window.has_until = true;
    window.until = 8200;
    last_500.has_last = true;
    last_500.last = 500;
    last_300_of_key_five = last_500;
    last_300_of_key_five.last = 300;
    last_300_of_key_five.by_key = true;
    last_300_of_key_five.key = 5;
    last_of_key_nine = last_500;
    last_of_key_nine.by_key = true;
    last_of_key_nine.key = 9;
    const block_case cases[] = {
        {"everything", everything, [](int, int) { return true; }, true},
        {"one key", key_three, [](int r, int) { return r % 7 + 1 == 3; }, false},
        {"a window across reader blocks", window, [](int r, int) { return r >= 4090 && r <= 8200; }, false},
        {"the last 500", last_500, [](int r, int n) { return r >= n - 500; }, true},
        // Key 5 has 1428 records: the ring of 300 wraps.
        {"the last 300 of a key", last_300_of_key_five,
         [](int r, int n) { return r % 7 + 1 == 5 && (n - 1 - r) / 7 < 300; }, false},
        {"the last of a key without records", last_of_key_nine, [](int, int) { return false; }, false},
    };
    for (const block_case &c : cases) {
        record_list expected;
        for (int r = 0; r < records; ++r)
            if (c.kept(r, records))
                expected.push_back({r, key_of(r)});
        blocks_seen seen;
        seen.words = vlm_record_words(1);
        EXPECT_EQ(vlm_for_each_record_block(db.c_str(), 1, c.selection, gather_block, &seen), 0) << c.what;
        EXPECT_EQ(seen.records, expected) << c.what;
        for (size_t n : seen.sizes)
            EXPECT_GT(n, 0u) << c.what;
        if (c.whole_blocks) {
            EXPECT_GT(*std::max_element(seen.sizes.begin(), seen.sizes.end()), 1u) << c.what;
        }
    }

    // Placed blocks from an offset to a limit inside a record.
    FILE *stream = fopen(db.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(fseek(stream, 100 * 16, SEEK_SET), 0);
    blocks_seen placed;
    placed.words = vlm_record_words(1);
    EXPECT_TRUE(vlm_read_record_blocks(stream, 1, 100 * 16, 9000 * 16 + 7, gather_placed_block, &placed));
    fclose(stream);
    ASSERT_EQ(placed.records.size(), 8900u);
    for (size_t i = 0; i < placed.records.size(); ++i)
        ASSERT_EQ(placed.records[i].first, static_cast<int32_t>(100 + i));
    uint64_t next = 100 * 16;
    for (size_t b = 0; b < placed.offsets.size(); ++b) {
        EXPECT_EQ(placed.offsets[b], next) << "block " << b;
        next += placed.sizes[b] * 16;
    }
    EXPECT_GT(placed.offsets.size(), 1u);
}

TEST_F(RecordReader, ReadsOneRecordAtAnOffsetAndSummarizes)
{
    write_file_bytes(db, five_records + "\x01");
    vlm_record_file file;
    ASSERT_EQ(vlm_open_records(db.c_str(), 1, false, &file), 0);
    EXPECT_EQ(file.size, 81u);
    EXPECT_EQ(file.records, 5u);
    int32_t words[4];
    ASSERT_TRUE(vlm_read_record_at(&file, 32, words));
    EXPECT_EQ(vlm_record_time(words), 300);
    EXPECT_EQ(vlm_record_key(words), static_cast<uint32_t>(A));
    EXPECT_EQ(vlm_record_value(words, 0), 7);
    EXPECT_EQ(vlm_record_total(words, 0), 10);
    // The torn tail is no record; a failed read leaves the file usable.
    EXPECT_FALSE(vlm_read_record_at(&file, 80, words));
    EXPECT_EQ(errno, 0);
    ASSERT_TRUE(vlm_read_record_at(&file, 64, words));
    EXPECT_EQ(vlm_record_time(words), 500);
    vlm_close_records(&file);

    vlm_database_summary summary;
    ASSERT_EQ(vlm_summarize_database(db.c_str(), 1, &summary), 0);
    EXPECT_TRUE(summary.exists);
    EXPECT_EQ(summary.records, 5u);
    EXPECT_EQ(summary.first_time, 100);
    EXPECT_EQ(summary.last_time, 500);
    ASSERT_EQ(vlm_summarize_database((dir + "/missing.vlm").c_str(), 1, &summary), 0);
    EXPECT_FALSE(summary.exists);
    EXPECT_EQ(vlm_open_records((dir + "/missing.vlm").c_str(), 1, true, &file), 1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(TotalsReplay, FindsTheFirstTotalThatDiffersAndMovesEverySumOn)
{
    // Two values per record: (time, key, v0, t0, v1, t1).
    struct replay_case {
        std::vector<int32_t> record;
        uint32_t rank;
        bool new_key;
        int mismatch;
        int32_t found, expected;
    };
    const replay_case cases[] = {
        {{1, 10, 5, 5, 1, 1}, 0, true, -1, 0, 0},
        {{2, 20, 3, 8, 2, 3}, 1, true, -1, 0, 0},
        {{3, 10, 7, 10, 4, 99}, 0, false, 1, 99, 6},   // the second total is off
        {{4, 20, 0, 8, 0, 4}, 1, false, 0, 8, 7},      // sums moved on despite the mismatch before
        {{5, 30, 2147483647, -2147483642, 0, 4}, 2, true, -1, 0, 0},  // wraps at 32 bits
    };
    vlm_totals_replay replay;
    ASSERT_EQ(vlm_replay_start(&replay, 2), 0);
    for (const replay_case &c : cases) {
        vlm_replay_step step;
        ASSERT_EQ(vlm_replay_record(&replay, c.record.data(), &step), 0);
        EXPECT_EQ(step.rank, c.rank) << c.record[0];
        EXPECT_EQ(step.new_key, c.new_key) << c.record[0];
        EXPECT_EQ(step.mismatch, c.mismatch) << c.record[0];
        EXPECT_EQ(step.found, c.found) << c.record[0];
        EXPECT_EQ(step.expected, c.expected) << c.record[0];
    }
    uint32_t rank = 9;
    EXPECT_TRUE(vlm_replay_find(replay, 30, &rank));
    EXPECT_EQ(rank, 2u);
    EXPECT_FALSE(vlm_replay_find(replay, 40, &rank));
    EXPECT_EQ(std::vector<uint32_t>(replay.keys, replay.keys + replay.key_count), (std::vector<uint32_t>{10, 20, 30}));
    vlm_replay_free(&replay);
}

// What a repair told, as event kinds and amounts.
struct told {
    std::vector<vlm_repair_event_kind> kinds;
    std::vector<uint64_t> amounts;
};

void note_event(void *context, const vlm_repair_event *event)
{
    static_cast<told *>(context)->kinds.push_back(event->kind);
    static_cast<told *>(context)->amounts.push_back(event->amount);
    if (event->kind == VLM_REPAIR_STILL_WRONG) {
        EXPECT_NE(event->violation, nullptr);
    }
}

TEST_F(RecordReader, RepairTellsEachStepInOrder)
{
    const std::string sound_idx = le_words({A, 64, B, 48});
    struct repair_case {
        const char *what;
        bool has_db;
        std::string db, idx;
        bool recompute_totals;
        int status;
        std::vector<vlm_repair_event_kind> kinds;
        std::vector<uint64_t> amounts;
        std::string db_after, idx_after;
    };
    // Record 9's total is 10 where a replay gives 9: only a repair asked to
    // recompute totals rewrites it, in place.
    std::string wrong_total, right_total;
    for (int64_t r = 0; r < 9; ++r)
        wrong_total += le_words({r, A, r, r});
    right_total = wrong_total + le_words({9, A, 9, 9});
    wrong_total += le_words({9, A, 9, 10});
    // Records of 3 values read as records of 1, as the name says: the second
    // carries key 2 (a value word) and a total that does not add up.
    const std::string three = le_words({1, A, 1, 1, 2, 2, 3, 3});
    // A wrong total in the first record and in a later one of another key,
    // with the sums moving on from the values.
    const std::string two_wrong = le_words({100, A, 5, 6}) + le_words({200, B, 3, 8}) + le_words({300, A, 7, 99});
    const std::string two_right = le_words({100, A, 5, 5}) + le_words({200, B, 3, 8}) + le_words({300, A, 7, 10});
    const repair_case cases[] = {
        {"sound", true, five_records, sound_idx, false, 0, {VLM_REPAIR_NOTHING_TO_DO}, {0}, five_records, sound_idx},
        {"sound, asked to recompute", true, five_records, sound_idx, true, 0, {VLM_REPAIR_NOTHING_TO_DO}, {0},
         five_records, sound_idx},
        {"torn tail, stale index", true, five_records + "\x01\x02", le_words({A, 32}), false, 0,
         {VLM_REPAIR_CUT_RECORD, VLM_REPAIR_REBUILT_INDEX}, {2, 2}, five_records, sound_idx},
        {"index without database", false, "", le_words({A, 0}), false, 0,
         {VLM_REPAIR_CREATED_DATABASE, VLM_REPAIR_REBUILT_INDEX}, {0, 0}, "", ""},
        {"records of another count: read as named, totals left", true, three + "\x01", le_words({A, 0}), false, 1,
         {VLM_REPAIR_CUT_RECORD, VLM_REPAIR_REBUILT_INDEX, VLM_REPAIR_STILL_WRONG}, {1, 2, 0}, three,
         le_words({A, 0, 2, 16})},
        {"a total left unless asked", true, wrong_total, le_words({A, 144}), false, 1,
         {VLM_REPAIR_NOTHING_TO_DO, VLM_REPAIR_STILL_WRONG}, {0, 0}, wrong_total, le_words({A, 144})},
        {"a total rewritten when asked", true, wrong_total, le_words({A, 144}), true, 0,
         {VLM_REPAIR_RECOMPUTED_TOTALS}, {1}, right_total, le_words({A, 144})},
        {"two totals rewritten, a torn tail cut first", true, two_wrong + "\x07", le_words({A, 32, B, 16}), true, 0,
         {VLM_REPAIR_CUT_RECORD, VLM_REPAIR_RECOMPUTED_TOTALS}, {1, 2}, two_right, le_words({A, 32, B, 16})},
    };
    for (const repair_case &c : cases) {
        remove(db.c_str());
        if (c.has_db)
            write_file_bytes(db, c.db);
        write_file_bytes(idx, c.idx);
        told got;
        EXPECT_EQ(vlm_repair_store(db.c_str(), idx.c_str(), lck.c_str(), 1, false, c.recompute_totals, note_event, &got), c.status) << c.what;
        EXPECT_EQ(got.kinds, c.kinds) << c.what;
        EXPECT_EQ(got.amounts, c.amounts) << c.what;
        EXPECT_EQ(read_file_bytes(db), c.db_after) << c.what;
        EXPECT_EQ(read_file_bytes(idx), c.idx_after) << c.what;
        EXPECT_FALSE(file_exists(lck)) << c.what;
    }
}

}  // namespace
