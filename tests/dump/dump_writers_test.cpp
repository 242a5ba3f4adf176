// vlm_dump beside writers: a record a live writer has appended but not yet
// indexed is in flight, not damage; the same store without a live lock is
// damaged. And --check and --latest stay quiet while many vlm_add run.
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/support/lock_records.h"

#include "tests/dump/vlm_dump_fixture.h"

namespace {

using Writers = SoundStoreTest;

TEST_F(Writers, OnlyTheLastRecordUnindexedUnderALiveLockIsInFlight)
{
    // Each case is run twice: once with a live lock and once without. Only under a live lock can a
    // gap between index and records be in flight. Records are four 32-bit words (16 bytes) and
    // index entries are (key, offset) pairs. In sound_db the key's latest record is at offset 48,
    // its previous one at 32.
    const uint32_t abc = 0x56505294, abcd = 0xaca0a4b8, other = 0x01020304;
    struct flight_case {
        const char *what;
        std::string db, index;
        bool in_flight;     // with a live lock; without one, every case is damage
        std::string found;  // part of --check's report of the damage
    };
    // An entry at 32 trails by exactly the last record, so it can be in flight. An entry at 0
    // trails by two records, so it is damage even under a live lock.
    const flight_case cases[] = {
        {"a new key's record, its entry not yet added", sound_db + le_words({1800000000, other, 9, 13}), sound_index,
         true, "has no index entry"},
        {"a key's entry still at its previous record", sound_db, le_words({abc, 32, abcd, 16}), true,
         "not to the key's latest record at offset 48"},
        {"a key's entry at an older record than its previous one", sound_db, le_words({abc, 0, abcd, 16}), false,
         "not to the key's latest record at offset 48"},
        {"the record before the last not indexed", sound_db + le_words({1800000000, abcd, 6, 7}),
         le_words({abc, 32, abcd, 16}), false, "not to the key's latest record"},
        {"the index shorter by more than the last record", sound_db + le_words({1800000000, other, 9, 13}),
         le_words({abc, 48}), false, "has no index entry"},
    };
    for (const flight_case &c : cases) {
        for (const bool live : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (live ? ", live lock" : ", no lock"));
            // Both files are rewritten for each pass, so the no-lock pass sees the same bytes the
            // live pass saw.
            write_file_bytes(db, c.db);
            write_file_bytes(index, c.index);
            int held_fd = -1;
            if (live) {
                // The lock file names this process, host, boot and the current time, and flock is
                // held on it. Together these make the lock look live to vlm_dump for the length of
                // this pass.
                write_file_bytes(lock, lock_record(getpid(), this_host(), this_boot_id(), time(nullptr)));
                held_fd = open(lock.c_str(), O_RDONLY);
                ASSERT_EQ(flock(held_fd, LOCK_EX), 0);
            }
            process_result r = dump({"-metric=m", "--check"});
            if (live && c.in_flight) {
                EXPECT_EQ(r.exit_status, 0) << r.out;
                // The last record starts 16 bytes before the end. For the first case, 64 + 16 = 80
                // bytes, so the warning names offset 64.
                const uint64_t last = c.db.size() - 16;
                EXPECT_NE(r.out.find("Warning: the last record (offset " + std::to_string(last) +
                                     ") is not indexed yet: the lock's holder is adding it\n"),
                          std::string::npos)
                    << r.out;
                EXPECT_NE(r.out.find("Store m.tester.1: sound\n"), std::string::npos) << r.out;
            } else {
                EXPECT_EQ(r.exit_status, 1) << r.out;
                EXPECT_NE(r.out.find(c.found), std::string::npos) << r.out;
                EXPECT_EQ(r.out.find("is not indexed yet"), std::string::npos) << r.out;
            }
            EXPECT_EQ(r.err, "");
            // --latest answers from the records: the in-flight record is no
            // failure; any other difference is said, with the records' answer.
            r = dump({"-metric=m", "--latest", "--csv"});
            // --latest prints the last record's row in every case; only exit status and stderr
            // tell in flight from damage. The name column is filled only for abc and abcd; other
            // has no name and its column stays empty.
            const std::string last = c.db.substr(c.db.size() - 16);
            const uint32_t last_key = static_cast<uint32_t>(word_at(last, 1));
            char row[64];
            snprintf(row, sizeof row, ",0x%08x,%s,%d,%d\n", last_key,
                     last_key == abc ? "abc" : last_key == abcd ? "abcd" : "", word_at(last, 2), word_at(last, 3));
            EXPECT_NE(r.out.find(row), std::string::npos) << r.out;
            if (live && c.in_flight) {
                EXPECT_EQ(r.exit_status, 0) << r.err;
                EXPECT_EQ(r.err, "");
            } else {
                EXPECT_EQ(r.exit_status, 1);
                EXPECT_NE(r.err.find("The index file " + index + " is out of step with the DataBase file"),
                          std::string::npos)
                    << r.err;
            }
            // Closing the descriptor drops the flock, and removing the file leaves the next pass
            // with no lock at all.
            if (held_fd >= 0)
                close(held_fd);
            remove(lock.c_str());
        }
    }
}

