// vlm_dump facing FIFOs at store names and names whose bytes are not UTF-8:
// every read mode answers at once (an open that waited for a FIFO's other
// end would hang the test) and names keep their bytes.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

class DumpOddFiles : public VlmDumpTest {};

const std::vector<std::vector<std::string>> read_modes = {
    {},          {"--csv"},   {"--json"},   {"--latest"},
    {"--check"}, {"--repair"}, {"--svg=chart.svg"},
};

// A FIFO at the database or index name of a store: each mode refuses the
// file as unreadable with status 1, and leaves it as it is.
TEST_F(DumpOddFiles, FifoAtAStoreNameIsRefusedByEveryMode)
{
    for (const char *ending : {".vlm", ".idx"}) {
        add_abc5_abcd3_abc7_abc1();
        const std::string fifo = store_file("m", 1, ending);
        ASSERT_EQ(remove(fifo.c_str()), 0);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        for (const auto &mode : read_modes) {
            std::vector<std::string> args = {"-metric=m"};
            args.insert(args.end(), mode.begin(), mode.end());
            if (!mode.empty() && mode[0].rfind("--svg=", 0) == 0)
                args.back() = "--svg=" + root + "/chart.svg";
            SCOPED_TRACE(std::string(ending) + " " + (mode.empty() ? "table" : mode[0]));
            const process_result r = dump(args);
            // The table, CSV, JSON and chart read the database only.
            const bool reads_fifo = std::string(ending) == ".vlm" ||
                                    (!mode.empty() && (mode[0] == "--latest" || mode[0] == "--check" ||
                                                       mode[0] == "--repair"));
            if (reads_fifo) {
                EXPECT_EQ(r.exit_status, 1);
                EXPECT_NE(r.err, "");
            } else {
                EXPECT_EQ(r.exit_status, 0) << r.err;
            }
            struct stat st;
            ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        // Named by its path, as by its metric.
        const process_result r = dump({fifo});
        EXPECT_EQ(r.exit_status, std::string(ending) == ".vlm" ? 1 : 0);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    }
}

// The reading modes say what the file is.
TEST_F(DumpOddFiles, FifoIsNamedAsNotARegularFile)
{
    add_abc5_abcd3_abc7_abc1();
    const std::string db = store_file("m", 1, ".vlm");
    ASSERT_EQ(remove(db.c_str()), 0);
    ASSERT_EQ(mkfifo(db.c_str(), 0600), 0);
    const process_result r = dump({"-metric=m"});
    EXPECT_EQ(r.err, store_error("Unable to open " + db + ": not a regular file (a FIFO, socket or device)"));
    EXPECT_EQ(r.out, "");
}

// --list leaves out what is not a regular file at a store name: a FIFO
// alone is no store, and beside a store's index it adds nothing to it.
TEST_F(DumpOddFiles, ListSkipsFifos)
{
    add_abc5_abcd3_abc7_abc1();
    ASSERT_EQ(mkfifo((root + "/lone.tester.1.vlm").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((root + "/lone.tester.1.idx").c_str(), 0600), 0);
    const process_result r = dump({"--list", "--csv"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("lone"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nm,tester,1,4,"), std::string::npos) << r.out;
}

// Metric, user and root names that are not UTF-8 come out with their bytes.
TEST_F(DumpOddFiles, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string odd_root = root + "/r\xff";
    ASSERT_EQ(mkdir(odd_root.c_str(), 0700), 0);
    env["OBRAN_VLM_ROOT"] = odd_root;
    ASSERT_EQ(add({"-metric=m\xe9", "1"}).err, "");
    process_result r = dump({"--list", "--csv"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("\nm\xe9,tester,1,1,"), std::string::npos) << r.out;
    r = dump({"--list"});
    EXPECT_NE(r.out.find("\nm\xe9 "), std::string::npos) << r.out;

    r = dump({"-metric=z\xfe"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, store_error("No store for metric z\xfe and user tester in " + odd_root));
}

}  // namespace
