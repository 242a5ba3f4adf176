// The key table file beside an index: what a lookup answers after a
// rebuild, after inserts, after a writer that does not keep the table, and
// after each kind of damage (which must be found, never answered from); the
// fingerprint hash against its published vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "store/coding.h"
#include "store/key_table_file.h"
#include "store/key_table_format.h"
#include "store/name_fingerprint.h"
#include "store/names_catalogue.h"
#include "store/store_names.h"
#include "tests/support/process.h"

namespace {

// SipHash-2-4 of the bytes 0, 1, ..., n - 1 under the key 0, 1, ..., 15, for
// n from 0 to 63, as its authors publish them.
const uint64_t siphash_vectors[64] = {
    0x726fdb47dd0e0e31ull, 0x74f839c593dc67fdull, 0x0d6c8009d9a94f5aull, 0x85676696d7fb7e2dull,
    0xcf2794e0277187b7ull, 0x18765564cd99a68dull, 0xcbc9466e58fee3ceull, 0xab0200f58b01d137ull,
    0x93f5f5799a932462ull, 0x9e0082df0ba9e4b0ull, 0x7a5dbbc594ddb9f3ull, 0xf4b32f46226bada7ull,
    0x751e8fbc860ee5fbull, 0x14ea5627c0843d90ull, 0xf723ca908e7af2eeull, 0xa129ca6149be45e5ull,
    0x3f2acc7f57c29bdbull, 0x699ae9f52cbe4794ull, 0x4bc1b3f0968dd39cull, 0xbb6dc91da77961bdull,
    0xbed65cf21aa2ee98ull, 0xd0f2cbb02e3b67c7ull, 0x93536795e3a33e88ull, 0xa80c038ccd5ccec8ull,
    0xb8ad50c6f649af94ull, 0xbce192de8a85b8eaull, 0x17d835b85bbb15f3ull, 0x2f2e6163076bcfadull,
    0xde4daaaca71dc9a5ull, 0xa6a2506687956571ull, 0xad87a3535c49ef28ull, 0x32d892fad841c342ull,
    0x7127512f72f27cceull, 0xa7f32346f95978e3ull, 0x12e0b01abb051238ull, 0x15e034d40fa197aeull,
    0x314dffbe0815a3b4ull, 0x027990f029623981ull, 0xcadcd4e59ef40c4dull, 0x9abfd8766a33735cull,
    0x0e3ea96b5304a7d0ull, 0xad0c42d6fc585992ull, 0x187306c89bc215a9ull, 0xd4a60abcf3792b95ull,
    0xf935451de4f21df2ull, 0xa9538f0419755787ull, 0xdb9acddff56ca510ull, 0xd06c98cd5c0975ebull,
    0xe612a3cb9ecba951ull, 0xc766e62cfcadaf96ull, 0xee64435a9752fe72ull, 0xa192d576b245165aull,
    0x0a8787bf8ecb74b2ull, 0x81b3e73d20b49b6full, 0x7fa8220ba3b2eceaull, 0x245731c13ca42499ull,
    0xb78dbfaf3a8d83bdull, 0xea1ad565322a1a0bull, 0x60e61c23a3795013ull, 0x6606d7e446282b93ull,
    0x6ca4ecb15c5f91e1ull, 0x9f626da15c9625f3ull, 0xe51b38608ef25f57ull, 0x958a324ceb064572ull,
};

TEST(NameFingerprint, SipHashGivesThePublishedVectors)
{
    unsigned char key[VLM_SIPHASH_KEY_SIZE];
    unsigned char message[64];
    for (unsigned i = 0; i < 16; ++i)
        key[i] = static_cast<unsigned char>(i);
    for (unsigned i = 0; i < 64; ++i)
        message[i] = static_cast<unsigned char>(i);
    for (size_t n = 0; n < 64; ++n)
        EXPECT_EQ(vlm_siphash24(key, message, n), siphash_vectors[n]) << n << " bytes";
}

TEST(NameFingerprint, DependsOnEveryByteAndTheLength)
{
    const std::string name = "src/module/a.c";
    const uint64_t whole = vlm_name_fingerprint(name.data(), name.size());
    EXPECT_EQ(vlm_name_fingerprint(name.data(), name.size()), whole);
    // A name with a zero byte inside or after it is another name.
    const std::string with_zero = name + std::string(1, '\0');
    EXPECT_NE(vlm_name_fingerprint(with_zero.data(), with_zero.size()), whole);
    EXPECT_NE(vlm_name_fingerprint(name.data(), name.size() - 1), whole);
    for (size_t i = 0; i < name.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = name;
            changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
            EXPECT_NE(vlm_name_fingerprint(changed.data(), changed.size()), whole) << i << " " << bit;
        }
    // The checks of the table are keyed apart from the names.
    EXPECT_NE(vlm_keys_check_hash(name.data(), name.size()), whole);
}

TEST(KeyTableNames, SiblingOfAnIndexIsTheKeysFile)
{
    EXPECT_EQ(vlm_store_sibling_name("/root dir/build_time.ann.3.idx", VLM_KEYS_ENDING),
              "/root dir/build_time.ann.3.keys");
    EXPECT_EQ(vlm_store_sibling_name("m.u.1.vlm", VLM_KEYS_ENDING), "m.u.1.keys");
}

// What a lookup gives for one key: its entry and its names' fingerprints,
// sorted (absent: entry -1).
struct answer {
    long entry = -1;
    std::vector<uint64_t> fingerprints;
    bool operator==(const answer &o) const { return entry == o.entry && fingerprints == o.fingerprints; }
};

std::ostream &operator<<(std::ostream &out, const answer &a)
{
    out << "entry " << a.entry << " names";
    for (uint64_t f : a.fingerprints)
        out << " " << std::hex << f << std::dec;
    return out;
}

uint64_t fingerprint(const std::string &name)
{
    return vlm_name_fingerprint(name.data(), name.size());
}

// A store's index, names catalogue and key table in a directory of their own
// (below a 0700 directory, with a space in its path).
class KeyTableFile : public ::testing::Test {
protected:
    std::string dir;
    std::string index_name, db_name, names_name, keys_name;
    int index_fd = -1;
    vlm_keys_table table;

