// The store's functions called directly: file keys, entry points, the user
// override, the index's partial entries and streams that cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "tests/support/file_key_cases.h"
#include "tests/support/process.h"
#include "tests/support/store_bytes.h"
#include "tests/support/store_error.h"
#include "printer/qt_printer.h"
#include "report/printer_seam.h"
#include "store/index_scan.h"
#include "store/store_writer.h"
#include "store/store_io.h"
#include "store/vlm_store.h"

namespace {

// Captures what the code under test writes to the standard error stream.
class stderr_capture {
public:
    stderr_capture()
    {
        fflush(stderr);
        file_ = tmpfile();
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    std::string finish()
    {
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::string text;
        rewind(file_);
        for (int c; (c = fgetc(file_)) != EOF;)
            text.push_back(static_cast<char>(c));
        fclose(file_);
        return text;
    }

private:
    FILE *file_;
    int saved_;
};

class StoreUnit : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override
    {
        root = make_temp_dir("vlm-unit-");
        setenv("OBRAN_VLM_ROOT", root.c_str(), 1);
        setenv("OBRAN_VLM_USER", "unit", 1);
    }
    void TearDown() override
    {
        vlm_set_user(nullptr);
        remove_tree(root);
    }
    std::string file(const std::string &name) const { return root + "/" + name; }
};

TEST(FileKey, KnownNamesGiveTheirKeys)
{
    for (const file_key_case &c : file_key_cases) {
        uint32_t key = 1;
        ASSERT_EQ(vlm_file_key(c.name.c_str(), &key), 0);
        EXPECT_EQ(key, c.key) << c.name;
        EXPECT_EQ(key & 1u, 0u);
    }
    uint32_t a = 0, b = 0;
    ASSERT_EQ(vlm_file_key("a.c", &a), 0);
    ASSERT_EQ(vlm_file_key("./a.c", &b), 0);
    EXPECT_NE(a, b);
}

// What a recording printer was handed.
std::vector<std::string> reported;
void record_report(const vlm_message &message)
{
    std::string line = std::string(message.text.context) + "|" + message.text.source;
    for (int i = 0; i < message.arg_count; ++i)
        line += std::string("|") + (message.args[i].bytes != nullptr ? message.args[i].bytes : "?");
    reported.push_back(line);
}
void record_print(const vlm_message &message)
{
    reported.push_back(std::string("print|") + message.text.source);
}
const vlm_printer recording_printer = {record_report, record_print};

// The store prints through the printer the program set; a program that set
// none (one built on the store library alone) gets the source texts, its
// names' control characters escaped and a marker inside a name left alone.
TEST_F(StoreUnit, MessagesGoToThePrinterTheProgramSets)
{
    const std::string name = root + "/no\033%2dir";
    setenv("OBRAN_VLM_ROOT", name.c_str(), 1);
    const int32_t values[1] = {5};

    reported.clear();
    vlm_set_printer(&recording_printer);
    EXPECT_EQ(vlm_add_file_array("m", nullptr, 0, 1, values), 1);
    vlm_set_printer(nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Error|OBRAN_VLM_ROOT directory does not exist: %1|" + name);

    stderr_capture capture;
    EXPECT_EQ(vlm_add_file_array("m", nullptr, 0, 1, values), 1);
    const std::string printed = capture.finish();
    vlm_set_printer(&vlm_qt_printer);
    EXPECT_EQ(printed, store_error("OBRAN_VLM_ROOT directory does not exist: " + root + "/no\\x1b%2dir"));
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(StoreUnit, CountLimitsAndEntryPoints)
{
    stderr_capture capture;
    EXPECT_EQ(vlm_store_measure("m", 0, 0, 10000, nullptr), 1);
    EXPECT_EQ(vlm_store_measure("m", 0, 0, -1, nullptr), 1);
    EXPECT_EQ(capture.finish(), store_error("Too many measure sub values") + store_error("Unable to allocate memory"));
    EXPECT_FALSE(file_exists(file("m.unit.-1.lck")));

    std::vector<int32_t> many(9999, 1);
    EXPECT_EQ(vlm_store_measure("m", 0, 1234, 9999, many.data()), 0);
    EXPECT_EQ(read_file_bytes(file("m.unit.9999.vlm")).size(), 8u + 8 * 9999);

    // The values in order, the time stamp unchanged, the key as given.
    const int32_t first[3] = {4, 5, 6}, second[3] = {1, 2, 3};
    ASSERT_EQ(vlm_store_measure("v", 0x10u, 77, 3, first), 0);
    EXPECT_EQ(read_file_bytes(file("v.unit.3.vlm")), le_words({77, 0x10, 4, 4, 5, 5, 6, 6}));
    ASSERT_EQ(vlm_add_file_array("v", "abc", 78, 3, second), 0);
    EXPECT_EQ(read_file_bytes(file("v.unit.3.idx")), le_words({0x10, 0, 0x56505294, 32}));
}

// An add that fails before its transaction (no key for a name that long, a
// negative count) never answers with the previous add's stored measure.
TEST_F(StoreUnit, LastMeasureStoredIsThisAddsOwn)
{
    const int32_t values[1] = {5};
    const std::string too_long(40000, 'a');
    stderr_capture capture;
    ASSERT_EQ(vlm_add_file_array("m", "a.c", 1, 1, values), 0);
    EXPECT_TRUE(vlm_last_measure_stored());
    EXPECT_EQ(vlm_add_file_array("m", too_long.c_str(), 2, 1, values), 1);
    EXPECT_FALSE(vlm_last_measure_stored());
    const int32_t seven = 7;
    ASSERT_EQ(vlm_store_measure("m", 0, 3, 1, &seven), 0);
    EXPECT_TRUE(vlm_last_measure_stored());
    EXPECT_EQ(vlm_store_measure("m", 0, 4, -1, nullptr), 1);
    EXPECT_FALSE(vlm_last_measure_stored());
    EXPECT_EQ(capture.finish(), store_error("Unable to allocate memory") + store_error("Unable to allocate memory"));
}

TEST_F(StoreUnit, UserOverrideTakesPrecedenceUntilCleared)
{
    vlm_set_user("bob");
    ASSERT_EQ(vlm_store_measure("m", 0, 1, 0, nullptr), 0);
    EXPECT_TRUE(file_exists(file("m.bob.0.vlm")));
    vlm_set_user("");
    ASSERT_EQ(vlm_store_measure("m", 0, 1, 0, nullptr), 0);
    EXPECT_TRUE(file_exists(file("m.unit.0.vlm")));
    vlm_set_user("carol");
    vlm_set_user(nullptr);
    ASSERT_EQ(vlm_store_measure("n", 0, 1, 0, nullptr), 0);
    EXPECT_TRUE(file_exists(file("n.unit.0.vlm")));
}

// An index cut inside an entry: the partial entry is never compared, and the
// file is left holding whole entries only.
TEST_F(StoreUnit, PartialIndexEntryIsReplacedNotAppendedTo)
{
    const std::string idx = file("p.idx"), db = file("p.vlm");
    int32_t pairs[2];
    struct partial_case {
        uint32_t key;          // key of the new measure
        std::string expected;  // index afterwards
        int32_t total;         // running total of the new record
    };
    const partial_case cases[] = {
        {7, le_words({5, 0, 7, 16}), 13},  // new key: written where the whole entries end
        {5, le_words({5, 16}), 3},         // known key: rewritten in place, tail cut
    };
    for (const partial_case &c : cases) {
        write_file_bytes(db, le_words({1, 5, 10, 10}));
        // A partial entry whose first word is the very key sought.
        write_file_bytes(idx, le_words({5, 0}) + le_words({7}).substr(0, 4) + std::string("\x00\x01", 2));
        pairs[0] = pairs[1] = 3;
        ASSERT_EQ(vlm_update_store(db.c_str(), idx.c_str(), 2, c.key, 1, pairs), 0);
        EXPECT_EQ(read_file_bytes(idx), c.expected) << c.key;
        EXPECT_EQ(read_file_bytes(db).size(), 32u);
        EXPECT_EQ(pairs[1], c.total) << c.key;
    }
}

TEST_F(StoreUnit, KnownKeyTotalsUseThePreviousAndTheLastRecord)
{
    const std::string idx = file("t.idx"), db = file("t.vlm");
    // Key 9's previous values (1, 2, 3); the last record's totals (10, 20, 30).
    write_file_bytes(db, le_words({1, 9, 1, 1, 2, 2, 3, 3}) + le_words({2, 8, 9, 10, 18, 20, 27, 30}));
    write_file_bytes(idx, le_words({9, 0, 8, 32}));
    int32_t pairs[6] = {4, 4, 4, 4, 4, 4};
    ASSERT_EQ(vlm_update_store(db.c_str(), idx.c_str(), 3, 9, 3, pairs), 0);
    EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 6), (std::vector<int32_t>{4, 13, 4, 22, 4, 31}));
    EXPECT_EQ(read_file_bytes(idx), le_words({9, 64, 8, 32}));
}

// A device at a store name (here one that takes every write and fails it at
// the flush) is refused when it is opened, before anything is written; the
// failures at close of regular files are the file size limit tests'.
TEST_F(StoreUnit, DevicesAtStoreNamesAreRefusedAtOpen)
{
    int32_t pairs[2] = {1, 1};
    stderr_capture capture;
    // An existing index is never created over, even one that can be written.
    EXPECT_EQ(vlm_create_store(file("c.vlm").c_str(), "/dev/full", 1, 0, 1, pairs), 1);
    // A failed creation takes its new index away again.
    EXPECT_EQ(vlm_create_store("/dev/full", file("c.idx").c_str(), 1, 0, 1, pairs), 1);
    EXPECT_FALSE(file_exists(file("c.idx")));
    uint32_t offset = 0;
    EXPECT_EQ(vlm_append_record("/dev/full", 1, 0, 1, pairs, &offset), 1);
    EXPECT_EQ(capture.finish(), store_error("Unable to create VLM file") + store_error("Unable to create DataBase file") +
                                    store_error("Unable to open DataBase file"));

    FILE *full = fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    setvbuf(full, nullptr, _IONBF, 0);
    const int32_t words[3] = {1, 2, 3};
    EXPECT_EQ(vlm_write_words(words, 3, full), 0u);
    fclose(full);
}

// The index scan looks at entries in groups, read in blocks of 8192 entries
// or, for large indexes, through mappings of 65536 entries at a time: keys at
// the edges of groups, blocks and windows, repeated keys (the first entry
// wins) and the last record's key must all be found where they stand.
TEST_F(StoreUnit, IndexScanFindsKeysAtEveryEdge)
{
    const std::string idx = file("e.idx"), db = file("e.vlm");
    for (const uint32_t entries : {20000u, 70000u}) {  // read in blocks; mapped in two windows
        std::string index_bytes, db_bytes;
        for (uint32_t k = 0; k < entries; ++k) {
            const uint32_t key = 1000 + k;
            index_bytes += le_words({key, 16 * k});
            db_bytes += le_words({1, key, 1, k + 1});  // every key holds 1: total k + 1
        }
        for (const uint32_t position :
             {0u, 1u, 7u, 8u, 9u, 8191u, 8192u, 8193u, 16383u, 16384u, 65535u, 65536u, entries - 1}) {
            if (position >= entries)
                continue;
            const uint32_t key = 1000 + position;
            // A later entry of the same key, which must not be taken.
            write_file_bytes(idx, index_bytes + le_words({key, 0}));
            write_file_bytes(db, db_bytes);
            int32_t pairs[2] = {5, 5};
            ASSERT_EQ(vlm_update_store(db.c_str(), idx.c_str(), 2, key, 1, pairs), 0) << position;
            // The key's value 1 is replaced by 5 in the total of all keys.
            EXPECT_EQ(pairs[1], static_cast<int32_t>(entries + 4)) << position;
            const std::string after = read_file_bytes(idx);
            ASSERT_EQ(after.size(), index_bytes.size() + 8) << position;
            EXPECT_EQ(after.substr(8 * position, 8), le_words({key, 16 * entries})) << position;
            EXPECT_EQ(after.substr(0, 8 * position), index_bytes.substr(0, 8 * position)) << position;
            EXPECT_EQ(after.substr(8 * position + 8), index_bytes.substr(8 * position + 8) + le_words({key, 0}))
                << position;
        }
        // A key that is not there gets its entry after the last whole one.
        write_file_bytes(idx, index_bytes + "\x01\x02\x03");
        write_file_bytes(db, db_bytes);
        int32_t pairs[2] = {5, 5};
        ASSERT_EQ(vlm_update_store(db.c_str(), idx.c_str(), 2, 7, 1, pairs), 0);
        EXPECT_EQ(read_file_bytes(idx), index_bytes + le_words({7, 16 * entries}));
    }
}


// The lookup itself, on indexes read as a stream and through mappings: where
// each key's first entry stands, and where the whole entries end when the
// scan reaches the end (a trailing partial entry is never compared).
TEST_F(StoreUnit, IndexScanReportsBothKeysAndTheWholeEnd)
{
    std::string large;
    for (uint32_t k = 0; k < 40000; ++k)  // 320000 bytes: scanned through mappings
        large += le_words({1000 + k, 16 * k});
    struct scan_case {
        const char *what;
        std::string index;
        uint32_t key, last_key;
        bool found;
        long entry;
        uint32_t offset;
        bool last_found;
        long last_entry;
        uint32_t last_offset;
        long whole_end;  // 0 when the scan stopped before the end
    };
    const std::string small = le_words({5, 0, 7, 16, 5, 32});
    const scan_case cases[] = {
        {"first entry wins, last key absent", small + "\x09\x00\x00", 5, 9, true, 0, 0, false, 0, 0, 24},
        {"both found: stops early", small, 7, 5, true, 8, 16, true, 0, 0, 0},
        {"one key for both", small, 7, 7, true, 8, 16, true, 8, 16, 0},
        {"partial entry holding the key", small + le_words({9}), 9, 9, false, 0, 0, false, 0, 0, 24},
        {"empty index", "", 1, 2, false, 0, 0, false, 0, 0, 0},
        {"mapped, both found", large, 1000 + 39999, 1000 + 32768, true, 8 * 39999, 16 * 39999, true, 8 * 32768,
         16 * 32768, 0},
        {"mapped, neither found", large + "\x01", 7, 8, false, 0, 0, false, 0, 0, 320000},
    };
    const std::string idx = file("s.idx");
    for (const scan_case &c : cases) {
        write_file_bytes(idx, c.index);
        FILE *stream = fopen(idx.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        vlm_index_scan scan;
        EXPECT_EQ(vlm_scan_index_keys(stream, -1, c.key, c.last_key, c.last_key, &scan), 0) << c.what;
        fclose(stream);
        EXPECT_EQ(scan.found, c.found) << c.what;
        EXPECT_EQ(scan.entry, c.entry) << c.what;
        EXPECT_EQ(scan.offset, c.offset) << c.what;
        EXPECT_EQ(scan.last_found, c.last_found) << c.what;
        EXPECT_EQ(scan.last_entry, c.last_entry) << c.what;
        EXPECT_EQ(scan.last_offset, c.last_offset) << c.what;
        EXPECT_EQ(scan.whole_end, c.whole_end) << c.what;
    }
}

}  // namespace
