// Fixture for tests that run vlm_dump as a process on stores written by
// vlm_add or built byte by byte.
#ifndef VLM_TESTS_VLM_DUMP_FIXTURE_H
#define VLM_TESTS_VLM_DUMP_FIXTURE_H

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "tests/dump/c_library_time.h"
#include "tests/app/vlm_add_fixture.h"

// Keys of the file names used below, as vlm_add computes them.
const char key_abc[] = "0x56505294";   // "abc"
const char key_abcd[] = "0xaca0a4b8";  // "abcd"

class VlmDumpTest : public VlmAddTest {
protected:
    process_result dump(const std::vector<std::string> &args) { return run(args, VLM_DUMP_PATH); }
    process_result add(const std::vector<std::string> &args) { return run(args, VLM_ADD_PATH); }

    // Adds four measures to metric m, one value each, with vlm_add: abc 5,
    // abcd 3, abc 7, abc 1 (totals 5, 8, 10, 4). Returns the time stamps
    // vlm_add stored.
    std::vector<int32_t> add_abc5_abcd3_abc7_abc1()
    {
        for (const auto &m : std::vector<std::pair<const char *, const char *>>{
                 {"abc", "5"}, {"abcd", "3"}, {"abc", "7"}, {"abc", "1"}}) {
            const process_result r = add({"-metric=m", std::string("-file=") + m.first, m.second});
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_EQ(r.err, "");
        }
        const std::string db = read_file_bytes(store_file("m", 1, ".vlm"));
        EXPECT_EQ(db.size(), 64u);
        std::vector<int32_t> times;
        for (size_t r = 0; r < db.size() / 16; ++r)
            times.push_back(word_at(db, 4 * r));
        return times;
    }

    // Writes a store of one value per record directly: records of (time,
    // key, value) with running totals replayed, and a consistent index.
    void write_store(const std::string &metric, const std::vector<std::array<int64_t, 3>> &records)
    {
        std::string db, index;
        std::vector<std::pair<uint32_t, int32_t>> latest;  // key, value
        std::vector<uint32_t> offsets;
        uint32_t total = 0;
        for (size_t r = 0; r < records.size(); ++r) {
            const uint32_t key = static_cast<uint32_t>(records[r][1]);
            const int32_t value = static_cast<int32_t>(records[r][2]);
            size_t k = 0;
            while (k < latest.size() && latest[k].first != key)
                ++k;
            if (k == latest.size()) {
                latest.push_back({key, 0});
                offsets.push_back(0);
            }
            total += static_cast<uint32_t>(value) - static_cast<uint32_t>(latest[k].second);
            latest[k].second = value;
            offsets[k] = static_cast<uint32_t>(16 * r);
            db += le_words({records[r][0], key, value, static_cast<int32_t>(total)});
        }
        for (size_t k = 0; k < latest.size(); ++k)
            index += le_words({latest[k].first, offsets[k]});
        write_file_bytes(store_file(metric, 1, ".vlm"), db);
        write_file_bytes(store_file(metric, 1, ".idx"), index);
    }

    // Replaces metric's store (of one value) by the --import of its own
    // --csv export, as a restore from a backup does; the export and the old
    // files go to the folder scratch. The old files stay linked there until
    // the import has written the new ones, so that the new database can
    // never get the old one's inode number back: it is another file, as a
    // restore on another day would be.
    void replace_by_import(const std::string &metric, const std::string &scratch)
    {
        const process_result csv = dump({"-metric=" + metric, "--csv"});
        ASSERT_EQ(csv.exit_status, 0) << csv.err;
        const std::string csv_name = scratch + "/" + metric + ".csv";
        write_file_bytes(csv_name, csv.out);
        static const char *const endings[] = {".vlm", ".idx", ".names"};
        for (const char *ending : endings)
            rename(store_file(metric, 1, ending).c_str(), (scratch + "/" + metric + ".replaced" + ending).c_str());
        const process_result imported = dump({"-metric=" + metric, "--import=" + csv_name});
        ASSERT_EQ(imported.exit_status, 0) << imported.err;
        for (const char *ending : endings)
            unlink((scratch + "/" + metric + ".replaced" + ending).c_str());
    }
};

// A store m of one value holding abc 5, abcd 3, abc 7, abc 1 (totals 5, 8,
// 10, 4) written by vlm_add, with the bytes of its sound state.
class SoundStoreTest : public VlmDumpTest {
protected:
    std::string db, index, lock;
    std::string sound_db, sound_index;

    void SetUp() override
    {
        VlmDumpTest::SetUp();
        db = store_file("m", 1, ".vlm");
        index = store_file("m", 1, ".idx");
        lock = store_file("m", 1, ".lck");
        add_abc5_abcd3_abc7_abc1();
        sound_db = read_file_bytes(db);
        sound_index = read_file_bytes(index);
        ASSERT_EQ(sound_index, le_words({0x56505294, 48, 0xaca0a4b8, 16}));
    }
};

#endif
