// Names holding control characters through vlm_dump's text outputs: shown
// escaped ("\x1b"), so that no escape sequence reaches a terminal, while
// CSV and JSON keep their own exact quoting; and the writing commands refuse
// a store reached through a directory link below the root.
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/dump/vlm_dump_fixture.h"
#include "tests/support/lock_records.h"

namespace {

class ControlChars : public VlmDumpTest {};

std::string key_text(uint32_t key)
{
    return vlm_key_text(key).toStdString();
}

struct name_case {
    std::string raw;    // the bytes of the name
    std::string table;  // the name in the table's file column
    std::string json;   // the name as a JSON string's content
};

const name_case names[] = {
    {"esc\x1b[2J", "esc\\x1b[2J", "esc\\u001b[2J"},
    {"bel\a", "bel\\x07", "bel\\u0007"},
    {"new\nline", "new\\nline", "new\\u000aline"},
    {"tab\tbed", "tab\\tbed", "tab\\u0009bed"},
    {"del\x7f", "del\\x7f", "del\x7f"},
};

// File names through the table, --latest, --by=file, CSV, JSON, the SVG
// chart on the standard output and the message of an unknown file.
TEST_F(ControlChars, FileNamesInEveryTextOutput)
{
    for (const name_case &c : names) {
        SCOPED_TRACE(c.table);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(add({"-metric=m", "-file=" + c.raw, "7"}).err, "");
        for (const std::vector<std::string> &mode :
             {std::vector<std::string>{}, {"--latest"}, {"--by=file"}}) {
            const process_result r = dump({"-metric=m", mode.empty() ? "--last=1" : mode[0]});
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_NE(r.out.find(c.table + "  "), std::string::npos) << r.out;
            for (const char control : std::string("\x1b\a\t\x7f")) {
                EXPECT_EQ(r.out.find(control), std::string::npos) << r.out;
            }
            // One header and one row: the newline of the name is not a line.
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
        }
        process_result r = dump({"-metric=m", "--csv"});
        EXPECT_NE(r.out.find("," + key_text(key_of(c.raw)) + "," +
                             (c.raw.find('\n') != std::string::npos ? "\"" + c.raw + "\"" : c.raw) + ",7,7\n"),
                  std::string::npos)
            << r.out;
        r = dump({"-metric=m", "--json"});
        EXPECT_NE(r.out.find("\"name\":\"" + c.json + "\""), std::string::npos) << r.out;
        r = dump({"-metric=m", "--svg=-", "--by=file"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_NE(r.out.find(c.table.find("\\n") != std::string::npos || c.table.find("\\t") != std::string::npos
                                 ? c.table
                                 : "\\x"),
                  std::string::npos);
        for (const char control : std::string("\x1b\a\t\x7f")) {
            EXPECT_EQ(r.out.find(control), std::string::npos);
        }
        r = dump({"-metric=m", "--file=x/" + c.raw});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find("No records of file x/" + c.table + " (key"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("  did you mean " + c.table + "?\n"), std::string::npos) << r.err;
    }
}

// Metric and user names through --list (the table escaped, CSV and JSON by
// their own rules) and the messages of a store that is not there.
TEST_F(ControlChars, MetricsAndUsersInTheListAndInMessages)
{
    for (const name_case &c : names) {
        SCOPED_TRACE(c.table);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(add({"-metric=" + c.raw, "1"}).err, "");
        process_result r = dump({"--list"});
        EXPECT_EQ(r.exit_status, 0);
        const std::string shown = c.table == "new\\nline" ? "new\\x0aline" : c.table == "tab\\tbed" ? "tab\\x09bed" : c.table;
        EXPECT_EQ(r.out.find(c.raw), std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, shown.size() + 2), shown + "  ") << r.out;
        r = dump({"--list", "--json"});
        EXPECT_NE(r.out.find("{\"metric\":\"" + c.json + "\",\"user\":\"tester\""), std::string::npos) << r.out;
        r = dump({"--list", "--csv"});
        EXPECT_NE(r.out.find("\n" + (c.raw.find('\n') != std::string::npos ? "\"" + c.raw + "\"" : c.raw) +
                             ",tester,1,"),
                  std::string::npos)
            << r.out;
        r = dump({"-metric=" + c.raw, "-user=" + c.raw});
        EXPECT_EQ(r.exit_status, 1);
        const std::string message_text = c.raw.find('\t') != std::string::npos ? c.raw : shown;
        EXPECT_NE(r.err.find("No store for metric " + message_text + " and user " + message_text + " in "),
                  std::string::npos)
            << r.err;
    }
}

// A lock record's host name with an escape sequence in --check's and
// --repair's lock descriptions.
TEST_F(ControlChars, LockHostInLockDescriptions)
{
    ASSERT_EQ(add({"-metric=m", "1"}).err, "");
    const std::string lock = store_file("m", 1, ".lck");
    // Another machine's lock: its host name is shown, never judged.
    write_file_bytes(lock, lock_record(unused_pid(), "evil\x1b]0;owned\a", "00000000-0000-0000-0000-000000000000",
                                       time(nullptr)));
    for (const char *mode : {"--check", "--repair"}) {
        const process_result r = dump({"-metric=m", mode});
        const std::string both = r.out + r.err;
        EXPECT_NE(both.find("on host evil\\x1b]0;owned\\x07, which cannot be checked"), std::string::npos) << both;
        EXPECT_EQ(both.find('\x1b'), std::string::npos);
    }
}

// --repair, --set-labels and --import refuse a store whose directory below
// the root is a symbolic link, writing nothing through it.
TEST_F(ControlChars, WritingCommandsRefuseDirectoryLinks)
{
    const std::string outside = make_temp_dir("vlm-outside-");
    ASSERT_EQ(mkdir((root + "/real").c_str(), 0700), 0);
    ASSERT_EQ(add({"-metric=real/m", "1"}).err, "");
    ASSERT_EQ(rename((root + "/real").c_str(), (outside + "/real").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/real").c_str(), (root + "/d").c_str()), 0);
    const std::string csv = root + "/backup.csv";
    write_file_bytes(csv, "time,key,name,value1,total1\n2026-12-12T13:34:19Z,0x00000000,,1,1\n");
    const auto refusal = [&](const std::string &metric) {
        return "The store of metric " + metric + " and user tester would be reached through the symbolic link " +
               root + "/d: the directories of a store below OBRAN_VLM_ROOT may not be links\n";
    };
    const std::string before = read_file_bytes(outside + "/real/m.tester.1.vlm");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-metric=d/m", "--repair"}, {"-metric=d/m", "--set-labels=a"},
          {"-metric=d/n", "--import=" + csv}}) {
        SCOPED_TRACE(args[1]);
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find(refusal(args[0].substr(8))), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_file_bytes(outside + "/real/m.tester.1.vlm"), before);
    EXPECT_FALSE(file_exists(outside + "/real/m.tester.1.labels"));
    EXPECT_FALSE(file_exists(outside + "/real/n.tester.1.vlm"));
    // Reading through the link is no write: it still works.
    EXPECT_EQ(dump({"-metric=d/m"}).exit_status, 0);
    remove_tree(outside);
}

}  // namespace
