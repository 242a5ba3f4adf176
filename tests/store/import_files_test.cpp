// A new store written from imported records: its files' bytes as the
// store's writer would have written them (totals replayed), published only
// whole, and nothing left behind (no file at a store name, no temporary)
// when the writing is stopped at any of its checks or a rename fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "store/coding.h"
#include "store/import_files.h"
#include "store/names_catalogue.h"
#include "store/store_format.h"
#include "tests/support/process.h"

namespace {

const uint32_t key_a = 0x0000a11e, key_b = 0xb0000001;

// Three records of one value: a, b, then a again; the totals given are
// wrong, for the replay to put right (5, 12, 9).
struct three_records {
    std::vector<int32_t> times{100, 101, 102};
    std::vector<uint32_t> keys{key_a, key_b, key_a};
    std::vector<int32_t> values{5, 7, 2};
    std::vector<int32_t> totals{0, 0, 0};
    std::unordered_map<uint32_t, std::string> names{{key_b, "src/b.c"}};

    vlm_import_records records() const
    {
        vlm_import_records r;
        r.count = 1;
        r.record_count = times.size();
        r.times = times.data();
        r.keys = keys.data();
        r.values = values.data();
        r.totals = totals.data();
        r.names = &names;
        return r;
    }
};

std::string words(std::initializer_list<uint32_t> list)
{
    std::string bytes;
    for (const uint32_t w : list) {
        unsigned char le[VLM_WORD_SIZE];
        vlm_put_le32(le, w);
        bytes.append(reinterpret_cast<const char *>(le), sizeof le);
    }
    return bytes;
}

// stop() answers true from its stop_at-th call on (0: never).
int stop_calls = 0, stop_at = 0;
bool stop_on_call()
{
    return ++stop_calls == stop_at || (stop_at > 0 && stop_calls > stop_at);
}

class ImportFiles : public ::testing::Test {
protected:
    std::string dir, index, db, names_file, labels_file;
    vlm_new_store_names names{};

    void SetUp() override
    {
        dir = make_temp_dir("vlm import files ");
        index = dir + "/m.u.1.idx";
        db = dir + "/m.u.1.vlm";
        names_file = dir + "/m.u.1.names";
        labels_file = dir + "/m.u.1.labels";
        names = {index.c_str(), db.c_str(), names_file.c_str(), labels_file.c_str()};
        stop_calls = 0;
        stop_at = 0;
    }
    void TearDown() override { remove_tree(dir); }
};

TEST_F(ImportFiles, PublishesTheBytesAnAddWouldHaveWritten)
{
    const three_records r;
    vlm_new_store_outcome out;
    vlm_write_new_store(names, r.records(), "x\n", stop_on_call, &out);
    ASSERT_EQ(out.written, VLM_IMPORT_WRITTEN);
    EXPECT_EQ(out.records_written, 3u);
    EXPECT_EQ(stop_calls, 3);  // before the database, at its first record, before the renames

    EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"m.u.1.idx", "m.u.1.vlm", "m.u.1.names", "m.u.1.labels"}));
    const uint32_t record_size = static_cast<uint32_t>(vlm_record_size(1));
    EXPECT_EQ(read_file_bytes(db), words({100, key_a, 5, 5}) + words({101, key_b, 7, 12}) + words({102, key_a, 2, 9}));
    EXPECT_EQ(read_file_bytes(index), words({key_a, 2 * record_size, key_b, record_size}));
    size_t length = 0;
    char *line = vlm_names_line(key_b, "src/b.c", &length);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(read_file_bytes(names_file), std::string(line, length));
    free(line);
    EXPECT_EQ(read_file_bytes(labels_file), "x\n");

    // A store that now exists is found, index first; no file is none.
    EXPECT_STREQ(vlm_first_existing_store_file(names), index.c_str());
    ASSERT_EQ(unlink(index.c_str()), 0);
    ASSERT_EQ(unlink(db.c_str()), 0);
    EXPECT_STREQ(vlm_first_existing_store_file(names), names_file.c_str());
    ASSERT_EQ(unlink(names_file.c_str()), 0);
    ASSERT_EQ(unlink(labels_file.c_str()), 0);
    ASSERT_EQ(symlink("nowhere", labels_file.c_str()), 0);  // a dangling link stands at the name
    EXPECT_STREQ(vlm_first_existing_store_file(names), labels_file.c_str());
    ASSERT_EQ(unlink(labels_file.c_str()), 0);
    EXPECT_EQ(vlm_first_existing_store_file(names), nullptr);
}

