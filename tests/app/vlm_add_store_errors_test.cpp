// Every store failure reached by a real condition (or, for failures that a
// file system only shows under I/O errors, through the fault-injecting
// build), with its exact message, status 0 from vlm_add, and no lock left.
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/open_installation.h"
#include "tests/app/vlm_add_fixture.h"

namespace {

using StoreErrors = VlmAddTest;

TEST_F(StoreErrors, RootChecks)
{
    env.erase("OBRAN_VLM_ROOT");
    process_result r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("OBRAN_VLM_ROOT is not set!"));

    for (const std::string &missing : {root + "/no/such", std::string(), root + "/%2%1"}) {
        env["OBRAN_VLM_ROOT"] = missing;
        r = run({"-metric=m", "1"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, store_error("OBRAN_VLM_ROOT directory does not exist: " + missing));
    }

    // A regular file passes the existence test; the lock cannot be made.
    const std::string file = root + "/plain";
    write_file_bytes(file, "");
    env["OBRAN_VLM_ROOT"] = file;
    r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Cannot open file :" + file + "/m.tester.1.lck\n") +
                         store_error("Reason is : Not a directory\n"));
    EXPECT_EQ(r.out, "");
}

TEST_F(StoreErrors, NoUserName)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a user id without a password entry";
    const std::string installation = installation_open_to_all();
    if (installation.empty())
        GTEST_SKIP() << "no temporary directory that another user id can enter";
    // The store root lies inside the open installation directory, so that the
    // other user reaches it too.
    const std::string open_root = installation + "/store";
    ASSERT_EQ(mkdir(open_root.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open_root.c_str(), 0777), 0);
    env["KESTALDIR"] = installation;
    env["OBRAN_VLM_ROOT"] = open_root;
    env.erase("OBRAN_VLM_USER");
    const process_result r = run({"-metric=m", "1"}, installation + "/bin/vlm_add", [] {
        if (setgid(54321) != 0 || setuid(54321) != 0)
            _exit(99);
    });
    remove_tree(installation);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Unable to get User name\n"));
}

TEST_F(StoreErrors, LongestFileNameThatCanBeKeyed)
{
    ASSERT_EQ(run({"-metric=m", "-file=" + std::string(32763, 'x'), "1"}).err, "");
    const process_result r = run({"-metric=m", "-file=" + std::string(32764, 'x'), "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Unable to allocate memory"));
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")).size(), 16u);
}

// Store files that cannot be opened as files.
TEST_F(StoreErrors, DirectoriesInPlaceOfStoreFiles)
{
    const std::string idx = store_file("m", 1, ".idx"), db = store_file("m", 1, ".vlm");
    ASSERT_EQ(mkdir(idx.c_str(), 0700), 0);
    process_result r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Unable to create VLM file"));

    rmdir(idx.c_str());
    ASSERT_EQ(mkdir(db.c_str(), 0700), 0);
    r = run({"-metric=m", "1"});
    EXPECT_EQ(r.err, store_error("Unable to create DataBase file"));
    // The failed creation took its index away again.
    EXPECT_FALSE(file_exists(idx));
    EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));

    // An existing store whose database became a directory.
    rmdir(db.c_str());
    ASSERT_EQ(run({"-metric=m", "1"}).err, "");
    ASSERT_EQ(remove(db.c_str()), 0);
    ASSERT_EQ(mkdir(db.c_str(), 0700), 0);
    r = run({"-metric=m", "1"});
    EXPECT_EQ(r.err, store_error("Unable to open DataBase file"));
    EXPECT_EQ(read_file_bytes(idx).size(), 8u);
}

// A file size limit makes the buffered words fail when a stream is closed.
TEST_F(StoreErrors, WritesRefusedByFileSizeLimit)
{
    const auto limit = [](rlim_t bytes) {
        return [bytes] {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit rl = {bytes, bytes};
            setrlimit(RLIMIT_FSIZE, &rl);
        };
    };
    process_result r = run({"-metric=m", "1"}, VLM_ADD_PATH, limit(0));
    EXPECT_EQ(r.err, store_error("Unable to close Index file"));
    EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));

    remove(store_file("m", 1, ".idx").c_str());
    r = run({"-metric=m", "1"}, VLM_ADD_PATH, limit(8));
    EXPECT_EQ(r.err, store_error("Unable close DataBase file"));

    // Appending to an existing store.
    remove(store_file("m", 1, ".idx").c_str());
    remove(store_file("m", 1, ".vlm").c_str());
    ASSERT_EQ(run({"-metric=m", "1"}).err, "");
    r = run({"-metric=m", "2"}, VLM_ADD_PATH, limit(16));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Unable close DataBase file"));
    EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));
}

TEST_F(StoreErrors, RecordOffsetBeyondThirtyTwoBitsIsRefused)
{
    ASSERT_EQ(run({"-metric=m", "1"}).err, "");
    const std::string db = store_file("m", 1, ".vlm");
    // A sparse database of exactly 4 GiB: the next record would start at 2^32.
    ASSERT_EQ(truncate(db.c_str(), 0x100000000LL), 0);
    const process_result r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("DataBase file is full: a record cannot start beyond 4 GiB"));
    struct stat st;
    ASSERT_EQ(stat(db.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0x100000000LL);
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".idx")).size(), 8u);
    EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));
}

