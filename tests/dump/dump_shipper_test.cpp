// vlm_dump --ship runs vlm_ship, the one program that links the senders:
// every other run of vlm_dump starts without libcurl, protobuf and snappy,
// and a --ship run without vlm_ship beside it says so. vlm_ship itself
// runs --ship alone: vlm_dump answers every other command line.
#include <unistd.h>

#include <filesystem>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

namespace fs = std::filesystem;

using DumpShipper = VlmDumpTest;

TEST_F(DumpShipper, OnlyTheShipperLinksTheSenders)
{
    const std::string shipper = std::string(VLM_STAGE_DIR) + "/" + VLM_SHIPPER_DIR + "/vlm_ship";
    const std::string dump_needed = needed_libraries(VLM_DUMP_PATH);
    const std::string ship_needed = needed_libraries(shipper);
    EXPECT_NE(dump_needed.find("libQt6Core"), std::string::npos) << dump_needed;
    for (const char *library : {"libcurl", "libprotobuf", "libsnappy"}) {
        EXPECT_EQ(dump_needed.find(library), std::string::npos) << library << " in\n" << dump_needed;
        EXPECT_NE(ship_needed.find(library), std::string::npos) << library << " not in\n" << ship_needed;
    }
}

TEST_F(DumpShipper, WithoutTheShipperAShipRunSaysWhatIsMissing)
{
    add_abc5_abcd3_abc7_abc1();
    // vlm_dump alone in a bin directory of its own, its installation named.
    const std::string prefix = make_temp_dir("vlm shipper ");
    fs::create_directory(prefix + "/bin");
    fs::copy_file(VLM_DUMP_PATH, prefix + "/bin/vlm_dump");
    env["KESTALDIR"] = VLM_STAGE_DIR;
    const process_result r = run({"-metric=m", "--ship=http://127.0.0.1:1/write?db=t", "--to=influxdb"},
                                 prefix + "/bin/vlm_dump");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: cannot run " + prefix + "/bin/" + VLM_SHIPPER_RELATIVE_DIR +
                         "/vlm_ship, which ships for vlm_dump --ship: No such file or directory\n");
    // Nothing was shipped, so no cursor was made either.
    EXPECT_FALSE(file_exists(root + "/.vlm-ship"));
    remove_tree(prefix);
}

TEST_F(DumpShipper, TheShipperRefusesWhatIsNotAShipRun)
{
    add_abc5_abcd3_abc7_abc1();
    const std::string shipper = std::string(VLM_STAGE_DIR) + "/" + VLM_SHIPPER_DIR + "/vlm_ship";
    const std::string before = read_file_bytes(store_file("m", 1, ".vlm"));
    env["KESTALDIR"] = VLM_STAGE_DIR;
    const std::vector<std::vector<std::string>> lines = {
        {"-metric=m"}, {"--list"}, {"-metric=m", "--check"}, {"-metric=m", "--repair"}, {"--key-of=a.c"}};
    for (const std::vector<std::string> &args : lines) {
        SCOPED_TRACE(args.back());
        const process_result r = run(args, shipper);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Run vlm_dump --help for the options.\n");
    }
    // vlm_dump answers such a line; the store is left as it was.
    EXPECT_EQ(dump({"-metric=m", "--check"}).exit_status, 0);
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")), before);
    EXPECT_FALSE(file_exists(root + "/.vlm-ship"));
}

}  // namespace
