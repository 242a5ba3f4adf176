// The string table, count lists and the file identity cache.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/messages/memory.h"
#include "common/util/file_identity.h"
#include "common/util/strtab.h"
#include "tests/support/process.h"
#include "tests/util/util_test_support.h"

namespace {

// Asks strtab_locate only for the bucket of text in table and drops the length and chain position
// it also reports.
uint16_t bucket_of(const char *text, strtab *table)
{
    uint16_t bucket = 0;
    uint32_t length = 0;
    strtab_entry *position = nullptr;
    strtab_locate(text, table, &bucket, &length, &position);
    return bucket;
}

// The first text of the given length, counting up from "aaa..." with the
// letters a to z, that falls into bucket and is none of the texts to skip.
std::string text_in_bucket(size_t length, uint16_t bucket, strtab *table, const std::vector<std::string> &skip = {})
{
    // Starts at the lowest text, all letters 'a', and counts up like an odometer with the last
    // letter moving fastest: for length 2 the order is "aa", "ab", …, "az", "ba".
    std::string text(length, 'a');
    for (;;) {
        // Only the bucket is compared, so the texts found here may have any content as long as
        // strtab_locate puts them in the same chain.
        if (bucket_of(text.c_str(), table) == bucket && std::find(skip.begin(), skip.end(), text) == skip.end())
            return text;
        // Raises the rightmost letter below 'z' and resets every 'z' to its right to 'a', e.g.
        // "azz" becomes "baa".
        size_t i = length;
        while (i-- > 0) {
            if (text[i] != 'z') {
                ++text[i];
                break;
            }
            text[i] = 'a';
        }
    }
}

TEST(StrtabTest, HashBuckets)
{
    strtab *table = nullptr;
    strtab_init(&table);
    struct bucket_case {
        const char *text;
        uint16_t bucket;
        uint32_t length;
    };
    // 0x4A29282B, 0x4A29642B and 0x3E332309 modulo 250; bytes above 0x7F
    // count unsigned (0x4A4A4A4A ^ 0xFF = 0x4A4A4AB5).
    const bucket_case cases[] = {
        {"abc", 243, 3}, {"a.c", 103, 3}, {"/usr/include/", 197, 13}, {"\xff", 0x4A4A4AB5u % 250, 1},
    };
    for (const auto &c : cases) {
        uint16_t bucket = 0;
        uint32_t length = 0;
        // Preset to a non-null value so that the check below proves strtab_locate wrote null for
        // an empty chain.
        strtab_entry *position = reinterpret_cast<strtab_entry *>(1);
        // A freshly initialised table holds nothing, so every text is reported as not found.
        EXPECT_FALSE(strtab_locate(c.text, table, &bucket, &length, &position));
        EXPECT_EQ(bucket, c.bucket) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(position, nullptr) << "an empty chain: at its head";
    }
    strtab_free(table);
}

TEST(StrtabTest, ChainOrderAndPositions)
{
    strtab *table = nullptr;
    strtab_init(&table);
    ASSERT_NE(table, nullptr);
    // Every chain head of a fresh table starts out empty.
    for (strtab_entry *head : table->head)
        EXPECT_EQ(head, nullptr);

    // Texts of lengths 5, 3, 5 and 1 in one bucket, added in that order.
    const std::string one = "a";
    // The bucket of "a" is chosen first and the other texts are searched to match it, so all four
    // entries share one chain.
    const uint16_t bucket = bucket_of(one.c_str(), table);
    const std::string three = text_in_bucket(3, bucket, table);
    const std::string five_first = text_in_bucket(5, bucket, table);
    // Skipping five_first yields a second, different five-letter text in the same bucket, which
    // tests the order among equal lengths.
    const std::string five_second = text_in_bucket(5, bucket, table, {five_first});
    // Interned out of length order (5, 3, 5, 1), so the chain order checked below comes from the
    // insertion rule, not from the call order.
    strtab_entry *e5a = strtab_intern(five_first.c_str(), table);
    strtab_entry *e3 = strtab_intern(three.c_str(), table);
    strtab_entry *e5b = strtab_intern(five_second.c_str(), table);
    strtab_entry *e1 = strtab_intern(one.c_str(), table);

    // Ascending length; equal lengths oldest first.
    const std::vector<strtab_entry *> chain = {e1, e3, e5a, e5b};
    strtab_entry *entry = table->head[bucket];
    for (strtab_entry *expected : chain) {
        ASSERT_EQ(entry, expected);
        // A new entry's counter starts at 0.
        EXPECT_EQ(entry->counter, 0);
        entry = entry->next;
    }
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(e5a->length, 5u);
    EXPECT_EQ(std::string(e5b->text), five_second);
    EXPECT_NE(e1->text, one.c_str()) << "the entry holds its own copy";

    // Where a missing text of the bucket would go.
    struct position_case {
        std::string text;
        strtab_entry *position;
        bool found;
    };
    // For a found text the position is its own entry; for a missing one it is the last entry not
    // longer than the text, after which it would be linked. A missing 4-letter text lands after e3
    // and before e5a; a missing 5-letter text goes after e5b, behind the equal lengths.
    const position_case cases[] = {
        {one, e1, true},
        {five_second, e5b, true},
        {text_in_bucket(2, bucket, table), e1, false},
        {text_in_bucket(3, bucket, table, {three}), e3, false},
        {text_in_bucket(4, bucket, table), e3, false},
        {text_in_bucket(5, bucket, table, {five_first, five_second}), e5b, false},
        {text_in_bucket(6, bucket, table), e5b, false},
    };
    for (const auto &c : cases) {
        uint16_t b = 0;
        uint32_t length = 0;
        strtab_entry *position = nullptr;
        EXPECT_EQ(strtab_locate(c.text.c_str(), table, &b, &length, &position), c.found) << c.text;
        EXPECT_EQ(b, bucket) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
    }
    strtab_free(table);
}

TEST(StrtabTest, InternFindAndSeparateTables)
{
    strtab *mine = nullptr;
    strtab_init(&mine);
    strtab_entry *entry = strtab_intern("only-mine", mine);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(strtab_intern("only-mine", mine), entry);
    EXPECT_EQ(strtab_find("only-mine", mine), entry);
    // A null table means the process-wide table, which does not hold this text.
    EXPECT_EQ(strtab_find("only-mine", nullptr), nullptr);

    strtab_entry *shared = strtab_intern("only-shared", nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(strtab_find("only-shared", nullptr), shared);
    // Tables are separate: a text interned in the process-wide table is not found in mine.
    EXPECT_EQ(strtab_find("only-shared", mine), nullptr);

    EXPECT_EQ(strtab_find("never interned", mine), nullptr);
    // Empty and null texts are neither interned nor found; both calls return null.
    EXPECT_EQ(strtab_intern("", mine), nullptr);
    EXPECT_EQ(strtab_intern(nullptr, mine), nullptr);
    EXPECT_EQ(strtab_find("", nullptr), nullptr);
    EXPECT_EQ(strtab_find(nullptr, nullptr), nullptr);

    // Texts that differ only in their last byte, or only in their first.
    strtab_entry *abc = strtab_intern("abc", mine);
    strtab_entry *abd = strtab_intern("abd", mine);
    strtab_entry *xbc = strtab_intern("xbc", mine);
    EXPECT_NE(abc, abd);
    EXPECT_NE(abc, xbc);
    EXPECT_EQ(strtab_find("abd", mine), abd);
    EXPECT_EQ(strtab_find("xbc", mine), xbc);

    // Many texts: each found again at its own entry, which never moved.
    std::vector<strtab_entry *> entries;
    // 3000 texts put many entries in each chain; the second loop checks that later interns never
    // moved an earlier entry.
    for (int i = 0; i < 3000; ++i)
        entries.push_back(strtab_intern(("text" + std::to_string(i)).c_str(), mine));
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(strtab_find(("text" + std::to_string(i)).c_str(), mine), entries[size_t(i)]);
    strtab_free(mine);
}

TEST(StrtabTest, ProcessTableEmptiedAndUsedAgain)
{
    // Starts from an empty process-wide table whatever earlier tests left in it.
    strtab_free(nullptr);
    strtab_entry *entry = strtab_intern("kept for a moment", nullptr);
    ASSERT_NE(entry, nullptr);

    // Emptying without releasing: the entry is no longer found.
    strtab_init(nullptr);
    EXPECT_EQ(strtab_find("kept for a moment", nullptr), nullptr);
    mem_free(entry->text);
    mem_free(entry);

    // Releasing leaves an empty table that works again.
    strtab_intern("first life", nullptr);
    // strtab_free on the process-wide table releases its entries but leaves the table usable, as
    // the intern after it shows.
    strtab_free(nullptr);
    EXPECT_EQ(strtab_find("first life", nullptr), nullptr);
    strtab_entry *again = strtab_intern("first life", nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(strtab_find("first life", nullptr), again);
}

// The release hook runs once per emptying of the process-wide table, never
// for a table of its own, and not at all once removed.
int release_hook_calls = 0;

TEST(StrtabTest, ReleaseHookFollowsTheProcessTable)
{
    // strtab_free(nullptr) below releases the process-wide table, which the file identity cache
    // may point into.
    file_identity_cache_clear();  // nothing may point into the table meanwhile
    strtab_set_release_hook([] { ++release_hook_calls; });
    strtab *mine = nullptr;
    strtab_init(&mine);
    strtab_intern("own", mine);
    // A table of its own is released without running the hook.
    strtab_free(mine);
    EXPECT_EQ(release_hook_calls, 0);
    strtab_intern("shared", nullptr);
    strtab_free(nullptr);
    EXPECT_EQ(release_hook_calls, 1);
    // Removing the hook: the next release of the process-wide table runs nothing, so the count
    // stays at 1.
    strtab_set_release_hook(nullptr);
    strtab_free(nullptr);
    EXPECT_EQ(release_hook_calls, 1);
}

TEST(CountListTest, CountsByAddress)
{
    static const char a[] = "key";
    static const char b[] = "key";  // equal text, other address
    // The list compares keys by address, not by text: a and b hold equal text yet get separate
    // counts, and a null key is counted like any other.
    count_node *list = nullptr;
    const struct {
        const void *key;
        uint32_t count;
    } steps[] = {{a, 1}, {b, 1}, {a, 2}, {a, 3}, {b, 2}, {nullptr, 1}};
    for (const auto &s : steps)
        EXPECT_EQ(count_list_add(&list, s.key), s.count);
    ASSERT_NE(list, nullptr);
    // Nodes keep the order of each key's first addition: a, then b, then null.
    EXPECT_EQ(list->key, a);
    EXPECT_EQ(list->count, 3);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->key, b);
    EXPECT_EQ(list->next->count, 2);
    ASSERT_NE(list->next->next, nullptr);
    EXPECT_EQ(list->next->next->key, nullptr);
    EXPECT_EQ(list->next->next->next, nullptr);
    count_list_free(list);
    // Releasing an empty list is accepted.
    count_list_free(nullptr);
}

// --- File identities --------------------------------------------------------

class FileIdentityTest : public ::testing::Test {
protected:
    // Saves the current directory in home and enters a fresh temporary directory, so relative
    // paths in the tests resolve under base; TearDown goes back to home before removing it.
    void SetUp() override
    {
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        base = make_canonical_temp_dir("kestal-util-identity");
        ASSERT_EQ(chdir(base.c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(home), 0);
        remove_tree(base);
    }
    char home[PATH_MAX];
    std::string base;
};

TEST_F(FileIdentityTest, ComputedEntries)
{
    struct identity_case {
        const char *path;
        const char *name;  // null: no name entry
        std::string directory;
    };
    // The directory entry is absolute, ends in a slash and is normalised against the working
    // directory: "x/../y/./b.c" gives base + "/y/". A path ending in a slash yields no name.
    const identity_case cases[] = {
        {"x/a.c", "a.c", base + "/x/"},
        {"a.c", "a.c", base + "/"},
        {"/etc", "etc", "/"},
        {"/usr/include/stdio.h", "stdio.h", "/usr/include/"},
        {"x/../y/./b.c", "b.c", base + "/y/"},
        {"x/", nullptr, base + "/x/"},
    };
    for (const auto &c : cases) {
        // Preset to a non-null value so that the "x/" case proves file_identity_compute writes
        // null.
        strtab_entry *name = reinterpret_cast<strtab_entry *>(1);
        strtab_entry *directory = nullptr;
        file_identity_compute(c.path, &name, &directory);
        if (c.name) {
            ASSERT_NE(name, nullptr) << c.path;
            EXPECT_STREQ(name->text, c.name);
            EXPECT_EQ(strtab_find(c.name, nullptr), name) << "interned in the process-wide table";
        } else {
            EXPECT_EQ(name, nullptr) << c.path;
        }
        ASSERT_NE(directory, nullptr) << c.path;
        EXPECT_EQ(std::string(directory->text), c.directory) << c.path;
        EXPECT_EQ(strtab_find(c.directory.c_str(), nullptr), directory);
    }
}

TEST_F(FileIdentityTest, EqualityTable)
{
    // Two paths are equal when their name and directory both match: "x/a.c" equals its absolute
    // form, while "/a.c" and "a.c" differ because base is not the root.
    const std::string absolute = base + "/x/a.c";
    const struct {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"x/a.c", "x/a.c", true},    {"x/a.c", "x/b.c", false},      {"x/a.c", "y/a.c", false},
        {"x/a.c", absolute, true},   {"x/a.c", "./x/../x/a.c", true}, {"x/", "x/", true},
        {"x/", "y/", false},         {"a.c", "x/a.c", false},        {"/a.c", "a.c", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(file_identity_equal(c.a.c_str(), c.b.c_str()), c.equal) << c.a << " | " << c.b;
}

TEST_F(FileIdentityTest, CacheKeepsTheLastPath)
{
    // A second directory lets the test change the working directory and see whether an identity is
    // computed again.
    const std::string other = make_canonical_temp_dir("kestal-util-identity-other");
    strtab_entry *name, *first_dir, *dir;
    file_identity("rel.c", &name, &first_dir);
    EXPECT_EQ(std::string(first_dir->text), base + "/");

    ASSERT_EQ(chdir(other.c_str()), 0);
    // The same path text: the identity computed before the change.
    file_identity("rel.c", &name, &dir);
    EXPECT_EQ(dir, first_dir);
    // Another path in between makes the next call compute again.
    file_identity("other.c", &name, &dir);
    EXPECT_EQ(std::string(dir->text), other + "/");
    // "other.c" displaced "rel.c" from the cache, so "rel.c" is now resolved under other.
    file_identity("rel.c", &name, &dir);
    EXPECT_EQ(std::string(dir->text), other + "/");
    EXPECT_STREQ(name->text, "rel.c");
    ASSERT_EQ(chdir(base.c_str()), 0);
    remove_tree(other);
}

TEST_F(FileIdentityTest, FreeingTheProcessTableClearsTheCache)
{
    strtab_entry *name, *directory;
    file_identity("x/a.c", &name, &directory);
    // Releasing the process-wide table frees the entries the cache still holds for "x/a.c".
    strtab_free(nullptr);
    // With the cache still pointing at released entries this would read
    // freed memory and hand them out again.
    file_identity("x/a.c", &name, &directory);
    // The second call computes again and interns fresh entries, which are the ones now found in
    // the process-wide table.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(strtab_find("a.c", nullptr), name);
    EXPECT_EQ(strtab_find((base + "/x/").c_str(), nullptr), directory);
    EXPECT_TRUE(file_identity_equal("x/a.c", "x/./a.c"));
}

}  // namespace