// Failures that only an I/O error shows, injected at the n-th call of the
// program's own I/O, or at the n-th such call on one store file
// ("<call>@<file>"). The counts follow the order of calls in one run of
// vlm_add adding to key a: on a fresh store, on a store of key a alone, or
// on one where records of key b follow key a's.
TEST_F(StoreErrors, InjectedIoFailures)
{
    struct fault_case {
        bool existing_store;
        const char *fault;
        std::string err;
        bool no_key_table = false;  // the key table cannot be made: the add scans the index
        int other_records = 0;      // records of key b added after key a's, before the failing add
    };
    const std::string unlocking = store_error("Error unlocking transaction") + "Input/output error\n";
    const fault_case cases[] = {
        {false, "fwrite:1:EIO", store_error("Unable to write in Index file")},
        {false, "fwrite:2:EIO", store_error("Unable to write fail in Index file")},
        {false, "fwrite:3:EIO", store_error("Unable to write in DataBase file")},
        {false, "fwrite:4:EIO", store_error("Unable to write in DataBase file")},
        {false, "fwrite:5:ENOSPC", store_error("Unable write in DataBase file")},
        // The index is opened once: a failed open is an index that cannot be
        // opened, which the creation refuses to write over.
        {true, "open@.idx:1:EIO", store_error("Unable to create VLM file")},
        // The database is read with pread: its tail window first; a key
        // whose record lies before the window has it read for the check of
        // its entry, then for its total.
        {true, "pread@.vlm:1:EIO", store_error("Unable to read DataBase file")},
        {true, "pread@.vlm:2:EIO", store_error("Unable to read DataBase file"), false, 300},
        {true, "pread@.vlm:3:EIO", store_error("Unable to read DataBase file"), false, 300},
        {true, "fread:1:EIO", store_error("Unable to read index file"), true},
        // The key table is a cache: one that cannot be opened never fails
        // an add (it is rebuilt, or the add scans the index).
        {true, "open@.keys:1:EIO", ""},
        {true, "fseek@.vlm:1:EIO", store_error("Reposition in DataBase file fail")},
        {true, "ftell:1:EIO", store_error("Reposition in DataBase file fail")},
        {true, "fwrite:1:ENOSPC", store_error("Unable to update DataBase file")},
        {true, "fwrite:3:ENOSPC", store_error("Unable to update Index File")},
        {true, "fwrite:4:ENOSPC", store_error("Unable to update Index File")},
        {true, "fclose:2:EIO", store_error("Unable to close Index file")},
        {true, "close@.lck:1:EIO", unlocking},
        {true, "remove:1:EIO", unlocking},
    };
    // Each case in the C locale, whose texts are checked, then in French
    // printed from the compiled translations and by the printer library
    // (another codeset), which must print the same bytes.
    for (const fault_case &c : cases) {
        std::string french[2];
        for (const char *lang : {"C", "fr_FR.UTF-8", "fr_FR.ISO-8859-1"}) {
            const std::string where = std::string(c.fault) + " in " + lang;
            remove_tree(root);
            ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
            if (c.existing_store) {
                ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
            }
            for (int i = 0; i < c.other_records; ++i) {
                ASSERT_EQ(run({"-metric=m", "-file=b", "2"}).err, "");
            }
            if (c.no_key_table) {
                ASSERT_EQ(mkdir((root + "/m.tester.1.keys").c_str(), 0700), 0);
            }
            const std::string db = store_file("m", 1, ".vlm");
            const size_t db_before = c.existing_store ? read_file_bytes(db).size() : 0;
            env["VLM_FAULT"] = c.fault;
            const std::string log = root + ".fault-log";
            env["VLM_FAULT_LOG"] = log;
            env["LC_ALL"] = lang;
            const process_result r = run({"-metric=m", "-file=a", "1"}, VLM_ADD_FAULTY_PATH);
            env["LC_ALL"] = "C";
            env.erase("VLM_FAULT");
            env.erase("VLM_FAULT_LOG");
            // The run met its fault.
            EXPECT_NE(read_file_bytes(log), "") << where;
            unlink(log.c_str());
            EXPECT_EQ(r.exit_status, 0) << where;
            if (std::string(lang) == "C") {
                EXPECT_EQ(r.err, c.err) << where;
            } else {
                french[std::string(lang) == "fr_FR.UTF-8" ? 0 : 1] = r.err;
            }
            EXPECT_EQ(r.out, "") << where;
            // A failed add leaves the database as it was; a measure is stored
            // only when the add itself succeeded (the unlock may still fail).
            if (c.existing_store) {
                const bool stored = c.err.empty() || c.err == unlocking;
                EXPECT_EQ(read_file_bytes(db).size(), db_before + (stored ? 16u : 0u)) << where;
            }
        }
        EXPECT_EQ(french[0].empty(), c.err.empty()) << c.fault;
        // A system error's text is in the language of each locale's own
        // codeset (or English where one is not installed): the unlock's
        // report carries one.
        if (c.err != unlocking) {
            EXPECT_EQ(french[0], french[1]) << c.fault;
        }
    }
}

}  // namespace