    void SetUp() override
    {
        dir = make_temp_dir("vlm keys-");
        ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
        const std::string base = dir + "/build time.ann.1";
        index_name = base + VLM_INDEX_ENDING;
        db_name = base + VLM_DB_ENDING;
        names_name = base + VLM_NAMES_ENDING;
        keys_name = vlm_store_sibling_name(index_name, VLM_KEYS_ENDING);
        write_file_bytes(db_name, "");
        write_file_bytes(index_name, "");
        open_index();
    }

    void TearDown() override
    {
        vlm_keys_close(&table);
        if (index_fd >= 0)
            close(index_fd);
        remove_tree(dir);
    }

    void open_index()
    {
        if (index_fd >= 0)
            close(index_fd);
        index_fd = open(index_name.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(index_fd, 0);
    }

    static std::string entry_bytes(uint32_t key, uint32_t offset)
    {
        std::string bytes(8, '\0');
        vlm_put_le32(reinterpret_cast<unsigned char *>(&bytes[0]), key);
        vlm_put_le32(reinterpret_cast<unsigned char *>(&bytes[4]), offset);
        return bytes;
    }

    // Appends an entry of each key to the index, as a writer does.
    void append_entries(const std::vector<uint32_t> &keys)
    {
        std::string bytes;
        const uint64_t entries = read_file_bytes(index_name).size() / 8;
        for (size_t i = 0; i < keys.size(); ++i)
            bytes += entry_bytes(keys[i], static_cast<uint32_t>(16 * (entries + i)));
        ASSERT_EQ(pwrite(index_fd, bytes.data(), bytes.size(), static_cast<off_t>(8 * entries)),
                  static_cast<ssize_t>(bytes.size()));
    }

    void append_catalogue(uint32_t key, const std::string &name)
    {
        ASSERT_EQ(vlm_names_append(names_name.c_str(), key, name.c_str()), 0);
    }

    void rebuild(bool with_catalogue = true)
    {
        vlm_keys_close(&table);
        ASSERT_EQ(vlm_keys_rebuild(keys_name.c_str(), index_fd, with_catalogue ? names_name.c_str() : nullptr,
                                   db_name.c_str(), &table),
                  0)
            << strerror(errno);
        ASSERT_GE(table.fd, 0);
    }

    // Opens the table; errno of a refusal, or 0.
    int reopen()
    {
        vlm_keys_close(&table);
        return vlm_keys_open(keys_name.c_str(), index_fd, &table) == 0 ? 0 : errno;
    }

    answer lookup(uint32_t key)
    {
        vlm_keys_match match;
        answer a;
        EXPECT_EQ(vlm_keys_lookup(&table, key, 0, &match), 0) << std::hex << key << " " << strerror(errno);
        if (!match.found) {
            EXPECT_EQ(match.names, 0u);
            return a;
        }
        EXPECT_GE(match.names, 1u);
        a.entry = match.entry;
        for (size_t i = 0; i < std::min<size_t>(match.names, VLM_KEYS_LISTED_NAMES); ++i)
            a.fingerprints.push_back(match.fingerprints[i]);
        std::sort(a.fingerprints.begin(), a.fingerprints.end());
        return a;
    }

    std::map<uint32_t, answer> answers(const std::vector<uint32_t> &keys)
    {
        std::map<uint32_t, answer> out;
        for (uint32_t key : keys)
            out[key] = lookup(key);
        return out;
    }

    // The header as the file holds it.
    vlm_keys_header header_on_disk()
    {
        const std::string bytes = read_file_bytes(keys_name);
        vlm_keys_header h;
        EXPECT_GE(bytes.size(), size_t(VLM_KEYS_HEADER_SIZE));
        EXPECT_TRUE(bytes.size() >= VLM_KEYS_HEADER_SIZE &&
                    vlm_decode_keys_header(reinterpret_cast<const unsigned char *>(bytes.data()), &h));
        return h;
    }

    // The slots of the file, decoded (a slot whose check fails: entry
    // UINT32_MAX).
    std::vector<vlm_keys_slot> file_slots()
    {
        const std::string bytes = read_file_bytes(keys_name);
        std::vector<vlm_keys_slot> out;
        for (uint64_t n = 0; vlm_keys_slot_position(n + 1) <= bytes.size(); ++n) {
            vlm_keys_slot slot;
            const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()) + vlm_keys_slot_position(n);
            if (!vlm_decode_keys_slot(p, n, &slot))
                slot.entry = UINT32_MAX;
            out.push_back(slot);
        }
        return out;
    }

    // Slot numbers that hold key.
    std::vector<uint32_t> slots_of(uint32_t key)
    {
        std::vector<uint32_t> out;
        const std::vector<vlm_keys_slot> slots = file_slots();
        for (size_t n = 0; n < slots.size(); ++n)
            if (slots[n].entry != 0 && slots[n].entry != UINT32_MAX && slots[n].key == key)
                out.push_back(static_cast<uint32_t>(n));
        return out;
    }

    // The number of the first empty slot.
    uint32_t first_empty_slot()
    {
        const std::vector<vlm_keys_slot> slots = file_slots();
        uint32_t n = 0;
        while (n < slots.size() && slots[n].entry != 0)
            ++n;
        EXPECT_LT(n, slots.size());
        return n;
    }

    // Writes slot, with a check that holds, as slot number n.
    void put_slot(uint32_t n, const vlm_keys_slot &slot)
    {
        std::string bytes = read_file_bytes(keys_name);
        ASSERT_LE(vlm_keys_slot_position(n + 1), bytes.size());
        vlm_encode_keys_slot(slot, n, reinterpret_cast<unsigned char *>(&bytes[vlm_keys_slot_position(n)]));
        write_file_bytes(keys_name, bytes);
    }

    // Writes header, with a check that holds.
    void put_header(const vlm_keys_header &h)
    {
        std::string bytes = read_file_bytes(keys_name);
        ASSERT_GE(bytes.size(), size_t(VLM_KEYS_HEADER_SIZE));
        vlm_encode_keys_header(h, reinterpret_cast<unsigned char *>(&bytes[0]));
        write_file_bytes(keys_name, bytes);
    }

