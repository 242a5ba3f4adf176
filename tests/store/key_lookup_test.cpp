// The add's lookup through the key table (key_lookup.h): it answers as the
// index scan does whatever keys coincide, with the table made afresh and
// with a trusted one, and the entry an add wrote leaves a trusted table that
// knows the key and its name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "store/coding.h"
#include "store/key_lookup.h"
#include "store/key_table_file.h"
#include "store/name_fingerprint.h"
#include "store/names_catalogue.h"
#include "store/store_format.h"
#include "store/store_names.h"
#include "tests/support/process.h"

namespace {

const uint32_t ENTRIES = 40;
const uint32_t ABSENT = 0x7777770u;  // a key of no entry

// The key of entry n (distinct, even, like file keys).
uint32_t key_of(uint32_t n)
{
    return 0x1000u + 2 * n * 7919u;
}

uint64_t fingerprint(const std::string &name)
{
    return vlm_name_fingerprint(name.data(), name.size());
}

// An index of ENTRIES entries of distinct keys (below a 0700 directory, with
// a space in its path), without a key table until a lookup makes one.
class KeyLookup : public ::testing::Test {
protected:
    std::string dir, index_name, db_name, names_name, keys_name;

    void SetUp() override
    {
        dir = make_temp_dir("vlm lookup-");
        ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
        const std::string base = dir + "/build time.ann.1";
        index_name = base + VLM_INDEX_ENDING;
        db_name = base + VLM_DB_ENDING;
        names_name = base + VLM_NAMES_ENDING;
        keys_name = vlm_store_sibling_name(index_name, VLM_KEYS_ENDING);
        std::string bytes(8 * ENTRIES, '\0');
        for (uint32_t n = 0; n < ENTRIES; ++n) {
            vlm_put_le32(reinterpret_cast<unsigned char *>(&bytes[8 * n]), key_of(n));
            vlm_put_le32(reinterpret_cast<unsigned char *>(&bytes[8 * n + 4]), 16 * n);
        }
        write_file_bytes(index_name, bytes);
        write_file_bytes(db_name, "");
    }

    void TearDown() override { remove_tree(dir); }

    // What the scan finds for the three keys.
    vlm_index_scan scanned(uint32_t key, uint32_t last_key, uint32_t previous_key)
    {
        FILE *index = fopen(index_name.c_str(), "rb");
        EXPECT_NE(index, nullptr);
        vlm_index_scan scan;
        EXPECT_EQ(vlm_scan_index_keys(index, 8 * ENTRIES, key, last_key, previous_key, &scan), 0);
        fclose(index);
        return scan;
    }

    // One add's lookup and, when entry is not negative, its entry written
    // (the key's offset changed in place, or a new entry appended) and noted
    // under name. Returns what the lookup found; *usable whether the table
    // answered.
    vlm_index_scan add(uint32_t key, const std::string &name, uint32_t last_key, uint32_t previous_key,
                       bool *usable, bool write = true)
    {
        FILE *index = fopen(index_name.c_str(), "r+b");
        EXPECT_NE(index, nullptr);
        struct stat st;
        EXPECT_EQ(fstat(fileno(index), &st), 0);
        vlm_key_lookup lookup;
        vlm_index_scan scan;
        EXPECT_EQ(vlm_lookup_keys(&lookup, index_name.c_str(), db_name.c_str(), index, st.st_size, key,
                                  fingerprint(name), last_key, previous_key, &scan),
                  0);
        *usable = lookup.usable;
        if (write) {
            const long entry = scan.found ? scan.entry : scan.whole_end;
            unsigned char bytes[8];
            vlm_put_le32(bytes, key);
            vlm_put_le32(bytes + 4, 0xabc0u);
            EXPECT_EQ(pwrite(fileno(index), bytes, 8, entry), 8);
            vlm_note_key_entry(&lookup, fileno(index), key, entry, fingerprint(name));
        }
        vlm_close_key_lookup(&lookup);
        fclose(index);
        return scan;
    }

