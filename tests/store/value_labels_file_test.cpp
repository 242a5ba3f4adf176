// The value labels file: read back line by line, refused when it is too
// large, ends in a partial line or is not a regular file reached without a
// link; written whole under the store's lock, replacing the old file, and
// removed for no labels.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "store/value_labels_file.h"
#include "tests/support/process.h"

namespace {

class LabelsFile : public ::testing::Test {
protected:
    std::string dir, labels, db, lock;
    void SetUp() override
    {
        dir = make_temp_dir("vlm labels file ");
        labels = dir + "/m.u.2.labels";
        db = dir + "/m.u.2.vlm";
        lock = dir + "/m.u.2.lck";
        write_file_bytes(db, "");
    }
    void TearDown() override { remove_tree(dir); }
};

TEST_F(LabelsFile, ReadGivesTheLinesOrSaysWhyNot)
{
    struct read_case {
        std::string bytes;
        vlm_labels_read_status status;
        std::vector<std::string> lines;
    };
    const std::string longest(VLM_LARGEST_LABELS_FILE - 1, 'a');
    const read_case cases[] = {
        {"", VLM_LABELS_READ_OK, {}},
        {"a\nb c\n", VLM_LABELS_READ_OK, {"a", "b c"}},
        {"\n\n", VLM_LABELS_READ_OK, {"", ""}},  // lines as they are: judging them is the caller's
        {longest + "\n", VLM_LABELS_READ_OK, {longest}},
        {longest + "a\n", VLM_LABELS_READ_TOO_LARGE, {}},
        {"a\nb", VLM_LABELS_READ_UNENDED, {}},
    };
    for (const read_case &c : cases) {
        write_file_bytes(labels, c.bytes);
        std::vector<std::string> lines{"left alone"};
        const vlm_labels_read_status status = vlm_read_labels_file(labels.c_str(), &lines);
        EXPECT_EQ(status, c.status) << c.bytes.size();
        if (c.status == VLM_LABELS_READ_OK)
            EXPECT_EQ(lines, c.lines);
        else
            EXPECT_EQ(lines, std::vector<std::string>{"left alone"});
    }

    // What cannot be read: errno says why.
    const std::string link = dir + "/link.labels";
    ASSERT_EQ(symlink(labels.c_str(), link.c_str()), 0);
    const std::pair<std::string, int> unreadable[] = {
        {dir + "/missing.labels", ENOENT}, {link, ELOOP}, {dir, EISDIR}};
    for (const auto &c : unreadable) {
        std::vector<std::string> lines;
        errno = 0;
        EXPECT_EQ(vlm_read_labels_file(c.first.c_str(), &lines), VLM_LABELS_READ_FAILED) << c.first;
        EXPECT_EQ(errno, c.second) << c.first;
    }
}

TEST_F(LabelsFile, WriteReplacesWholeAndNoLabelsRemove)
{
    bool unlocked = false;
    const std::string first = "a\nb\n", second = "c\n";
    ASSERT_EQ(vlm_write_labels_file(labels.c_str(), db.c_str(), lock.c_str(), first.data(), first.size(), &unlocked), 0);
    EXPECT_TRUE(unlocked);
    EXPECT_EQ(read_file_bytes(labels), first);
    ASSERT_EQ(vlm_write_labels_file(labels.c_str(), db.c_str(), lock.c_str(), second.data(), second.size(), &unlocked), 0);
    EXPECT_EQ(read_file_bytes(labels), second);
    EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"m.u.2.labels", "m.u.2.vlm"}));  // no lock, no temporary

    // No labels: the file goes, and a missing file is no failure.
    for (int i = 0; i < 2; ++i) {
        unlocked = false;
        EXPECT_EQ(vlm_write_labels_file(labels.c_str(), db.c_str(), lock.c_str(), "", 0, &unlocked), 0) << i;
        EXPECT_TRUE(unlocked);
        EXPECT_EQ(directory_entries(dir), std::set<std::string>{"m.u.2.vlm"}) << i;
    }

    // A labels file that cannot be made fails, and leaves no lock behind.
    const std::string far = dir + "/missing/m.u.2.labels";
    EXPECT_EQ(vlm_write_labels_file(far.c_str(), db.c_str(), lock.c_str(), first.data(), first.size(), &unlocked), 1);
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"m.u.2.vlm"});
}

}  // namespace