    // The first empty slot at or after slot n, wrapping.
    uint32_t empty_from(uint32_t n)
    {
        const std::vector<vlm_keys_slot> slots = file_slots();
        while (slots.at(n).entry != 0)
            n = (n + 1) % static_cast<uint32_t>(slots.size());
        return n;
    }

    // XORs the byte at position of the table with mask (not 0).
    void poke(uint64_t position, unsigned char mask)
    {
        std::string bytes = read_file_bytes(keys_name);
        ASSERT_LT(position, bytes.size());
        bytes[position] = static_cast<char>(bytes[position] ^ mask);
        write_file_bytes(keys_name, bytes);
    }
};

// n distinct keys shaped as file keys are: the low bit clear, many differing
// in a few high or low bits only.
std::vector<uint32_t> make_keys(size_t n)
{
    std::vector<uint32_t> keys;
    std::set<uint32_t> seen;
    for (size_t i = 0; keys.size() < n; ++i) {
        const uint32_t k = static_cast<uint32_t>(i);
        const uint32_t key = i % 3 == 0 ? k << 1 : i % 3 == 1 ? (k << 20) | 0x80000u : ~(k << 1) & ~1u;
        if (seen.insert(key).second)
            keys.push_back(key);
    }
    return keys;
}

// Keys whose home slot in a table of slot_count slots is home.
std::vector<uint32_t> keys_at_home(uint32_t home, uint32_t slot_count, size_t n)
{
    std::vector<uint32_t> keys;
    for (uint32_t k = 2; keys.size() < n; k += 2)
        if (vlm_keys_home_slot(k, slot_count) == home)
            keys.push_back(k);
    return keys;
}

TEST_F(KeyTableFile, BuildsAndLooksUpEveryKeyAtSeveralSizes)
{
    size_t held = 0;
    for (const size_t size : {size_t(0), size_t(1), size_t(8), size_t(9), size_t(1000), size_t(100000)}) {
        SCOPED_TRACE(size);
        const std::vector<uint32_t> keys = make_keys(size);
        ASSERT_EQ(ftruncate(index_fd, 0), 0);
        append_entries(keys);
        // A later entry of a key already in the index does not count: the
        // first wins, as in the add's scan.
        if (!keys.empty())
            append_entries({keys.front()});
        rebuild();
        const vlm_keys_header h = header_on_disk();
        EXPECT_EQ(h.index_length, 8 * (keys.size() + (keys.empty() ? 0 : 1)));
        EXPECT_EQ(h.used, keys.size());
        EXPECT_GE(h.slot_count, 16u);
        EXPECT_EQ(h.slot_count & (h.slot_count - 1), 0u);
        EXPECT_LE(2 * h.used, h.slot_count);
        EXPECT_EQ(read_file_bytes(keys_name).size(), vlm_keys_file_size(h.slot_count));
        for (size_t i = 0; i < keys.size(); ++i) {
            vlm_keys_match match;
            ASSERT_EQ(vlm_keys_lookup(&table, keys[i], 0, &match), 0);
            ASSERT_TRUE(match.found) << i;
            ASSERT_EQ(match.entry, i);
            ASSERT_EQ(match.names, 1u);
            ASSERT_EQ(match.fingerprints[0], 0u);
        }
        // Keys not in the index, among them the neighbours of stored keys.
        for (const uint32_t absent : {1u, 3u, 0x12345671u, 0xFFFFFFFFu})
            EXPECT_EQ(lookup(absent).entry, -1) << absent;
        EXPECT_EQ(vlm_keys_check(&table, index_fd), 0) << strerror(errno);
        held = keys.size();
    }
    EXPECT_EQ(held, 100000u);
}

// Keys that share a home slot sit one after the other, across the groups
// read at once and around the end of the table; each is found, and so is
// the absence of another key of that home.
TEST_F(KeyTableFile, KeysSharingSlotsAreFoundAcrossGroupsAndTheEnd)
{
    for (const uint32_t home : {0u, 5u, 13u, 15u}) {
        SCOPED_TRACE(home);
        const std::vector<uint32_t> keys = keys_at_home(home, 16, 8);
        std::vector<uint32_t> stored(keys.begin(), keys.begin() + 7);
        ASSERT_EQ(ftruncate(index_fd, 0), 0);
        append_entries(stored);
        rebuild();
        ASSERT_EQ(header_on_disk().slot_count, 16u);
        // The keys fill the seven slots from their home on, wrapping at 16.
        std::set<uint32_t> taken, wanted;
        for (size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(lookup(stored[i]).entry, static_cast<long>(i));
            for (uint32_t n : slots_of(stored[i]))
                taken.insert(n);
            wanted.insert((home + static_cast<uint32_t>(i)) % 16);
        }
        EXPECT_EQ(taken, wanted);
        EXPECT_EQ(lookup(keys[7]).entry, -1);
        EXPECT_EQ(vlm_keys_check(&table, index_fd), 0);
    }
}

TEST_F(KeyTableFile, KeepsEveryNameOfAKeyOnce)
{
    const uint32_t shared = 0x00ABC000u, plain = 0x00DEF000u, elsewhere = 0x00FED000u, many = 0x01000000u;
    append_entries({plain, shared, many});
    // Two names of one key, one of them twice; a name with a tab (escaped in
    // the catalogue, fingerprinted as passed); a line for a key that has no
    // entry; none for plain.
    append_catalogue(shared, "src/a.c");
    append_catalogue(shared, "gen/a\tb.c");
    append_catalogue(shared, "src/a.c");
    append_catalogue(elsewhere, "other.c");
    std::vector<uint64_t> many_names;
    for (int i = 0; i < 11; ++i) {
        append_catalogue(many, "n" + std::to_string(i));
        many_names.push_back(fingerprint("n" + std::to_string(i)));
    }
    rebuild();

    std::vector<uint64_t> both = {fingerprint("src/a.c"), fingerprint("gen/a\tb.c")};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(lookup(shared), (answer{1, both}));
    EXPECT_EQ(lookup(plain), (answer{0, {0}}));
    EXPECT_EQ(lookup(elsewhere).entry, -1);
    vlm_keys_match match;
    ASSERT_EQ(vlm_keys_lookup(&table, many, many_names[10], &match), 0);
    EXPECT_EQ(match.names, 11u);
    EXPECT_TRUE(match.has_name);  // found beyond the names listed
    ASSERT_EQ(vlm_keys_lookup(&table, shared, fingerprint("src/a.c"), &match), 0);
    EXPECT_TRUE(match.has_name);
    ASSERT_EQ(vlm_keys_lookup(&table, shared, fingerprint("src/b.c"), &match), 0);
    EXPECT_FALSE(match.has_name);
    ASSERT_EQ(vlm_keys_lookup(&table, plain, 0, &match), 0);
    EXPECT_FALSE(match.has_name);  // an unknown name is no name

    // A third name adds a slot; the same name again changes no byte.
    ASSERT_EQ(vlm_keys_insert(&table, shared, 1, fingerprint("src/c.c")), 0);
    const std::string after_third = read_file_bytes(keys_name);
    ASSERT_EQ(vlm_keys_insert(&table, shared, 1, fingerprint("src/c.c")), 0);
    ASSERT_EQ(vlm_keys_insert(&table, shared, 1, 0), 0);
    EXPECT_EQ(read_file_bytes(keys_name), after_third);
    both.push_back(fingerprint("src/c.c"));
    std::sort(both.begin(), both.end());
    EXPECT_EQ(lookup(shared), (answer{1, both}));

    // A known name takes the place of the unknown one, in the same slot.
    const std::vector<uint32_t> plain_slots = slots_of(plain);
    const uint64_t used = header_on_disk().used;
    ASSERT_EQ(vlm_keys_insert(&table, plain, 0, fingerprint("p.c")), 0);
    EXPECT_EQ(lookup(plain), (answer{0, {fingerprint("p.c")}}));
    EXPECT_EQ(slots_of(plain), plain_slots);
    EXPECT_EQ(header_on_disk().used, used);

    // A key at another entry than its own, or an entry past the next one, is
    // refused with nothing written.
    const std::string before_refusals = read_file_bytes(keys_name);
    EXPECT_EQ(vlm_keys_insert(&table, shared, 0, fingerprint("x.c")), 1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(vlm_keys_insert(&table, 0x77770000u, 4, fingerprint("x.c")), 1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(read_file_bytes(keys_name), before_refusals);

    // The entry just appended: the described length grows with it.
    append_entries({0x77770000u});
    ASSERT_EQ(vlm_keys_insert(&table, 0x77770000u, 3, fingerprint("new.c")), 0);
    EXPECT_EQ(header_on_disk().index_length, 32u);
    EXPECT_EQ(reopen(), 0);
    EXPECT_EQ(lookup(0x77770000u), (answer{3, {fingerprint("new.c")}}));
    EXPECT_EQ(vlm_keys_check(&table, index_fd), 0);
}

// Past half load the table is written afresh at twice the slots, keeping
// the model's mode, every key and name, and no temporary behind.
TEST_F(KeyTableFile, GrowsPastHalfLoad)
{
    rebuild();
    ASSERT_EQ(chmod(keys_name.c_str(), 0640), 0);
    std::vector<uint32_t> keys = make_keys(100);
    uint32_t slots = header_on_disk().slot_count;
    ASSERT_EQ(slots, 16u);
    int growths = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        append_entries({keys[i]});
        ASSERT_EQ(vlm_keys_insert(&table, keys[i], static_cast<uint32_t>(i), fingerprint(std::to_string(i))), 0)
            << i << " " << strerror(errno);
        const vlm_keys_header h = header_on_disk();
        EXPECT_EQ(h.used, i + 1);
        EXPECT_LE(2 * h.used, h.slot_count);
        if (h.slot_count != slots) {
            // Grows only when the next key would pass one half.
            EXPECT_EQ(h.slot_count, 2 * slots) << i;
            EXPECT_EQ(i, slots / 2) << "grew at " << i;
            slots = h.slot_count;
            ++growths;
        }
    }
    EXPECT_EQ(growths, 4);  // 16 -> 32 -> 64 -> 128 -> 256, one step at a time
    EXPECT_EQ(slots, 256u);
    struct stat st;
    ASSERT_EQ(stat(keys_name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_size, static_cast<off_t>(vlm_keys_file_size(256)));
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(lookup(keys[i]), (answer{static_cast<long>(i), {fingerprint(std::to_string(i))}}));
    EXPECT_EQ(vlm_keys_check(&table, index_fd), 0);
    EXPECT_EQ(directory_entries(dir),
              (std::set<std::string>{"build time.ann.1.idx", "build time.ann.1.vlm", "build time.ann.1.keys"}));
}

// A writer that does not keep the table appends entries: the table stays
// valid for what it describes, and a catch-up adds the new keys (names
// unknown) at their entries; a repeated key keeps its first entry.
TEST_F(KeyTableFile, CatchesUpWithEntriesAppendedWithoutIt)
{
    const std::vector<uint32_t> keys = make_keys(30);
    append_entries(std::vector<uint32_t>(keys.begin(), keys.begin() + 5));
    append_catalogue(keys[0], "zero.c");
    rebuild();
    append_entries(std::vector<uint32_t>(keys.begin() + 5, keys.end()));
    append_entries({keys[0], keys[7]});
    // Half an entry: a writer killed inside its write.
    ASSERT_EQ(pwrite(index_fd, "\x01\x02\x03", 3, 8 * 32), 3);

    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(lookup(keys[10]).entry, -1);
    ASSERT_EQ(vlm_keys_catch_up(&table, index_fd), 0) << strerror(errno);
    EXPECT_EQ(header_on_disk().index_length, 8u * 32);
    EXPECT_EQ(lookup(keys[0]), (answer{0, {fingerprint("zero.c")}}));
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_EQ(lookup(keys[i]), (answer{static_cast<long>(i), {0}})) << i;
    EXPECT_EQ(vlm_keys_check(&table, index_fd), 0);
    // Nothing more to catch up: no byte changes.
    const std::string caught_up = read_file_bytes(keys_name);
    ASSERT_EQ(vlm_keys_catch_up(&table, index_fd), 0);
    EXPECT_EQ(read_file_bytes(keys_name), caught_up);
    // What a rebuild answers.
    const auto caught = answers(keys);
    rebuild();
    EXPECT_EQ(answers(keys), caught);
}

// Each kind of damage is found (by the open, the lookup of a key whose
// probe meets it, or the check), and a rebuild answers as before.
TEST_F(KeyTableFile, DamageIsFoundAndARebuildAnswersAsBefore)
{
    const std::vector<uint32_t> keys = make_keys(40);
    append_entries(keys);
    for (size_t i = 0; i < keys.size(); i += 3)
        append_catalogue(keys[i], "file" + std::to_string(i) + ".c");
    append_catalogue(keys[3], "again3.c");
    rebuild();
    std::vector<uint32_t> asked = keys;
    asked.push_back(0x12340000u);
    const std::map<uint32_t, answer> expected = answers(asked);
    const vlm_keys_header h = header_on_disk();
    const uint64_t size = vlm_keys_file_size(h.slot_count);
    const uint32_t used_slot = slots_of(keys[5]).at(0);
    const uint32_t empty_slot = first_empty_slot();
    std::mt19937 random(20261213);
    const auto random_mask = [&] { return static_cast<unsigned char>(1 + random() % 255); };

    // How the damage is found.
    enum found_by { at_open, at_lookup, at_check };
    struct damage_case {
        std::string what;
        std::function<void()> damage;
        found_by found;
        int error_number;
    };
    std::vector<damage_case> cases;
    cases.push_back({"deleted", [&] { ASSERT_EQ(unlink(keys_name.c_str()), 0); }, at_open, ENOENT});
    for (const uint64_t cut : {uint64_t(0), uint64_t(7), uint64_t(VLM_KEYS_HEADER_SIZE - 1),
                               uint64_t(VLM_KEYS_HEADER_SIZE), uint64_t(VLM_KEYS_HEADER_SIZE + 24 * 3 + 5), size - 24,
                               size - 1})
        cases.push_back({"cut at " + std::to_string(cut),
                         [&, cut] { ASSERT_EQ(truncate(keys_name.c_str(), static_cast<off_t>(cut)), 0); },
                         at_open, EBADMSG});
    cases.push_back({"one byte more",
                     [&] { write_file_bytes(keys_name, read_file_bytes(keys_name) + std::string(1, '\0')); },
                     at_open, EBADMSG});
    for (uint64_t at = 0; at < VLM_KEYS_HEADER_SIZE; at += 4)
        cases.push_back({"header byte " + std::to_string(at), [&, at] { poke(at, random_mask()); }, at_open,
                         EBADMSG});
    for (uint64_t at = 0; at < VLM_KEYS_SLOT_SIZE; at += 3)
        cases.push_back({"used slot byte " + std::to_string(at),
                         [&, at] { poke(vlm_keys_slot_position(used_slot) + at, random_mask()); }, at_lookup,
                         EBADMSG});
    cases.push_back({"empty slot byte",
                     [&] { poke(vlm_keys_slot_position(empty_slot) + 17, random_mask()); }, at_check, EBADMSG});
    cases.push_back({"slots swapped",
                     [&] {
                         std::string bytes = read_file_bytes(keys_name);
                         const size_t a = vlm_keys_slot_position(used_slot), b = vlm_keys_slot_position(empty_slot);
                         for (size_t i = 0; i < VLM_KEYS_SLOT_SIZE; ++i)
                             std::swap(bytes[a + i], bytes[b + i]);
                         write_file_bytes(keys_name, bytes);
                     },
                     at_check, EBADMSG});
    // A slot's bytes copied whole to the empty slot that ends its probe:
    // its check names the other slot.
    cases.push_back({"slot copied further on",
                     [&] {
                         std::string bytes = read_file_bytes(keys_name);
                         const uint32_t to = empty_from(used_slot);
                         bytes.replace(vlm_keys_slot_position(to), VLM_KEYS_SLOT_SIZE,
                                       bytes.substr(vlm_keys_slot_position(used_slot), VLM_KEYS_SLOT_SIZE));
                         write_file_bytes(keys_name, bytes);
                     },
                     at_lookup, EBADMSG});
    // A second name of a key written, with checks that hold and the used
    // count raised, where no probe of the key reaches it.
    cases.push_back({"name out of reach",
                     [&] {
                         const uint32_t count = h.slot_count;
                         const uint32_t beyond =
                             empty_from((empty_from(vlm_keys_home_slot(keys[5], count)) + 1) % count);
                         vlm_keys_slot slot;
                         slot.key = keys[5];
                         slot.entry = 6;
                         slot.fingerprint = fingerprint("lost.c");
                         put_slot(beyond, slot);
                         vlm_keys_header more = h;
                         ++more.used;
                         put_header(more);
                     },
                     at_check, EBADMSG});
    cases.push_back({"index replaced by a rename",
                     [&] {
                         const std::string copy = dir + "/copy";
                         write_file_bytes(copy, read_file_bytes(index_name));
                         ASSERT_EQ(rename(copy.c_str(), index_name.c_str()), 0);
                         open_index();
                     },
                     at_open, ESTALE});
    cases.push_back({"index cut shorter", [&] { ASSERT_EQ(ftruncate(index_fd, 8 * 39 + 4), 0); }, at_open, ESTALE});
    cases.push_back({"hard link",
                     [&] { ASSERT_EQ(link(keys_name.c_str(), (dir + "/linked").c_str()), 0); }, at_open, EMLINK});
    cases.push_back({"symbolic link",
                     [&] {
                         const std::string real = dir + "/real";
                         ASSERT_EQ(rename(keys_name.c_str(), real.c_str()), 0);
                         ASSERT_EQ(symlink(real.c_str(), keys_name.c_str()), 0);
                     },
                     at_open, ELOOP});

    const std::string index_bytes = read_file_bytes(index_name);
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.what);
        rebuild();
        c.damage();
        const int opened = reopen();
        if (c.found == at_open) {
            EXPECT_EQ(opened, c.error_number) << strerror(opened);
        } else {
            ASSERT_EQ(opened, 0);
            vlm_keys_match match;
            if (c.found == at_lookup) {
                EXPECT_EQ(vlm_keys_lookup(&table, keys[5], 0, &match), 1);
                EXPECT_EQ(errno, c.error_number);
                // An insert whose probe meets the damage writes nothing.
                const std::string damaged = read_file_bytes(keys_name);
                EXPECT_EQ(vlm_keys_insert(&table, keys[5], 5, fingerprint("more.c")), 1);
                EXPECT_EQ(errno, c.error_number);
                EXPECT_EQ(read_file_bytes(keys_name), damaged);
            }
            EXPECT_EQ(vlm_keys_check(&table, index_fd), 1);
            EXPECT_EQ(errno, c.error_number);
        }
        // The index may have been cut: put it back (same file) and rebuild.
        ASSERT_EQ(pwrite(index_fd, index_bytes.data(), index_bytes.size(), 0),
                  static_cast<ssize_t>(index_bytes.size()));
        for (const char *extra : {"/linked", "/real"})
            unlink((dir + extra).c_str());
        unlink(keys_name.c_str());
        rebuild();
        EXPECT_EQ(answers(asked), expected);
        EXPECT_EQ(vlm_keys_check(&table, index_fd), 0);
    }
}

// An older copy of the table put back after more adds describes a part of
// the same index and of the same catalogue: caught up with both, it answers
// as the table it replaced did, names added since included.
TEST_F(KeyTableFile, StaleCopyIsCaughtUpWithTheIndexAndTheCatalogue)
{
    const std::vector<uint32_t> keys = make_keys(20);
    append_entries(std::vector<uint32_t>(keys.begin(), keys.begin() + 10));
    for (size_t i = 0; i < 10; ++i)
        append_catalogue(keys[i], "f" + std::to_string(i));
    rebuild();
    const std::string old_copy = read_file_bytes(keys_name);
    for (size_t i = 10; i < 20; ++i) {
        append_entries({keys[i]});
        append_catalogue(keys[i], "f" + std::to_string(i));
        ASSERT_EQ(vlm_keys_insert(&table, keys[i], static_cast<uint32_t>(i), fingerprint("f" + std::to_string(i))),
                  0);
    }
    // A second name of a key the old copy knew.
    append_catalogue(keys[3], "g3");
    ASSERT_EQ(vlm_keys_insert(&table, keys[3], 3, fingerprint("g3")), 0);
    const auto current = answers(keys);
    write_file_bytes(keys_name, old_copy);

    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(header_on_disk().index_length, 80u);
    ASSERT_EQ(vlm_keys_catch_up(&table, index_fd), 0);
    for (size_t i = 10; i < 20; ++i)
        EXPECT_EQ(lookup(keys[i]), (answer{static_cast<long>(i), {0}})) << i;
    ASSERT_EQ(vlm_keys_catch_up_names(&table, names_name.c_str()), 0) << strerror(errno);
    EXPECT_EQ(answers(keys), current);
    EXPECT_EQ(header_on_disk().names_length, read_file_bytes(names_name).size());
    EXPECT_EQ(vlm_keys_check(&table, index_fd), 0);
    rebuild();
    EXPECT_EQ(answers(keys), current);
}

// The table is trusted without reading the index only while the index
// keeps the modification time the table's last writer gave it and its
// first and last entries hold the keys the table records; otherwise the
// described entries must still hold the same keys in the same order.
TEST_F(KeyTableFile, TrustsTheIndexOnlyWhileItKeepsItsStamp)
{
    const std::vector<uint32_t> keys = make_keys(30);
    append_entries(keys);
    rebuild(false);
    ASSERT_EQ(vlm_keys_stamp_index(&table, index_fd), 0) << strerror(errno);
    const vlm_keys_header stamped = header_on_disk();
    ASSERT_NE(stamped.index_stamp, 0u) << "the file system keeps nanoseconds";
    const std::map<uint32_t, answer> expected = answers(keys);
    const std::string index_bytes = read_file_bytes(index_name);
    std::string swapped = index_bytes;
    std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8 * 7);
    // Two entries swapped between the ends, which the end keys do not see.
    std::string swapped_inside = index_bytes;
    std::swap_ranges(swapped_inside.begin() + 8, swapped_inside.begin() + 16, swapped_inside.begin() + 8 * 7);
    // The last entry's key swapped with one inside.
    std::string last_swapped = index_bytes;
    std::swap_ranges(last_swapped.end() - 8, last_swapped.end(), last_swapped.begin() + 8 * 7);
    // Every entry another key's, as long: another store's index copied over
    // this one in place.
    std::string other_keys;
    for (const uint32_t key : make_keys(60))
        if (std::find(keys.begin(), keys.end(), key) == keys.end() && other_keys.size() < index_bytes.size())
            other_keys += entry_bytes(key, static_cast<uint32_t>(other_keys.size() * 2));
    ASSERT_EQ(other_keys.size(), index_bytes.size());
    struct timespec stamp_time[2] = {{0, UTIME_OMIT},
                                     {static_cast<time_t>(stamped.index_stamp / 1000000000),
                                      static_cast<long>(stamped.index_stamp % 1000000000)}};