    // The table as it stands, opened: 0 when it is trusted and checks whole
    // against the index without reading the index first (the stamp holds).
    void expect_trusted_and_whole()
    {
        const int index_fd = open(index_name.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(index_fd, 0);
        struct stat st;
        ASSERT_EQ(fstat(index_fd, &st), 0);
        vlm_keys_table table;
        ASSERT_EQ(vlm_keys_open(keys_name.c_str(), index_fd, &table), 0) << strerror(errno);
        EXPECT_EQ(table.header.index_stamp,
                  static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec));
        EXPECT_EQ(table.header.index_length, static_cast<uint64_t>(st.st_size));
        EXPECT_EQ(vlm_keys_check(&table, index_fd), 0) << strerror(errno);
        vlm_keys_close(&table);
        close(index_fd);
    }
};

void expect_same(const vlm_index_scan &got, const vlm_index_scan &want)
{
    EXPECT_EQ(got.found, want.found);
    EXPECT_EQ(got.last_found, want.last_found);
    EXPECT_EQ(got.previous_found, want.previous_found);
    if (want.found) {
        EXPECT_EQ(got.entry, want.entry);
        EXPECT_EQ(got.offset, want.offset);
    }
    if (want.last_found) {
        EXPECT_EQ(got.last_entry, want.last_entry);
        EXPECT_EQ(got.last_offset, want.last_offset);
    }
    if (want.previous_found) {
        EXPECT_EQ(got.previous_entry, want.previous_entry);
        EXPECT_EQ(got.previous_offset, want.previous_offset);
    }
    // The scan tells where the entries end only when it read to the end,
    // which the add needs for a new key only.
    if (!want.found) {
        EXPECT_EQ(got.whole_end, want.whole_end);
    }
}

// Every way the measure's key and the last two records' keys can coincide,
// each known or not: the table's answer is the scan's, when the table is
// made by the lookup and when it is already trusted.
TEST_F(KeyLookup, AnswersAsTheScanWhateverKeysCoincide)
{
    const uint32_t a = key_of(3), b = key_of(17), c = key_of(ENTRIES - 1);
    struct keys_case {
        const char *what;
        uint32_t key, last_key, previous_key;
    };
    const keys_case cases[] = {
        {"all different", a, b, c},
        {"key is the last record's", c, c, b},
        {"key is the previous record's", a, b, a},
        {"the last two records of one key", a, b, b},
        {"all one key", c, c, c},
        {"a new key, the last two records of one key", ABSENT, b, b},
        {"a new key that is the last record's", ABSENT, ABSENT, a},
        {"a known key after records of a new one", a, ABSENT, ABSENT},
        {"all one new key", ABSENT, ABSENT, ABSENT},
    };
    for (bool trusted : {false, true}) {
        for (const keys_case &k : cases) {
            SCOPED_TRACE(std::string(k.what) + (trusted ? ", trusted table" : ", table made by the lookup"));
            bool usable = false;
            if (trusted) {
                // An add that leaves the table trusted: a known key rewritten.
                add(key_of(5), "src/five.c", key_of(5), key_of(5), &usable);
                expect_trusted_and_whole();
            } else {
                unlink(keys_name.c_str());
            }
            const vlm_index_scan want = scanned(k.key, k.last_key, k.previous_key);
            expect_same(add(k.key, "src/x.c", k.last_key, k.previous_key, &usable, false), want);
            EXPECT_TRUE(usable);
        }
    }
}

// The entry an add wrote: a known key under its known name, the same key
// under a further name, and a new key; after each the table is trusted,
// whole, and the next lookup finds the key and the name.
TEST_F(KeyLookup, TheEntryWrittenLeavesATrustedTableThatKnowsKeyAndName)
{
    struct add_case {
        const char *what;
        uint32_t key;
        const char *name;
    };
    const add_case cases[] = {
        {"a known key, its table made", key_of(7), "src/seven.c"},
        {"the same key and name again", key_of(7), "src/seven.c"},
        {"the same key under a further name", key_of(7), "src/seven again.c"},
        {"a new key", ABSENT, "src/new.c"},
        {"the new key again", ABSENT, "src/new.c"},
    };
    for (const add_case &c : cases) {
        SCOPED_TRACE(c.what);
        bool usable = false;
        add(c.key, c.name, key_of(0), key_of(1), &usable);
        EXPECT_TRUE(usable);
        expect_trusted_and_whole();

        const int index_fd = open(index_name.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(index_fd, 0);
        vlm_keys_table table;
        ASSERT_EQ(vlm_keys_open(keys_name.c_str(), index_fd, &table), 0);
        vlm_keys_match match;
        ASSERT_EQ(vlm_keys_lookup(&table, c.key, fingerprint(c.name), &match), 0);
        EXPECT_TRUE(match.found);
        EXPECT_TRUE(match.has_name);
        vlm_keys_close(&table);
        close(index_fd);
    }
    // The key's two names each have a slot, the first name kept.
    const int index_fd = open(index_name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(index_fd, 0);
    vlm_keys_table table;
    ASSERT_EQ(vlm_keys_open(keys_name.c_str(), index_fd, &table), 0);
    vlm_keys_match match;
    ASSERT_EQ(vlm_keys_lookup(&table, key_of(7), fingerprint("src/seven.c"), &match), 0);
    EXPECT_EQ(match.names, 2u);
    EXPECT_TRUE(match.has_name);
    vlm_keys_close(&table);
    close(index_fd);
}

}  // namespace
