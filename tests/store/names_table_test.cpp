// The names table: every distinct name of a key in the order added, the
// first name of a key as before, and the shared keys in the order of their
// first names, also when a later key becomes shared first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "store/names_catalogue.h"
#include "store/vlm_store.h"
#include "tests/support/process.h"

namespace {

std::vector<std::string> names_of(const vlm_names &names, uint32_t key)
{
    std::vector<std::string> out;
    for (const char *name = vlm_names_find(&names, key); name != nullptr; name = vlm_names_next(&names, name))
        out.push_back(name);
    return out;
}

void add_another(vlm_names *names, uint32_t key, const std::string &name, bool expect_added)
{
    bool added = !expect_added;
    ASSERT_EQ(vlm_names_add_another(names, key, name.c_str(), name.size(), &added), 0);
    EXPECT_EQ(added, expect_added) << name;
}

TEST(NamesTable, KeepsEveryDistinctNameOfAKeyInOrder)
{
    vlm_names names;
    add_another(&names, 7, "a.c", true);
    add_another(&names, 9, "x.c", true);
    add_another(&names, 9, "y.c", true);  // key 9 becomes shared before key 7
    add_another(&names, 7, "b.c", true);
    add_another(&names, 7, "a.c", false);  // a name once per key
    add_another(&names, 7, "c.c", true);
    add_another(&names, 9, "x.c", false);
    // A name of another key is that key's own.
    add_another(&names, 11, "a.c", true);
    // Growth of the text and the tables keeps every chain.
    for (int i = 0; i < 500; ++i)
        add_another(&names, 1000 + static_cast<uint32_t>(i % 50), "n" + std::to_string(i), true);

    EXPECT_EQ(names_of(names, 7), (std::vector<std::string>{"a.c", "b.c", "c.c"}));
    EXPECT_EQ(names_of(names, 9), (std::vector<std::string>{"x.c", "y.c"}));
    EXPECT_EQ(names_of(names, 11), (std::vector<std::string>{"a.c"}));
    EXPECT_EQ(names_of(names, 1049).size(), 10u);
    EXPECT_EQ(names_of(names, 1049).back(), "n499");
    EXPECT_EQ(names_of(names, 12), std::vector<std::string>());
    EXPECT_TRUE(vlm_names_is_shared(&names, 7));
    EXPECT_FALSE(vlm_names_is_shared(&names, 11));
    EXPECT_FALSE(vlm_names_is_shared(&names, 12));

    // Shared keys in the order of their first names: 7 (a.c) before 9.
    std::vector<uint32_t> shared(names.shared, names.shared + names.shared_count);
    std::vector<uint32_t> expected = {7, 9};
    for (uint32_t k = 1000; k < 1050; ++k)
        expected.push_back(k);
    EXPECT_EQ(shared, expected);

    // vlm_names_add keeps the first name only, as before.
    bool added = true;
    ASSERT_EQ(vlm_names_add(&names, 11, "z.c", 3, &added), 0);
    EXPECT_FALSE(added);
    EXPECT_EQ(names_of(names, 11), (std::vector<std::string>{"a.c"}));
    vlm_names_free(&names);
    EXPECT_EQ(names.shared_count, 0u);
    EXPECT_EQ(vlm_names_find(&names, 7), nullptr);
}

// Reading a catalogue: the first line of a key names it whatever its name;
// a later line adds its name only when that name is keyed to the key (the
// two shadow.mo paths share one), once, and never a name of another key.
TEST(NamesTable, CatalogueKeepsTheNamesKeyedToASharedKey)
{
    const std::string nb = "locale/nb/LC_MESSAGES/shadow.mo", nn = "locale/nn/LC_MESSAGES/shadow.mo";
    uint32_t key = 0, key_nn = 0, key_other = 0;
    ASSERT_EQ(vlm_file_key(nb.c_str(), &key), 0);
    ASSERT_EQ(vlm_file_key(nn.c_str(), &key_nn), 0);
    ASSERT_EQ(vlm_file_key("other.c", &key_other), 0);
    ASSERT_EQ(key, key_nn);
    ASSERT_NE(key, key_other);
    auto line = [](uint32_t k, const std::string &name) {
        char text[16];
        snprintf(text, sizeof text, "0x%08x", k);
        return std::string(text) + "\t" + name + "\n";
    };
    const std::string dir = make_temp_dir("vlm-names-table-");
    const std::string file = dir + "/m.u.1.names";
    struct catalogue_case {
        const char *what;
        std::string text;
        std::vector<std::string> names;  // of key
    };
    const catalogue_case cases[] = {
        {"two names", line(key, nb) + line(key_other, "other.c") + line(key, nn), {nb, nn}},
        {"a name twice", line(key, nb) + line(key, nn) + line(key, nb) + line(key, nn), {nb, nn}},
        {"a later name of another key", line(key, nb) + line(key, "other.c"), {nb}},
        {"a first name of another key", line(key, "first") + line(key, nn) + line(key, "second"), {"first", nn}},
    };
    for (const catalogue_case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file_bytes(file, c.text);
        vlm_names names;
        ASSERT_EQ(vlm_names_read_catalogue(&names, file.c_str()), VLM_NAMES_READ_OK);
        EXPECT_EQ(names_of(names, key), c.names);
        EXPECT_EQ(names.shared_count, c.names.size() > 1 ? 1u : 0u);
        vlm_names_free(&names);
    }
    remove_tree(dir);
}

}  // namespace
