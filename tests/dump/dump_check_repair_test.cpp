// vlm_dump --check and --repair on sound stores and on each kind of damage.
#include <ctime>
#include <fcntl.h>
#include <regex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include "tests/support/lock_records.h"

#include "tests/dump/vlm_dump_fixture.h"

namespace {

// Fixture over SoundStoreTest whose tests damage the store's files, run --check, --repair or
// --list, and compare the result with the sound store's bytes (sound_db, sound_index) and with the
// records captured in sound_csv.
class CheckRepair : public SoundStoreTest {
protected:
    // Captured once before any test damages a file, so it is the reference that a repair "without
    // losing a record" must reproduce exactly, header line included.
    std::string sound_csv;  // the sound store's records

    void SetUp() override
    {
        SoundStoreTest::SetUp();
        // The base SetUp must run first: it writes the sound store that this dump reads.
        sound_csv = dump({"-metric=m", "--csv"}).out;
    }

    // The last line of a text.
    static std::string last_line(const std::string &text)
    {
        // Returns the last line with its newline, or the whole text when it holds a single line.
        // For "a\nb\n": end is 3, the search for '\n' starts at index 2 and finds index 1, so the
        // result is "b\n". For "x\n" no newline lies at or before index 0, so the whole text comes
        // back; for empty text end is 0 and "" comes back.
        const size_t end = text.size() > 0 ? text.size() - 1 : 0;
        const size_t start = text.rfind('\n', end > 0 ? end - 1 : 0);
        return start == std::string::npos || end == 0 ? text : text.substr(start + 1);
    }
};

// A sound store is the baseline: --check reports it sound with status 0, and --repair changes no
// byte and leaves no lock file behind.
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
    // Byte equality with the originals shows that a repair with nothing to do leaves both files as
    // they were.
    EXPECT_EQ(read_file_bytes(db), sound_db);
    EXPECT_EQ(read_file_bytes(index), sound_index);
    // The repair takes the store's lock while it works; the lock file must be gone once it
    // returns.
    EXPECT_FALSE(file_exists(lock));
}

TEST_F(CheckRepair, EachDamageIsFoundAndRepairedWithoutLosingARecord)
{
    // Each case plants one or two kinds of damage; violations is also the number of lines --check
    // prints before its summary line.
    struct damage_case {
        const char *what;
        std::string db;     // the damaged files; "-" removes the file
        std::string index;
        std::string found;  // part of the checker's description
        long violations;
        std::string repair;  // what --repair prints
        bool records_kept;   // the records are those of the sound store
    };
    // Key names as --check prints them; b is the one the misdirected entry's message must name.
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
    // Each case runs on fresh files: both are removed first so that a "-" field leaves that file
    // absent instead of keeping the previous case's bytes.
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.what);
        remove(db.c_str());
        remove(index.c_str());
        if (c.db != "-")
            write_file_bytes(db, c.db);
        if (c.index != "-")
            write_file_bytes(index, c.index);

        // --check reports damage with status 1 on standard output; standard error stays empty.
        process_result r = dump({"-metric=m", "--check"});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(c.found), std::string::npos) << r.out;
        EXPECT_EQ(last_line(r.out), "Store m.tester.1: violations found: " + std::to_string(c.violations) + "\n");
        // Every violation takes exactly one line and the summary one more, so the count of
        // newlines is violations + 1.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.violations + 1) << r.out;

        // After the repair the store must check sound again and read as the sound store's CSV;
        // where the database was missing, only the CSV header remains.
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
        // Equality of the raw bytes shows that a rebuilt index lists the entries in the same order
        // and with the same offsets as the one vlm_add wrote.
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
    // Records are 16 bytes of four 4-byte words, as the offsets 16, 32 and 48 and the partial
    // record at byte 64 show. Byte 44 is word 11, the last word of the record at offset 32, which
    // the repair message later names.
    bad.replace(4 * 11, 4, le_words({11}));  // record 2's total: 11 instead of 10
    // The two extra bytes add a torn tail, so a plain --repair still has something to fix while it
    // must leave the wrong total alone.
    write_file_bytes(db, bad + "zz");
    process_result r = dump({"-metric=m", "--check"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("running total 1 is 11 where a replay gives 10"), std::string::npos) << r.out;

    struct read_case {
        std::vector<std::string> args;
        std::string shows;  // part of the standard output
    };
    // Every reader shows the stored total 11 rather than the replayed 10: a wrong total is read as
    // found and does not stop any output form.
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
    // The chart is written to a file under the test's root and only checked to hold an svg
    // element.
    const std::string svg = root + "/totals.svg";
    r = dump({"-metric=m", "--svg=" + svg});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_file_bytes(svg).find("<svg"), std::string::npos);

    // Without the option the torn tail is cut and the total stays as found.
    r = dump({"-metric=m", "--repair"});
    // Status 1 because a fault remains after the cut. The file then equals bad, the total kept,
    // with only the "zz" gone.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Cut a partial record off the end of " + db +
                         " (bytes: 2)\nStill wrong (--recompute-totals rewrites it): Record at offset 32 (key " + std::string(key_abc) + "): running "
                         "total 1 is 11 where a replay gives 10\n")
        << r.out;
    EXPECT_EQ(read_file_bytes(db), bad);
    EXPECT_FALSE(file_exists(lock));

    // With --recompute-totals the file becomes the sound bytes again, one record changed; a second
    // run finds nothing to do.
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
    // One stray byte after the sound records gives the repair a torn tail to cut, and the empty
    // lock file stands for another process holding the store.
    write_file_bytes(db, sound_db + "t");
    write_file_bytes(lock, "");
    // Started in the background so the test can watch it wait; read_stderr_until returns once the
    // child has printed that the file is in use.
    child_process child =
        spawn_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "-metric=m", "--repair", "--wait"}, env);
    ASSERT_TRUE(read_stderr_until(child, "File is currently in use."));
    // Nothing is touched while another process holds the store.
    EXPECT_EQ(read_file_bytes(db), sound_db + "t");
    // Removing the lock is what lets the waiting child go on; it then reports the file available,
    // cuts the byte and leaves no lock.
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
    // Only the number before " s old" is replaced, so the rest of each message is still compared
    // exactly.
    return std::regex_replace(text, std::regex("[0-9]+ s old"), "N s old");
}

