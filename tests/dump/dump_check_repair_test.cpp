// vlm_dump --check and --repair on sound stores and on each kind of damage.
#include <ctime>
#include <fcntl.h>
#include <regex>
#include <sys/file.h>
#include <unistd.h>

#include "tests/support/lock_records.h"

#include "tests/dump/vlm_dump_fixture.h"

namespace {

class CheckRepair : public SoundStoreTest {
protected:
    std::string sound_csv;  // the sound store's records

    void SetUp() override
    {
        SoundStoreTest::SetUp();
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
        EXPECT_EQ(r.out, c.records_kept ? sound_csv : "time,key,name,value1,total1\n");
        if (c.records_kept) {
            EXPECT_EQ(read_file_bytes(db), sound_db);
            EXPECT_EQ(read_file_bytes(index), sound_index);
        }
    }
}

TEST_F(CheckRepair, WrongTotalsAreReadAndRewrittenOnlyWhenAsked)
{
    // A wrong running total (not something a crash leaves) in one of the
    // first records: the check tells it, every reader still reads the store,
    // and only --repair --recompute-totals rewrites it.
    std::string bad = sound_db;
    bad.replace(4 * 11, 4, le_words({11}));  // record 2's total: 11 instead of 10
    write_file_bytes(db, bad + "zz");
    process_result r = dump({"-metric=m", "--check"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("running total 1 is 11 where a replay gives 10"), std::string::npos) << r.out;

    struct read_case {
        std::vector<std::string> args;
        std::string shows;  // part of the standard output
    };
    const read_case reads[] = {
        {{"-metric=m"}, "  abc                   7           11\n"},
        {{"-metric=m", "--csv"}, "," + std::string(key_abc) + ",abc,7,11\n"},
        {{"-metric=m", "--json"}, "\"totals\":[11]"},
        {{"-metric=m", "--latest", "--csv"}, "," + std::string(key_abcd) + ",abcd,3,8\n"},
        {{db, "--last=1", "--csv"}, "," + std::string(key_abc) + ",abc,1,4\n"},
        {{"--list", "--csv"}, "m,tester,1,4,2,"},
    };
    for (const read_case &c : reads) {
        r = dump(c.args);
        EXPECT_EQ(r.exit_status, 0) << c.args.back();
        EXPECT_EQ(r.err, "") << c.args.back();
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.args.back() << "\n" << r.out;
    }
    const std::string svg = root + "/totals.svg";
    r = dump({"-metric=m", "--svg=" + svg});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_file_bytes(svg).find("<svg"), std::string::npos);

    // Without the option the torn tail is cut and the total stays as found.
    r = dump({"-metric=m", "--repair"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Cut a partial record off the end of " + db +
                         " (bytes: 2)\nStill wrong (--recompute-totals rewrites it): Record at offset 32 (key " + std::string(key_abc) + "): running "
                         "total 1 is 11 where a replay gives 10\n")
        << r.out;
    EXPECT_EQ(read_file_bytes(db), bad);
    EXPECT_FALSE(file_exists(lock));

    r = dump({"-metric=m", "--repair", "--recompute-totals"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Recomputed the running totals of " + db + " (records changed: 1)\n");
    EXPECT_EQ(read_file_bytes(db), sound_db);
    EXPECT_EQ(read_file_bytes(index), sound_index);
    EXPECT_FALSE(file_exists(lock));
    r = dump({"-metric=m", "--repair", "--recompute-totals"});
    EXPECT_EQ(r.out, "Nothing to repair in store m.tester.1\n");
    EXPECT_EQ(dump({"-metric=m", "--check"}).exit_status, 0);
}

TEST_F(CheckRepair, RepairWaitsForALiveLockOnlyWhenToldTo)
{
    write_file_bytes(db, sound_db + "t");
    write_file_bytes(lock, "");
    child_process child =
        spawn_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "-metric=m", "--repair", "--wait"}, env);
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

// Ages in seconds depend on the clock: "(12 s old)" and ", 12 s old," read
// as N.
std::string without_ages(const std::string &text)
{
    return std::regex_replace(text, std::regex("[0-9]+ s old"), "N s old");
}

// vlm_dump tells the truth about a present lock: --check counts a lock left
// by a run that has ended as a fault and warns of any other; --repair takes
// the first over and refuses the others (without --wait) instead of waiting
// for ever; --list names the holder. Check and list take no lock and leave
// every lock as it is.
TEST_F(CheckRepair, EachKindOfLockInCheckRepairAndList)
{
    const int64_t now = time(nullptr);
    const uint32_t dead = unused_pid();
    const std::string dead_pid = std::to_string(dead), own_pid = std::to_string(getpid());
    struct lock_case {
        const char *what;
        std::string bytes;
        std::string pid;    // the holder the record names
        bool held;          // the test holds the file's flock, as a running holder does
        bool gone;          // provably left by a run that has ended
        std::string phrase;  // what follows "lock file NAME is"
        std::string list;    // the listing's lock columns in CSV
    };
    const lock_case cases[] = {
        {"a holder that has ended", lock_record(dead, this_host(), this_boot_id(), now - 100), dead_pid, false, true,
         "left by process " + dead_pid + " on this host, which has ended (N s old)",
         "gone," + dead_pid + "," + this_host() + ",N"},
        {"a holder of an earlier boot", lock_record(getpid(), this_host(), "an-earlier-boot", now - 100), own_pid,
         false, true, "left by process " + own_pid + " on this host, which has ended (N s old)",
         "gone," + own_pid + "," + this_host() + ",N"},
        {"a running holder", lock_record(getpid(), this_host(), this_boot_id(), now - 100), own_pid, true,
         false,
         "held by process " + own_pid + " on this host, which is running (N s old)",
         "alive," + own_pid + "," + this_host() + ",N"},
        {"a holder in a container of this kernel (another host name, the same boot)",
         lock_record(dead, "build-17.example", this_boot_id(), now - 100), dead_pid, false, true,
         "left by process " + dead_pid +
             " on host build-17.example of this machine's kernel (a container), which has ended (N s old)",
         "gone," + dead_pid + ",build-17.example,N"},
        {"a holder on another host of another boot",
         lock_record(dead, "build-17.example", "00000000-0000-0000-0000-000000000000", now), dead_pid, false,
         false,
         "held by process " + dead_pid + " on host build-17.example, which cannot be checked from here (N s old)",
         "unknown," + dead_pid + ",build-17.example,N"},
        {"an empty lock file", "", "", false, false,
         "without a holder record, so its holder cannot be checked (N s old)", "unknown,,,N"},
    };
    for (const lock_case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file_bytes(db, sound_db + "t");
        write_file_bytes(index, sound_index);
        write_file_bytes(lock, c.bytes);
        const int held_fd = c.held ? open(lock.c_str(), O_RDONLY) : -1;
        if (c.held) {
            ASSERT_EQ(flock(held_fd, LOCK_EX), 0);
        }

        process_result r = dump({"-metric=m", "--check"});
        if (c.bytes.empty()) {
            // No add can ever prove a lock without a record stale: a fault.
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(last_line(r.out), "Store m.tester.1: violations found: 2\n");
            EXPECT_NE(without_ages(r.out).find("Lock file " + lock + " is " + c.phrase +
                                               ": every add waits for it; vlm_dump --repair --break-lock "
                                               "removes it\n"),
                      std::string::npos)
                << r.out;
        } else if (c.gone) {
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(without_ages(last_line(r.out)), "Store m.tester.1: violations found: 2\n");
            EXPECT_NE(without_ages(r.out).find("Lock file " + lock + " is " + c.phrase + "\n"), std::string::npos)
                << r.out;
        } else {
            EXPECT_EQ(r.exit_status, 1);  // the torn record
            EXPECT_EQ(last_line(r.out), "Store m.tester.1: violations found: 1\n");
            EXPECT_NE(without_ages(r.out).find("Warning: lock file " + lock + " is " + c.phrase + "\n"),
                      std::string::npos)
                << r.out;
        }
        EXPECT_EQ(read_file_bytes(lock), c.bytes);

        r = dump({"--list", "--csv"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_NE(without_ages(std::regex_replace(r.out, std::regex(",[0-9]+\n"), ",N\n")).find("," + c.list + "\n"),
                  std::string::npos)
            << r.out;

        r = dump({"-metric=m", "--repair"});
        if (c.gone) {
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_EQ(without_ages(r.err), store_error("Lock file " + lock + " was left by process " +
                                                       c.pid +
                                                       ", which has ended; the lock, N s old, was taken over"));
            EXPECT_EQ(r.out, "Cut a partial record off the end of " + db + " (bytes: 1)\n");
            EXPECT_EQ(read_file_bytes(db), sound_db);
            EXPECT_FALSE(file_exists(lock));
        } else {
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(without_ages(r.err), store_error("Not repaired: lock file " + lock + " is " + c.phrase +
                                                       "; --repair --wait waits for it"));
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file_bytes(db), sound_db + "t");
            EXPECT_EQ(read_file_bytes(lock), c.bytes);
        }
        if (held_fd >= 0)
            close(held_fd);
        remove(lock.c_str());
    }
}

}  // namespace
