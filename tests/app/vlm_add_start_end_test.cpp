// How the tools start and end: a run started with its standard descriptors
// closed never writes into a store file, and OBRAN_VLM_STRICT=1 turns a
// measure that was not stored into exit status 2.
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "store/vlm_store.h"
#include "tests/app/vlm_add_fixture.h"

namespace {

using StartAndEnd = VlmAddTest;

// A store with a torn tail makes each tool print something (a repair notice,
// a finding) while store files are open. With descriptors 0, 1 and 2 closed
// at start, the first files opened would take those numbers and receive the
// text; the tools put /dev/null there first.
TEST_F(StartAndEnd, ClosedStandardDescriptorsNeverReceiveTheToolsOutput)
{
    const int64_t a = key_of("a"), b = key_of("b");
    struct closed_case {
        const char *what;
        const char *program;
        std::vector<std::string> args;
        int status;
        std::string index;     // the index's bytes afterwards
        size_t database_size;  // the database's size afterwards
        bool sound;            // whether the checker finds nothing afterwards
    };
    const closed_case cases[] = {
        {"vlm_add repairs the tail and adds", VLM_ADD_PATH, {"-metric=m", "-file=a", "4"}, 0,
         le_words({a, 32, b, 16}), 48, true},
        {"vlm_dump --repair cuts the tail", VLM_DUMP_PATH, {"-metric=m", "--repair"}, 0, le_words({a, 0, b, 16}),
         32, true},
        {"vlm_dump --check reports the tail", VLM_DUMP_PATH, {"-metric=m", "--check"}, 1,
         le_words({a, 0, b, 16}), 35, false},
        {"vlm_dump prints the records", VLM_DUMP_PATH, {"-metric=m"}, 0, le_words({a, 0, b, 16}), 35, false},
    };
    const std::string idx = store_file("m", 1, ".idx"), db = store_file("m", 1, ".vlm");
    for (const closed_case &c : cases) {
        SCOPED_TRACE(c.what);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
        ASSERT_EQ(run({"-metric=m", "-file=b", "2"}).err, "");
        write_file_bytes(db, read_file_bytes(db) + "XYZ");

        const process_result r = run(c.args, c.program, [] {
            close(STDIN_FILENO);
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        });
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_EQ(r.out + r.err, "");  // both pipes were closed before the start
        EXPECT_EQ(read_file_bytes(idx), c.index);
        EXPECT_EQ(read_file_bytes(db).size(), c.database_size);
        EXPECT_EQ(violations("m", 1).empty(), c.sound);
        // The names catalogue of the two keys and the key table, and
        // nothing else, beside the store.
        EXPECT_EQ(directory_entries(root), (std::set<std::string>{"m.tester.1.idx", "m.tester.1.keys",
                                                                  "m.tester.1.names", "m.tester.1.vlm"}));
        char catalogue[64];
        snprintf(catalogue, sizeof catalogue, "0x%08x\ta\n0x%08x\tb\n", static_cast<unsigned>(a),
                 static_cast<unsigned>(b));
        EXPECT_EQ(read_file_bytes(store_file("m", 1, ".names")), catalogue);
    }
}

// A measure that is not stored ends with 2 under OBRAN_VLM_STRICT=1, with the
// same message as without it; any other value keeps the usual 0.
TEST_F(StartAndEnd, StrictModeMakesALostMeasureStatus2)
{
    const std::string missing_root = root + "/no/such";
    const std::string idx = store_file("m", 1, ".idx");
    struct failure {
        const char *what;
        std::function<void()> set_up;
        std::function<void()> tear_down;
        std::string err;
    };
    const failure failures[] = {
        {"root that does not exist", [&] { env["OBRAN_VLM_ROOT"] = missing_root; },
         [&] { env["OBRAN_VLM_ROOT"] = root; },
         store_error("OBRAN_VLM_ROOT directory does not exist: " + missing_root)},
        {"directory at the index name", [&] { ASSERT_EQ(mkdir(idx.c_str(), 0700), 0); },
         [&] { rmdir(idx.c_str()); }, store_error("Unable to create VLM file")},
    };
    struct strict_case {
        const char *value;  // null: not set
        int status;
    };
    const strict_case values[] = {
        {nullptr, 0}, {"1", 2}, {"0", 0}, {"", 0}, {"2", 0}, {"yes", 0}, {"true", 0}, {" 1", 0}, {"1 ", 0}, {"01", 0},
    };
    for (const failure &f : failures) {
        for (const strict_case &v : values) {
            SCOPED_TRACE(std::string(f.what) + ", OBRAN_VLM_STRICT " +
                         (v.value != nullptr ? "\"" + std::string(v.value) + "\"" : "not set"));
            if (v.value != nullptr)
                env["OBRAN_VLM_STRICT"] = v.value;
            else
                env.erase("OBRAN_VLM_STRICT");
            f.set_up();
            const process_result r = run({"-metric=m", "7"});
            f.tear_down();
            EXPECT_EQ(r.exit_status, v.status);
            EXPECT_EQ(r.err, f.err);
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_EQ(directory_entries(root), std::set<std::string>());

    // Strict mode changes nothing for a measure that is stored, nor for a
    // command line error.
    env["OBRAN_VLM_STRICT"] = "1";
    process_result r = run({"-metric=m", "7"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")).size(), 16u);
    r = run({"-metric=m", "x"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "Error: value number 1 is invalid\n");
}

// A wait for the lock ended by Ctrl-C stores nothing: a lost measure too.
TEST_F(StartAndEnd, StrictModeCountsAUserBreakAsALostMeasure)
{
    ASSERT_EQ(run({"-metric=m", "1"}).err, "");
    const std::string lock = store_file("m", 1, ".lck");
    write_file_bytes(lock, "");  // not provably stale: waited for
    for (const char *strict : {"0", "1"}) {
        SCOPED_TRACE(std::string("OBRAN_VLM_STRICT ") + strict);
        env["OBRAN_VLM_STRICT"] = strict;
        child_process child = spawn_process(VLM_ADD_PATH, {VLM_ADD_PATH, "-metric=m", "2"}, env);
        ASSERT_TRUE(read_stderr_until(child, "File is currently in use."));
        ASSERT_EQ(kill(child.pid, SIGINT), 0);
        const process_result r = finish_process(child);
        EXPECT_EQ(r.exit_status, strict[0] == '1' ? 2 : 0);
        EXPECT_NE(r.err.find("User break."), std::string::npos) << r.err;
        EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")).size(), 16u);
    }
}

}  // namespace