// vlm_dump tells the truth about a present lock: --check counts a lock left
// by a run that has ended as a fault and warns of any other; --repair takes
// the first over and refuses the others (without --wait) instead of waiting
// for ever; --list names the holder. Check and list take no lock and leave
// every lock as it is.
TEST_F(CheckRepair, EachKindOfLockInCheckRepairAndList)
{
    // Lock records are written with times relative to now, and unused_pid gives a process id that
    // no running process holds, for holders that have ended.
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
    // A holder is judged ended only when the host and boot id prove it (this host or this kernel's
    // boot id, and no such process). The empty boot id, the other host and the empty file leave it
    // unknown.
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
        {"a holder that could not read its boot id (no /proc)", lock_record(dead, this_host(), "", now - 100),
         dead_pid, false, false,
         "held by process " + dead_pid + " on host " + this_host() +
             ", without a boot id on one side, so whether it runs cannot be checked (N s old)",
         "unknown," + dead_pid + "," + this_host() + ",N"},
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
        // Holding the file's flock is what a live holder does, so only the running-holder case
        // takes it; a read-only descriptor is enough for flock.
        const int held_fd = c.held ? open(lock.c_str(), O_RDONLY) : -1;
        if (c.held) {
            ASSERT_EQ(flock(held_fd, LOCK_EX), 0);
        }

        process_result r = dump({"-metric=m", "--check"});
        // Three outcomes: an empty lock counts as a fault with a hint at --break-lock, a lock left
        // by an ended run counts as a fault, and any other only draws a warning. The torn record
        // adds one violation in every branch.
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
        // --check reads the lock but must not change or remove it.
        EXPECT_EQ(read_file_bytes(lock), c.bytes);

        r = dump({"--list", "--csv"});
        EXPECT_EQ(r.exit_status, 0);
        // The listing ends each row with an age in seconds; it is replaced by N so the lock
        // columns can be matched whatever the clock says.
        EXPECT_NE(without_ages(std::regex_replace(r.out, std::regex(",[0-9]+\n"), ",N\n")).find("," + c.list + "\n"),
                  std::string::npos)
            << r.out;

        // A plain --repair takes over only a lock proved left by an ended run. Every other lock,
        // the empty one included, makes it refuse with status 1 and touch nothing.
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
        // Closing the descriptor releases the flock, and removing the lock lets the next case
        // start without one.
        if (held_fd >= 0)
            close(held_fd);
        remove(lock.c_str());
    }
}

