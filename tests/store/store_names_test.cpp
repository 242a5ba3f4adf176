// The naming rules of store files: building a name, telling a file's part
// by its ending, and reading a name back into metric, user and count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "store/store_names.h"

namespace {

TEST(StoreNames, FileKindByEnding)
{
    struct kind_case {
        const char *name;
        vlm_store_file_kind kind;
    };
    const kind_case cases[] = {
        {"m.u.1.idx", VLM_INDEX_FILE},   {"m.u.1.vlm", VLM_DB_FILE},     {"m.u.1.lck", VLM_LOCK_FILE},
        {"dir/x.vlm", VLM_DB_FILE},      {"a.vlm", VLM_DB_FILE},         {".vlm", VLM_NOT_A_STORE_FILE},
        {"vlm", VLM_NOT_A_STORE_FILE},   {"", VLM_NOT_A_STORE_FILE},     {"m.u.1.VLM", VLM_NOT_A_STORE_FILE},
        {"m.u.1.vlmx", VLM_NOT_A_STORE_FILE}, {"m.u.1.idx.rebuild", VLM_NOT_A_STORE_FILE},
        {"m.u.1_idx", VLM_NOT_A_STORE_FILE},
    };
    for (const kind_case &c : cases)
        EXPECT_EQ(vlm_store_file_kind_of(c.name), c.kind) << c.name;
    EXPECT_EQ(vlm_store_base_of("r/m.u.1.idx"), "r/m.u.1");
}

TEST(StoreNames, ParseNameBackIntoMetricUserAndCount)
{
    struct parse_case {
        const char *name;
        bool parses;
        const char *metric;
        const char *user;
        int count;
    };
    const parse_case cases[] = {
        {"m.u.1", true, "m", "u", 1},
        {"build.time.bob.10", true, "build.time", "bob", 10},  // the user is taken after the last dot
        {"m.u.0", true, "m", "u", 0},
        {"m.u.9999", true, "m", "u", 9999},
        {"m.3", true, "m", "", 3},  // no dot before the count: all metric
        {"m.u.10000", false, "", "", -1},
        {"m.u.01", false, "", "", -1},
        {"m.u.", false, "", "", -1},
        {"m.u.1x", false, "", "", -1},
        {"m.u.-1", false, "", "", -1},
        {"m", false, "", "", -1},
    };
    for (const parse_case &c : cases) {
        vlm_store_name name;
        ASSERT_EQ(vlm_parse_store_name(c.name, &name), c.parses) << c.name;
        if (!c.parses)
            continue;
        EXPECT_EQ(name.metric, c.metric) << c.name;
        EXPECT_EQ(name.user, c.user) << c.name;
        EXPECT_EQ(name.count, c.count) << c.name;
    }
}

// A name built for a run reads back as its parts, through every ending.
TEST(StoreNames, BuiltNamesReadBack)
{
    for (const char *ending : {VLM_INDEX_ENDING, VLM_DB_ENDING, VLM_LOCK_ENDING}) {
        char *built = vlm_store_file_name("/r/oot", "cc.time", "ann", 42, ending);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(std::string(built), std::string("/r/oot/cc.time.ann.42") + ending);
        EXPECT_NE(vlm_store_file_kind_of(built), VLM_NOT_A_STORE_FILE) << ending;
        const std::string base = vlm_store_base_of(built);
        free(built);
        EXPECT_EQ(base, "/r/oot/cc.time.ann.42");
        vlm_store_name name;
        ASSERT_TRUE(vlm_parse_store_name(base.substr(base.rfind('/') + 1), &name));
        EXPECT_EQ(name.metric, "cc.time");
        EXPECT_EQ(name.user, "ann");
        EXPECT_EQ(name.count, 42);
        EXPECT_EQ(base.substr(base.rfind('/') + 1).rfind(vlm_store_name_prefix("cc.time", "ann"), 0), 0u);
    }
}

// The names of a store's other files from one of its files: the labels and
// the names catalogue beside the database, built as the run builds them.
TEST(StoreNames, SiblingNamesOfEveryPart)
{
    const char *parts[] = {VLM_INDEX_ENDING, VLM_DB_ENDING, VLM_LOCK_ENDING};
    const char *wanted[] = {VLM_INDEX_ENDING, VLM_DB_ENDING, VLM_LOCK_ENDING, VLM_NAMES_ENDING, VLM_LABELS_ENDING};
    for (const char *part : parts) {
        for (const char *ending : wanted) {
            char *built = vlm_store_file_name("r o/ot", "m.x", "u", 3, ending);
            ASSERT_NE(built, nullptr);
            const std::string from = std::string("r o/ot/m.x.u.3") + part;
            EXPECT_EQ(vlm_store_sibling_name(from, ending), built) << from << " " << ending;
            EXPECT_EQ(vlm_store_name_with_ending("r o/ot/m.x.u.3", ending), built) << ending;
            free(built);
        }
    }
    EXPECT_EQ(std::string(VLM_LABELS_ENDING), ".labels");
    EXPECT_EQ(vlm_store_file_kind_of("m.u.1.labels"), VLM_NOT_A_STORE_FILE);
}

// The base names of stores: under a root as an add builds its file names
// (the root kept as given, "/" too), and for a name found in a directory
// (the root directory without a doubled slash).
TEST(StoreNames, BaseNamesUnderARootAndInADirectory)
{
    for (const char *root : {"/r/oot", "/", "r o/ot/", "."}) {
        for (const char *ending : {VLM_INDEX_ENDING, VLM_DB_ENDING, VLM_NAMES_ENDING, VLM_LABELS_ENDING}) {
            char *built = vlm_store_file_name(root, "cc/time", "ann", 7, ending);
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(vlm_store_name_with_ending(vlm_store_base_name(root, "cc/time", "ann", 7), ending), built)
                << root << " " << ending;
            free(built);
        }
        const std::string base = vlm_store_base_name(root, "cc/time", "ann", 7);
        const std::string prefix = vlm_store_base_prefix(root, "cc/time", "ann");
        EXPECT_EQ(base, prefix + "7") << root;
        EXPECT_EQ(prefix, std::string(root) + "/" + vlm_store_name_prefix("cc/time", "ann")) << root;
    }
    struct in_case {
        const char *directory;
        const char *base;
    };
    const in_case cases[] = {{"/", "/m.u.1"}, {".", "./m.u.1"}, {"/r o", "/r o/m.u.1"}, {"a/b", "a/b/m.u.1"}};
    for (const in_case &c : cases)
        EXPECT_EQ(vlm_store_base_in(c.directory, "m.u.1"), c.base) << c.directory;
}

// A temporary's name: the directory part given (or none) and ".vlm-" with
// six X for the caller to fill.
TEST(StoreNames, TemporaryNameTemplates)
{
    struct template_case {
        const char *directory;
        size_t length;
        const char *name;
    };
    const template_case cases[] = {
        {nullptr, 0, ".vlm-XXXXXX"},
        {"/", 0, "/.vlm-XXXXXX"},
        {"/r/m.u.1.idx", 2, "/r/.vlm-XXXXXX"},
        {"a b/c/m.u.1.vlm", 5, "a b/c/.vlm-XXXXXX"},
        {"root", 4, "root/.vlm-XXXXXX"},
    };
    for (const template_case &c : cases) {
        char *name = vlm_temporary_name_template(c.directory, c.length);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name), c.name);
        const std::string base = std::string(name).substr(std::string(name).rfind('/') + 1);
        EXPECT_EQ(base.rfind(VLM_REPLACEMENT_PREFIX, 0), 0u) << name;
        free(name);
    }
}

}  // namespace