TEST_F(Writers, AnEntryAheadOfItsRecordIsWaitedForWhileTheLockIsLive)
{
    // An add that creates a store writes the entry before the record: a
    // reader that meets the entry first waits for the record.
    write_file_bytes(db, sound_db);
    // This entry points at offset 64, which is just past the end of sound_db, so no record is
    // there yet.
    write_file_bytes(index, sound_index + le_words({0x01020304, 64}));
    write_file_bytes(lock, lock_record(getpid(), this_host(), this_boot_id(), time(nullptr)));
    const int held_fd = open(lock.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held_fd, LOCK_EX), 0);
    // The child starts while the lock is held. After a 100 ms pause the record is appended and the
    // lock is released, so the reader meets the entry before its record and must wait to print it.
    child_process child = spawn_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "-metric=m", "--latest", "--csv"}, env);
    const struct timespec pause = {0, 100 * 1000000L};
    nanosleep(&pause, nullptr);
    write_file_bytes(db, sound_db + le_words({1800000000, 0x01020304, 9, 13}));
    close(held_fd);
    remove(lock.c_str());
    const process_result r = finish_process(child);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // The key has no catalogue name, so the name column is empty.
    EXPECT_NE(r.out.find(",0x01020304,,9,13\n"), std::string::npos) << r.out;

    // Without a live lock nothing comes: the entry points to no record.
    write_file_bytes(db, sound_db);
    const process_result damaged = dump({"-metric=m", "--latest", "--csv"});
    EXPECT_EQ(damaged.exit_status, 1);
    EXPECT_EQ(damaged.err, store_error("The index entry of key 0x01020304 points to no record of that key (offset "
                                       "64); run vlm_dump --check"));
}

TEST_F(Writers, CheckAndLatestStayQuietWhileManyWritersAdd)
{
    const int writers = 16, adds = 20;
    std::vector<child_process> running;
    for (int w = 0; w < writers; ++w) {
        // Files w(w%5)k(i%3) give 5×3 = 15 names shared across the 16 writers, so adds to the same
        // key race with one another. A failing add ends its loop with a nonzero status.
        const std::string loop = "i=0; while [ $i -lt " + std::to_string(adds) + " ]; do \"" + VLM_ADD_PATH +
                                 "\" -metric=m -file=w" + std::to_string(w % 5) + "k$((i % 3)) $i || exit 1; "
                                 "i=$((i + 1)); done";
        running.push_back(spawn_process("/bin/sh", {"/bin/sh", "-c", loop}, env));
    }
    // Read while they run: every look must find the store sound.
    int looks = 0;
    // The 60 rounds of --check and --latest overlap the writers, so each look must tolerate at
    // most one record in flight.
    for (; looks < 60; ++looks) {
        const process_result check = dump({"-metric=m", "--check"});
        EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
        EXPECT_EQ(check.err, "");
        const process_result latest = dump({"-metric=m", "--latest", "--csv"});
        EXPECT_EQ(latest.exit_status, 0) << latest.err;
        EXPECT_EQ(latest.err, "");
    }
    for (child_process &child : running)
        EXPECT_EQ(finish_process(child).exit_status, 0);
    const process_result check = dump({"-metric=m", "--check"});
    EXPECT_EQ(check.exit_status, 0) << check.out;
    EXPECT_EQ(check.out, "Store m.tester.1: sound\n");
    // The store holds sound_db's 4 records plus 16×20 = 320 adds, so 324 records × 16 = 5184
    // bytes. A lost or doubled append changes this size.
    EXPECT_EQ(read_file_bytes(db).size(), 16u * (4 + writers * adds));
}

}  // namespace