// --repair --break-lock removes a lock that no add can judge (no holder
// record, a holder on another machine) once no process holds its flock and
// it is old enough, saying first what it removes; it refuses a young one or
// one whose flock is held, and leaves locks that can be judged to the rules
// of a plain --repair.
TEST_F(CheckRepair, BreakLockRemovesOnlyLocksThatCannotBeJudged)
{
    const int64_t now = time(nullptr);
    const uint32_t dead = unused_pid();
    const std::string other_host =
        lock_record(dead, "build-17.example", "00000000-0000-0000-0000-000000000000", now - 60);
    // The breaking message names the lock file's owner; all locks here are written by this test,
    // so that is the effective user's name.
    const std::string owner = getpwuid(geteuid())->pw_name;
    // broken: the lock is removed and the store repaired; refused: too young or flock held;
    // taken_over: the plain rule for an ended holder applies; held: the plain refusal for a
    // running holder.
    enum outcome { broken, refused, taken_over, held };
    struct break_case {
        const char *what;
        std::string bytes;
        int age;      // seconds since the file's last change
        bool flock;   // the test holds the file's flock
        outcome expected;
        std::string phrase;  // what follows "lock file NAME is"
    };
    const std::string no_record = "without a holder record, so its holder cannot be checked (N s old)";
    const break_case cases[] = {
        {"an old empty lock", "", 60, false, broken, no_record},
        {"another program's old lock", "4242\n", 60, false, broken, no_record},
        {"an old lock of another machine", other_host, 60, false, broken,
         "held by process " + std::to_string(dead) +
             " on host build-17.example, which cannot be checked from here (N s old)"},
        {"a young empty lock", "", 2, false, refused, no_record},
        {"an old empty lock whose flock is held", "", 60, true, refused, no_record},
        {"a lock left by a run that has ended", lock_record(dead, this_host(), this_boot_id(), now - 60), 60, false,
         taken_over, ""},
        {"a live holder's lock", lock_record(getpid(), this_host(), this_boot_id(), now - 60), 60, true, held,
         "held by process " + std::to_string(getpid()) + " on this host, which is running (N s old)"},
    };
    for (const break_case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file_bytes(db, sound_db + "t");
        write_file_bytes(index, sound_index);
        write_file_bytes(lock, c.bytes);
        // Setting both access and modification time to now - age makes the lock look that old; 2 s
        // falls below the 10 s limit, 60 s lies above it.
        const struct timeval when[2] = {{now - c.age, 0}, {now - c.age, 0}};
        ASSERT_EQ(utimes(lock.c_str(), when), 0);
        // The flock marks a process holding the lock even when its record names no live holder,
        // and that alone must make --break-lock refuse.
        const int held_fd = c.flock ? open(lock.c_str(), O_RDONLY) : -1;
        if (c.flock) {
            ASSERT_EQ(flock(held_fd, LOCK_EX), 0);
        }

        const process_result r = dump({"-metric=m", "--repair", "--break-lock"});
        const std::string repaired = "Cut a partial record off the end of " + db + " (bytes: 1)\n";
        switch (c.expected) {
        case broken:
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_EQ(without_ages(r.out), "Breaking lock file " + lock + " (owner " + owner + "): it is " +
                                               c.phrase + "\n" + repaired);
            EXPECT_EQ(r.err, "");
            EXPECT_FALSE(file_exists(lock));
            EXPECT_EQ(read_file_bytes(db), sound_db);
            break;
        case refused:
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(r.out, "");
            // The limit is checked on the raw text because without_ages would turn "10 s old" into
            // "N s old"; the suffix is exactly 21 characters.
            EXPECT_EQ(r.err.substr(r.err.size() - 21), "is at least 10 s old\n");
            EXPECT_EQ(without_ages(r.err), without_ages(store_error(
                                               "Not broken: lock file " + lock + " is " + c.phrase +
                                               "; a lock is broken only when no process holds it and it "
                                               "is at least 10 s old")));
            EXPECT_EQ(read_file_bytes(lock), c.bytes);
            EXPECT_EQ(read_file_bytes(db), sound_db + "t");
            break;
        case taken_over:
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_EQ(r.out, repaired);
            EXPECT_NE(r.err.find("which has ended; the lock,"), std::string::npos) << r.err;
            EXPECT_FALSE(file_exists(lock));
            break;
        case held:
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(without_ages(r.err), store_error("Not repaired: lock file " + lock + " is " + c.phrase +
                                                       "; --repair --wait waits for it"));
            EXPECT_EQ(read_file_bytes(lock), c.bytes);
            break;
        }
        if (held_fd >= 0)
            close(held_fd);
        remove(lock.c_str());
    }

    // The option belongs to --repair alone, and never waits.
    process_result r = dump({"-metric=m", "--break-lock"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("--break-lock goes with --repair"), std::string::npos) << r.err;
    r = dump({"-metric=m", "--repair", "--break-lock", "--wait"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("--break-lock"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--wait"), std::string::npos) << r.err;
}

}  // namespace
