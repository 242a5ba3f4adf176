// The search for the store a command line names, as data: what it finds in
// a root, and the status its report gives, for every way it can end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump/read/find_stores.h"
#include "store/store_format.h"
#include "store/store_paths.h"
#include "tests/support/process.h"

namespace {

// A root holding three stores of user ci and one of user cix, set as the store root for each test
// and unset afterwards.
class StoreSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = make_temp_dir("store-search");
        write_file_bytes(root + "/build_time.ci.1.idx", "");
        // Two records of the size for two values: the choice for count 2 shows 2 records, while
        // count 3, which has only an index, shows 0.
        write_file_bytes(root + "/compile.ci.2.vlm", std::string(2 * vlm_record_size(2), '\0'));
        write_file_bytes(root + "/compile.ci.3.idx", "");
        write_file_bytes(root + "/compile.cix.4.idx", "");  // another user that shares the prefix
        // Searches by name look in this root until TearDown passes nullptr.
        vlm_set_store_root(root.c_str());
    }
    void TearDown() override
    {
        vlm_set_store_root(nullptr);
        remove_tree(root);
    }
    std::string root;
};

TEST_F(StoreSearch, EveryEndWithWhatItFoundAndItsStatus)
{
    const std::string in_root_2 = root + "/compile.ci.2.vlm";
    const std::string in_root_odd = root + "/odd.vlm";
    const std::string in_root_gone = root + "/gone.ci.1.vlm";
    const struct {
        const char *path, *metric;
        // -1 gives no count. build_time is found without one because it has only one count.
        int count;
        dump_store_search_end end;
        dump_status status;
        const char *label;                  // FOUND: the store's name
        std::vector<int> counts, records;   // the choices shown
    } cases[] = {
        {nullptr, "build_time", -1, DUMP_STORE_FOUND, DUMP_OK, "build_time.ci.1", {}, {}},
        {nullptr, "compile", 3, DUMP_STORE_FOUND, DUMP_OK, "compile.ci.3", {}, {}},
        {nullptr, "compile", -1, DUMP_STORE_SEVERAL, DUMP_USAGE, nullptr, {2, 3}, {2, 0}},
        {nullptr, "compile", 4, DUMP_STORE_NONE, DUMP_FAILURE, nullptr, {2, 3}, {2, 0}},
        {nullptr, "nothing", -1, DUMP_STORE_NONE, DUMP_FAILURE, nullptr, {}, {}},
        {in_root_2.c_str(), nullptr, -1, DUMP_STORE_FOUND, DUMP_OK, "compile.ci.2", {}, {}},
        {in_root_2.c_str(), nullptr, 3, DUMP_STORE_PATH_OTHER_COUNT, DUMP_FAILURE, nullptr, {}, {}},
        {in_root_odd.c_str(), nullptr, -1, DUMP_STORE_PATH_WITHOUT_COUNT, DUMP_USAGE, nullptr, {}, {}},
        {in_root_odd.c_str(), nullptr, 1, DUMP_STORE_PATH_MISSING, DUMP_FAILURE, nullptr, {}, {}},
        {in_root_gone.c_str(), nullptr, -1, DUMP_STORE_PATH_MISSING, DUMP_FAILURE, nullptr, {}, {}},
    };
    // compile without a count finds counts 2 and 3 but not compile.cix.4, which is a usage status;
    // count 4 finds none yet still lists both. A path's own count must match the one given, and a
    // name without a count needs one.
    for (const auto &c : cases) {
        dump_store_name name;
        name.store_path = c.path;
        name.metric = c.metric;
        name.user = "ci";
        name.count = c.count;
        // Names the case in failure messages by its path (or else its metric) and its count.
        const std::string which = std::string(c.path != nullptr ? c.path : c.metric) + " " + std::to_string(c.count);
        const dump_store_search search = dump_search_store(name);
        EXPECT_EQ(search.end, c.end) << which;
        if (c.label != nullptr)
            EXPECT_EQ(search.files.label, c.label) << which;
        std::vector<int> counts, records;
        for (const dump_store_choice &choice : search.choices) {
            counts.push_back(choice.count);
            records.push_back(static_cast<int>(choice.records));
        }
        EXPECT_EQ(counts, c.counts) << which;
        EXPECT_EQ(records, c.records) << which;
        // The report turns each end into the status the run ends with; the cases pair each end
        // with its status.
        EXPECT_EQ(dump_report_store_search(search), c.status) << which;
    }
}

TEST_F(StoreSearch, ARootThatIsNotThereEndsTheSearchAsTheStoreReportedIt)
{
    // With a root that does not exist, the search stops on the store's own report rather than
    // ending with no store found.
    const std::string gone = root + "/not-there";
    vlm_set_store_root(gone.c_str());
    dump_store_name name;
    name.metric = "build_time";
    name.user = "ci";
    const dump_store_search search = dump_search_store(name);
    EXPECT_EQ(search.end, DUMP_STORE_REPORTED);
    EXPECT_EQ(dump_report_store_search(search), DUMP_FAILURE);
}

}  // namespace