    struct trust_case {
        std::string what;
        std::function<void()> change;
        int error_number;  // of the open
    };
    const std::vector<trust_case> cases = {
        {"untouched", [] {}, 0},
        {"rewritten in place with two keys swapped",
         [&] { ASSERT_EQ(pwrite(index_fd, swapped.data(), swapped.size(), 0), ssize_t(swapped.size())); }, ESTALE},
        // Proves the stamp and the end keys alone are trusted: a change
        // between the ends with the stamp put back is not looked for.
        {"rewritten between the ends with the stamp put back",
         [&] {
             ASSERT_EQ(pwrite(index_fd, swapped_inside.data(), swapped_inside.size(), 0),
                       ssize_t(swapped_inside.size()));
             ASSERT_EQ(futimens(index_fd, stamp_time), 0);
         },
         0},
        // A forged stamp over other keys at either end is caught: the
        // described entries are read and their digest differs.
        {"the first key moved, the stamp put back",
         [&] {
             ASSERT_EQ(pwrite(index_fd, swapped.data(), swapped.size(), 0), ssize_t(swapped.size()));
             ASSERT_EQ(futimens(index_fd, stamp_time), 0);
         },
         ESTALE},
        {"the last key moved, the stamp put back",
         [&] {
             ASSERT_EQ(pwrite(index_fd, last_swapped.data(), last_swapped.size(), 0), ssize_t(last_swapped.size()));
             ASSERT_EQ(futimens(index_fd, stamp_time), 0);
         },
         ESTALE},
        // A header whose end keys are not the index's (its check made
        // whole again) is never trusted by the stamp, so it is written
        // afresh rather than kept for every later add to read the index.
        {"the header's last key not the index's",
         [&] {
             vlm_keys_header wrong = header_on_disk();
             wrong.last_key ^= 0x100u;
             put_header(wrong);
         },
         ESTALE},
        {"the header's first key not the index's",
         [&] {
             vlm_keys_header wrong = header_on_disk();
             wrong.first_key = keys[1];
             put_header(wrong);
         },
         ESTALE},
        {"other keys written in place, as long, the stamp put back",
         [&] {
             ASSERT_EQ(pwrite(index_fd, other_keys.data(), other_keys.size(), 0), ssize_t(other_keys.size()));
             ASSERT_EQ(futimens(index_fd, stamp_time), 0);
         },
         ESTALE},
        // A table without a stamp (nanoseconds not kept, or an index the
        // writer does not own) is never trusted on the time alone, even
        // one the index happens to show.
        {"no stamp recorded, the index's time 0",
         [&] {
             ASSERT_EQ(pwrite(index_fd, swapped.data(), swapped.size(), 0), ssize_t(swapped.size()));
             vlm_keys_header unstamped = header_on_disk();
             unstamped.index_stamp = 0;
             put_header(unstamped);
             const struct timespec zero[2] = {{0, UTIME_OMIT}, {0, 0}};
             ASSERT_EQ(futimens(index_fd, zero), 0);
         },
         ESTALE},
        {"made anew by hand, as long",
         [&] {
             ASSERT_EQ(unlink(index_name.c_str()), 0);
             write_file_bytes(index_name, swapped);
             open_index();
         },
         ESTALE},
        {"an offset moved by a writer that does not keep the table",
         [&] { ASSERT_EQ(pwrite(index_fd, entry_bytes(keys[4], 4000).data(), 8, 8 * 4), 8); }, 0},
        {"entries appended by such a writer", [&] { append_entries({0x7000000u, keys[2]}); }, 0},
    };
    for (const trust_case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file_bytes(index_name, index_bytes);  // in place: the same inode
        open_index();
        rebuild(false);
        ASSERT_EQ(vlm_keys_stamp_index(&table, index_fd), 0);
        stamp_time[1].tv_sec = static_cast<time_t>(header_on_disk().index_stamp / 1000000000);
        stamp_time[1].tv_nsec = static_cast<long>(header_on_disk().index_stamp % 1000000000);
        c.change();
        const int opened = reopen();
        EXPECT_EQ(opened, c.error_number) << strerror(opened);
        if (c.error_number != 0 || c.what.find("put back") != std::string::npos)
            continue;
        ASSERT_EQ(vlm_keys_catch_up(&table, index_fd), 0);
        EXPECT_EQ(vlm_keys_check(&table, index_fd), 0);
        std::map<uint32_t, answer> now = expected;
        if (read_file_bytes(index_name).size() > index_bytes.size())
            now[0x7000000u] = answer{static_cast<long>(keys.size()), {0}};
        std::vector<uint32_t> asked = keys;
        asked.push_back(0x7000000u);
        now.emplace(0x7000000u, answer{});
        EXPECT_EQ(answers(asked), now);
    }
}