TEST_F(ImportFiles, AStopAtAnyCheckLeavesNothing)
{
    struct stop_case {
        int at;                  // the call of stop() that asks to stop
        size_t records_written;  // records handed to the database by then
    };
    // Before the database, at its first record, after every temporary is
    // complete and before the first rename.
    const stop_case cases[] = {{1, 0}, {2, 0}, {3, 3}};
    for (const stop_case &c : cases) {
        const three_records r;
        stop_calls = 0;
        stop_at = c.at;
        vlm_new_store_outcome out;
        vlm_write_new_store(names, r.records(), "x\n", stop_on_call, &out);
        EXPECT_EQ(out.written, VLM_IMPORT_STOPPED) << c.at;
        EXPECT_EQ(out.records_written, c.records_written) << c.at;
        EXPECT_EQ(directory_entries(dir), std::set<std::string>()) << c.at;
    }
}

TEST_F(ImportFiles, AFailedWriteOrRenameTakesBackEveryFile)
{
    const three_records r;
    // The index's rename fails (a directory stands at its name) after the
    // labels, the catalogue and the database were renamed: they go again.
    ASSERT_EQ(mkdir(index.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((index + "/in").c_str(), 0700), 0);
    vlm_new_store_outcome out;
    vlm_write_new_store(names, r.records(), "x\n", stop_on_call, &out);
    EXPECT_EQ(out.written, VLM_IMPORT_FAILED);
    EXPECT_EQ(out.failed_file, names.index);
    EXPECT_NE(out.error_number, 0);
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"m.u.1.idx"});
    EXPECT_EQ(directory_entries(index), std::set<std::string>{"in"});
    remove_tree(index);

    // The labels cannot be written (their directory is missing): the
    // database and the other temporaries are removed.
    const std::string far_labels = dir + "/missing/m.u.1.labels";
    vlm_new_store_names far = names;
    far.labels = far_labels.c_str();
    vlm_write_new_store(far, r.records(), "x\n", stop_on_call, &out);
    EXPECT_EQ(out.written, VLM_IMPORT_FAILED);
    EXPECT_EQ(out.failed_file, far.labels);
    EXPECT_EQ(out.error_number, ENOENT);
    EXPECT_EQ(out.records_written, 3u);
    EXPECT_EQ(directory_entries(dir), std::set<std::string>());

    // Without labels or names no such file is made at all.
    three_records unnamed;
    unnamed.names.clear();
    vlm_write_new_store(far, unnamed.records(), "", stop_on_call, &out);
    EXPECT_EQ(out.written, VLM_IMPORT_WRITTEN);
    EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"m.u.1.idx", "m.u.1.vlm"}));
}

// Records given one at a time by a source that can fail at a chosen one.
struct failing_source {
    const three_records *records;
    size_t fail_at;  // the record the source cannot give (its size: the end)
    size_t given = 0;
};

int next_or_fail(void *context, vlm_import_record *record)
{
    failing_source *source = static_cast<failing_source *>(context);
    const three_records &r = *source->records;
    if (source->given == source->fail_at)
        return -1;
    if (source->given == r.times.size())
        return 0;
    const size_t i = source->given++;
    record->time = r.times[i];
    record->key = r.keys[i];
    record->values = &r.values[i];
    record->totals = &r.totals[i];
    return 1;
}

// Records taken one at a time make the files the arrays make, byte for
// byte; a source that cannot give a record, at any of them, ends the
// writing with nothing left behind.
TEST_F(ImportFiles, RecordsFromASourceMakeTheSameFilesOrNone)
{
    const three_records r;
    vlm_new_store_outcome out;
    vlm_write_new_store(names, r.records(), "x\n", stop_on_call, &out);
    ASSERT_EQ(out.written, VLM_IMPORT_WRITTEN);
    const std::string from_arrays[] = {read_file_bytes(db), read_file_bytes(index), read_file_bytes(names_file),
                                       read_file_bytes(labels_file)};
    for (const std::string &file : {db, index, names_file, labels_file})
        ASSERT_EQ(unlink(file.c_str()), 0);

    // At each record, and after the last (the end cannot be told), then never.
    const size_t never = r.times.size() + 1;
    for (size_t fail_at = 0; fail_at <= never; ++fail_at) {
        SCOPED_TRACE("the source fails at record " + std::to_string(fail_at));
        failing_source context{&r, fail_at};
        vlm_import_source source;
        source.count = 1;
        source.names = &r.names;
        source.next = next_or_fail;
        source.context = &context;
        stop_calls = 0;
        vlm_write_new_store_from(names, source, "x\n", stop_on_call, &out);
        if (fail_at != never) {
            EXPECT_EQ(out.written, VLM_IMPORT_UNREAD);
            EXPECT_EQ(out.records_written, fail_at);
            EXPECT_EQ(directory_entries(dir), std::set<std::string>());
            continue;
        }
        ASSERT_EQ(out.written, VLM_IMPORT_WRITTEN);
        EXPECT_EQ(out.records_written, 3u);
        EXPECT_EQ(read_file_bytes(db), from_arrays[0]);
        EXPECT_EQ(read_file_bytes(index), from_arrays[1]);
        EXPECT_EQ(read_file_bytes(names_file), from_arrays[2]);
        EXPECT_EQ(read_file_bytes(labels_file), from_arrays[3]);
    }
}

}  // namespace
