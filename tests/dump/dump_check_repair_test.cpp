// vlm_dump --check and --repair on sound stores and on each kind of damage.
#include <unistd.h>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

class CheckRepair : public VlmDumpTest {
protected:
    std::string db, index, lock;
    std::string sound_db, sound_index;  // bytes of abc 5, abcd 3, abc 7, abc 1
    std::string sound_csv;              // and its records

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
        sound_csv = dump({"-metric=m", "--csv"}).out;
    }

    // The last line of a text.
    static std::string last_line(const std::string &text)
    {
        const size_t end = text.size() > 0 ? text.size() - 1 : 0;
        const size_t start = text.rfind('\n', end > 0 ? end - 1 : 0);
        return start == std::string::npos || end == 0 ? text : text.substr(start + 1);
    }
};

TEST_F(CheckRepair, SoundStorePassesAndNeedsNoRepair)
{
    process_result r = dump({"-metric=m", "--check"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "Store m.tester.1: sound\n");
    EXPECT_EQ(r.err, "");

    r = dump({"-metric=m", "--repair"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "Nothing to repair in store m.tester.1\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file_bytes(db), sound_db);
    EXPECT_EQ(read_file_bytes(index), sound_index);
    EXPECT_FALSE(file_exists(lock));
}

TEST_F(CheckRepair, EachDamageIsFoundAndRepairedWithoutLosingARecord)
{
    struct damage_case {
        const char *what;
        std::string db;     // the damaged files; "-" removes the file
        std::string index;
        std::string found;  // part of the checker's description
        long violations;
        std::string repair;  // what --repair prints
        bool records_kept;   // the records are those of the sound store
    };
    const std::string a = "0x56505294", b = "0xaca0a4b8";
    const damage_case cases[] = {
        {"torn tail", sound_db + le_words({1800000000}).substr(0, 3) + "xyz", sound_index,
         "partial record at byte 64", 1, "Cut a partial record off the end of " + db + " (bytes: 6)\n", true},
        {"stale index entry", sound_db, le_words({0x56505294, 32, 0xaca0a4b8, 16}),
         "not to the key's latest record at offset 48", 1, "Rebuilt the index file " + index + " (entries: 2)\n", true},
        {"entry pointing to another key", sound_db, le_words({0x56505294, 16, 0xaca0a4b8, 16}),
         "points to a record of key " + b, 1, "Rebuilt the index file " + index + " (entries: 2)\n", true},
        {"entry past the end", sound_db, le_words({0x56505294, 64, 0xaca0a4b8, 16}), "past the end", 1,
         "Rebuilt the index file " + index + " (entries: 2)\n", true},
        {"partial index entry", sound_db, sound_index + "\x01\x02\x03", "partial entry at byte 16", 1,
         "Rebuilt the index file " + index + " (entries: 2)\n", true},
        {"index missing", sound_db, "-", "has no index entry", 2,
         "Rebuilt the index file " + index + " (entries: 2)\n", true},
        {"index without database", "-", sound_index, "The DataBase file " + db + " is missing", 3,
         "Created the missing DataBase file " + db + ", empty\nRebuilt the index file " + index + " (entries: 0)\n",
         false},
        {"torn tail and stale entry", sound_db + "ab", le_words({0x56505294, 0, 0xaca0a4b8, 16}),
         "not to the key's latest record", 2,
         "Cut a partial record off the end of " + db + " (bytes: 2)\nRebuilt the index file " + index +
             " (entries: 2)\n",
         true},
    };
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.what);
        remove(db.c_str());
        remove(index.c_str());
        if (c.db != "-")
            write_file_bytes(db, c.db);
        if (c.index != "-")
            write_file_bytes(index, c.index);

        process_result r = dump({"-metric=m", "--check"});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(c.found), std::string::npos) << r.out;
        EXPECT_EQ(last_line(r.out), "Store m.tester.1: violations found: " + std::to_string(c.violations) + "\n");
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.violations + 1) << r.out;

        r = dump({"-metric=m", "--repair"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.repair);
        EXPECT_FALSE(file_exists(lock));

        r = dump({"-metric=m", "--check"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "Store m.tester.1: sound\n");

        r = dump({"-metric=m", "--csv"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, c.records_kept ? sound_csv : "time,key,value1,total1\n");
        if (c.records_kept) {
            EXPECT_EQ(read_file_bytes(db), sound_db);
            EXPECT_EQ(read_file_bytes(index), sound_index);
        }
    }
}

TEST_F(CheckRepair, RecordsAreNeverRewritten)
{
    // A wrong running total (not something a crash leaves): the check tells,
    // the reader refuses the store, and the repair changes nothing.
    std::string bad = sound_db;
    bad.replace(4 * 11, 4, le_words({11}));  // record 2's total: 11 instead of 10
    write_file_bytes(db, bad + "zz");
    process_result r = dump({"-metric=m", "--check"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("running total 1 is 11 where a replay gives 10"), std::string::npos) << r.out;

    const std::string refusal = " is not a store of 1 sub-values: its first records do not add up";
    r = dump({"-metric=m"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, store_error(db + refusal + " (see vlm_dump --check)"));

    r = dump({"-metric=m", "--repair"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, store_error(db + refusal + "; nothing was changed"));
    EXPECT_EQ(read_file_bytes(db), bad + "zz");
    EXPECT_FALSE(file_exists(lock));
}

TEST_F(CheckRepair, RepairWaitsForTheLockAsVlmAddDoes)
{
    write_file_bytes(db, sound_db + "t");
    write_file_bytes(lock, "");
    child_process child = spawn_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "-metric=m", "--repair"}, env);
    ASSERT_TRUE(read_stderr_until(child, "File is currently in use."));
    // Nothing is touched while another process holds the store.
    EXPECT_EQ(read_file_bytes(db), sound_db + "t");
    remove(lock.c_str());
    const process_result r = finish_process(child);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("File is currently in use.\n  Please break\n      or wait until previous task has "
                                 "finished\n      or remove file: " + lock) +
                         store_error("File is now available"));
    EXPECT_EQ(r.out, "Cut a partial record off the end of " + db + " (bytes: 1)\n");
    EXPECT_EQ(read_file_bytes(db), sound_db);
    EXPECT_FALSE(file_exists(lock));
}

TEST_F(CheckRepair, CheckTakesNoLock)
{
    write_file_bytes(lock, "");
    const process_result r = dump({"-metric=m", "--check"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "Store m.tester.1: sound\n");
    EXPECT_TRUE(file_exists(lock));
}

}  // namespace