// The table takes in the catalogue's whole lines only, and refuses a
// catalogue that no longer holds the lines it took in.
TEST_F(KeyTableFile, CatalogueCatchUpTakesWholeLinesAndNoticesAnotherCatalogue)
{
    append_entries({2, 4});
    append_catalogue(2, "two");
    rebuild();
    const uint64_t first = read_file_bytes(names_name).size();
    EXPECT_EQ(header_on_disk().names_length, first);

    // A line cut short is not taken in; once ended by the next append, the
    // glued piece names nothing and the new line counts.
    write_file_bytes(names_name, read_file_bytes(names_name) + "0x00000004\tfo");
    ASSERT_EQ(vlm_keys_catch_up_names(&table, names_name.c_str()), 0);
    EXPECT_EQ(header_on_disk().names_length, first);
    EXPECT_EQ(lookup(4), (answer{1, {0}}));
    append_catalogue(4, "four");
    ASSERT_EQ(vlm_keys_catch_up_names(&table, names_name.c_str()), 0);
    EXPECT_EQ(lookup(4), (answer{1, {fingerprint("four")}}));
    EXPECT_EQ(header_on_disk().names_length, read_file_bytes(names_name).size());
    // A line of a key without an entry yet is passed over.
    append_catalogue(6, "six");
    ASSERT_EQ(vlm_keys_catch_up_names(&table, names_name.c_str()), 0);
    EXPECT_EQ(lookup(6), answer{});

    const std::string whole = read_file_bytes(names_name);
    struct catalogue_case {
        const char *what;
        std::string bytes;  // empty with remove: no catalogue
        bool remove;
    };
    const catalogue_case cases[] = {
        {"shorter", whole.substr(0, first), false},
        {"missing", "", true},
        {"another with its lines elsewhere", "0x00000002\tto\n" + whole.substr(first - 3), false},
    };
    for (const catalogue_case &c : cases) {
        if (c.remove)
            ASSERT_EQ(unlink(names_name.c_str()), 0);
        else
            write_file_bytes(names_name, c.bytes + "0x00000002\tdeux\n");
        errno = 0;
        EXPECT_EQ(vlm_keys_catch_up_names(&table, names_name.c_str()), 1) << c.what;
        EXPECT_EQ(errno, ESTALE) << c.what;
        write_file_bytes(names_name, whole);
    }
}

// A rebuild takes the database's mode, and a missing catalogue is one
// without lines.
TEST_F(KeyTableFile, RebuildTakesTheModelsModeAndWorksWithoutCatalogue)
{
    ASSERT_EQ(chmod(db_name.c_str(), 0604), 0);
    append_entries({2, 4, 6});
    rebuild();
    struct stat st;
    ASSERT_EQ(stat(keys_name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(lookup(4), (answer{1, {0}}));
    // A rebuild over an existing table replaces it.
    append_catalogue(6, "six");
    rebuild();
    EXPECT_EQ(lookup(6), (answer{2, {fingerprint("six")}}));
    rebuild(false);
    EXPECT_EQ(lookup(6), (answer{2, {0}}));
}

}  // namespace

namespace {

// A run killed after an insert wrote a new key's slot, before the header
// that describes the key's entry (the used count already raised): the slot
// names an entry past the described ones. Such a table is behind the index
// and agrees with it when that entry holds the slot's key first; a slot
// past the described entries that names another key's entry, an entry the
// index does not have, or a key the index holds earlier, does not agree.
TEST_F(KeyTableFile, SlotPastTheDescribedEntriesAgreesOnlyWhenItsEntryHoldsItsKeyFirst)
{
    const std::vector<uint32_t> keys = make_keys(8);
    struct past_case {
        const char *what;
        uint32_t appended;  // the key of the entry appended past the described ones (number 6)
        uint32_t slot_key;  // the key of the slot written for it
        uint32_t slot_entry;  // its entry number + 1
        int expected;       // vlm_keys_check's errno, 0 when it agrees
    };
    const past_case cases[] = {
        {"a new key's slot before its header", keys[6], keys[6], 7, 0},
        {"a slot of an entry the index lacks", keys[6], keys[7], 8, EBADMSG},
        {"a slot naming another key's entry", keys[6], keys[7], 7, EBADMSG},
        {"a slot of a key the index holds earlier", keys[2], keys[2], 7, EBADMSG},
    };
    for (const past_case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ftruncate(index_fd, 0), 0);
        append_entries(std::vector<uint32_t>(keys.begin(), keys.begin() + 6));
        rebuild();
        append_entries({c.appended});
        // What the insert writes before the run is killed: the header with
        // one more slot counted, then the slot.
        vlm_keys_header counted = header_on_disk();
        ++counted.used;
        put_header(counted);
        vlm_keys_slot slot;
        slot.key = c.slot_key;
        slot.entry = c.slot_entry;
        slot.fingerprint = fingerprint("new.c");
        put_slot(empty_from(vlm_keys_home_slot(c.slot_key, counted.slot_count)), slot);

        ASSERT_EQ(reopen(), 0);
        errno = 0;
        EXPECT_EQ(vlm_keys_check(&table, index_fd), c.expected == 0 ? 0 : 1);
        EXPECT_EQ(c.expected == 0 ? 0 : errno, c.expected);
        if (c.expected != 0)
            continue;
        // The next add's catch-up takes the slot as it is, and the table
        // describes the whole index.
        ASSERT_EQ(vlm_keys_catch_up(&table, index_fd), 0) << strerror(errno);
        EXPECT_EQ(header_on_disk().index_length, 8u * 7);
        EXPECT_EQ(lookup(keys[6]), (answer{6, {fingerprint("new.c")}}));
        EXPECT_EQ(vlm_keys_check(&table, index_fd), 0) << strerror(errno);
    }
}

}  // namespace

namespace {

// A header whose checks hold but whose counts disagree with its slots or
// its keys: a used count below the slots in use (later inserts would fill
// the table past its load, up to a probe that never meets an empty slot),
// or a keys digest that is not the described entries'. An index untouched
// since the table was written lets the open take the digest as it is; the
// check reads the entries and finds it. A used count above the slots in use
// is what a run killed between counting a slot and writing it leaves: it
// agrees.
TEST_F(KeyTableFile, CheckFindsAHeaderThatMiscountsItsSlotsOrItsKeys)
{
    const std::vector<uint32_t> keys = make_keys(12);
    struct header_case {
        const char *what;
        std::function<void(vlm_keys_header *)> change;
        int expected;  // vlm_keys_check's errno, 0 when it agrees
    };
    const header_case cases[] = {
        {"as written", [](vlm_keys_header *) {}, 0},
        {"one slot counted too many", [](vlm_keys_header *h) { ++h->used; }, 0},
        {"one slot counted too few", [](vlm_keys_header *h) { --h->used; }, EBADMSG},
        {"no slot counted", [](vlm_keys_header *h) { h->used = 0; }, EBADMSG},
        {"another keys digest", [](vlm_keys_header *h) { h->keys_digest ^= 1; }, EBADMSG},
    };
    for (const header_case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ftruncate(index_fd, 0), 0);
        append_entries(keys);
        rebuild();
        vlm_keys_header h = header_on_disk();
        ASSERT_EQ(h.used, keys.size());
        // Stamped as an add leaves it: the index untouched since.
        struct stat index;
        ASSERT_EQ(fstat(index_fd, &index), 0);
        h.index_stamp = static_cast<uint64_t>(index.st_mtim.tv_sec) * 1000000000u +
                        static_cast<uint64_t>(index.st_mtim.tv_nsec);
        c.change(&h);
        put_header(h);
        ASSERT_EQ(reopen(), 0) << strerror(errno);
        errno = 0;
        EXPECT_EQ(vlm_keys_check(&table, index_fd), c.expected == 0 ? 0 : 1);
        EXPECT_EQ(c.expected == 0 ? 0 : errno, c.expected);
    }
}

}  // namespace
