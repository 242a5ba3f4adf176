// The names catalogue: the lines vlm_add appends for new keys, the names
// vlm_dump shows from it and from --names lists, --file names that match
// nothing, --repair --names, and a catalogue that cannot be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <cstring>

#include "store/vlm_store.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

// Files outside the store root (lists of names, a link's victim) go to a
// directory of the test's own, so that runs of the suite side by side never
// share them.
class Names : public VlmDumpTest {
protected:
    std::string outside;

    void SetUp() override
    {
        VlmDumpTest::SetUp();
        outside = make_temp_dir("vlm-outside-");
    }
    void TearDown() override
    {
        remove_tree(outside);
        VlmDumpTest::TearDown();
    }
};

std::string key_text(uint32_t key)
{
    char text[16];
    snprintf(text, sizeof text, "0x%08x", key);
    return text;
}

// A catalogue line as vlm_add writes it, escaped_name already escaped.
std::string line(const std::string &name, const std::string &escaped_name)
{
    return key_text(key_of(name)) + "\t" + escaped_name + "\n";
}

// Two names of one key: a name's first four bytes are shifted out of the
// key once 32 more words follow them.
const std::string long_tail = "/" + std::string(131, 'x');
const std::string first_twin = "1111" + long_tail, second_twin = "2222" + long_tail;

// vlm_add writes a line when a key enters the index (the store's creation
// included) and when a further name reaches a known key (with a warning,
// once), never for key 0 and never again for a name it has; names are
// escaped, and the names shown in every format come from it.
TEST_F(Names, CatalogueHasOneLinePerNameAndNamesEveryFormat)
{
    ASSERT_EQ(key_of(first_twin), key_of(second_twin));
    const std::string odd = "tab\there\\back\nline";
    const std::vector<std::vector<std::string>> adds = {
        {"-file=src/a.c", "1"}, {"-file=" + odd, "2"},        {"-file=src/a.c", "3"}, {"4"},
        {"-file=./src/a.c", "5"}, {"-file=" + first_twin, "6"}, {"-file=" + second_twin, "7"},
        {"-file=" + odd, "8"},
    };
    for (const auto &a : adds) {
        std::vector<std::string> args = a;
        args.insert(args.begin(), "-metric=m");
        const process_result r = add(args);
        ASSERT_EQ(r.exit_status, 0);
        // The second twin is told of once: its key is the first twin's.
        ASSERT_EQ(r.err, a[0] == "-file=" + second_twin
                             ? store_error("Warning: file " + second_twin + " has the same file key " +
                                           key_text(key_of(first_twin)) + " as " + first_twin +
                                           " in this store: their measures are merged, and the running totals "
                                           "count only the latest value of either")
                             : "");
    }
    EXPECT_EQ(add({"-metric=m", "-file=" + second_twin, "9"}).err, "");
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".names")),
              line("src/a.c", "src/a.c") + line(odd, "tab\\there\\\\back\\nline") + line("./src/a.c", "./src/a.c") +
                  line(first_twin, first_twin) + line(second_twin, second_twin));
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());

    // The latest record of each key: the twins share one, named after both.
    process_result r = dump({"-metric=m", "--latest"});
    ASSERT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    const std::string db = read_file_bytes(store_file("m", 1, ".vlm"));
    auto time_of = [&](int record) { return iso(word_at(db, 4 * record)); };
    // The file column is as wide as the longest name.
    const std::string twins = first_twin + " | " + second_twin;
    auto column = [&](const std::string &text) { return text + std::string(twins.size() - text.size(), ' '); };
    EXPECT_EQ(r.out, "time                  " + column("file") + "       value1       total1\n" +
                         time_of(2) + "  " + column("src/a.c") + "            3            5\n" +
                         time_of(7) + "  " + column("tab\\there\\\\back\\nline") + "            8           27\n" +
                         time_of(3) + "  " + column("0x00000000") + "            4            9\n" +
                         time_of(4) + "  " + column("./src/a.c") + "            5           14\n" +
                         time_of(8) + "  " + twins + "            9           29\n");

    r = dump({"-metric=m", "--csv", "--file=" + odd});
    EXPECT_EQ(r.out, "time,key,name,value1,total1\n" + time_of(1) + "," + key_text(key_of(odd)) + ",\"" + odd +
                         "\",2,3\n" + time_of(7) + "," + key_text(key_of(odd)) + ",\"" + odd + "\",8,27\n");
    r = dump({"-metric=m", "--json", "--file=" + second_twin, "--last=1"});
    EXPECT_EQ(r.out, "[\n{\"time\":\"" + time_of(8) + "\",\"key\":\"" + key_text(key_of(first_twin)) +
                         "\",\"name\":\"" + first_twin + "\",\"names\":[\"" + first_twin + "\",\"" + second_twin +
                         "\"],\"values\":[9],\"totals\":[29]}\n]\n");
    r = dump({"-metric=m", "--json", "--file=" + odd, "--last=1"});
    EXPECT_EQ(r.out, "[\n{\"time\":\"" + time_of(7) + "\",\"key\":\"" + key_text(key_of(odd)) +
                         "\",\"name\":\"tab\\u0009here\\\\back\\u000aline\",\"values\":[8],\"totals\":[27]}\n]\n");
}

// Catalogue lines that are not lines vlm_add writes are passed over (a last
// line without its line feed is one cut short); of two lines of one key the
// first counts.
TEST_F(Names, BadLinesAreSkippedAndTheFirstNameOfAKeyCounts)
{
    write_store("m", {{{100, key_of("a.c"), 1}}, {{200, key_of("b.c"), 2}}, {{300, key_of("c.c"), 3}}});
    write_file_bytes(store_file("m", 1, ".names"),
                     line("a.c", "first") + line("a.c", "second") + key_text(key_of("b.c")) + " b.c\n" +
                         key_text(key_of("b.c")).substr(0, 9) + "\tb.c\n" + line("b.c", "bad\\escape") +
                         line("c.c", "c.c").substr(0, 12));
    const process_result r = dump({"-metric=m", "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "time,key,name,value1,total1\n" + iso(100) + "," + key_text(key_of("a.c")) + ",first,1,1\n" +
                         iso(200) + "," + key_text(key_of("b.c")) + ",,2,3\n" + iso(300) + "," +
                         key_text(key_of("c.c")) + ",,3,6\n");
}

// A line cut short at any byte never names a key: alone at the end, glued
// to a line appended after it (as appends did before they ended a cut line),
// or ended by the next add, which then names its own key.
TEST_F(Names, ACutLineNeverNamesAKey)
{
    const std::string a = key_text(key_of("src/a.c")), b = key_text(key_of("b.c"));
    const std::string whole = line("src/a.c", "src/a.c");
    // The name column of each record of the CSV dump, by key.
    auto names_shown = [&] {
        const process_result r = dump({"-metric=m", "--csv"});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::map<std::string, std::set<std::string>> shown;
        size_t start = r.out.find('\n') + 1;
        for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string row = r.out.substr(start, end - start);
            const size_t key_at = row.find(',') + 1, name_at = row.find(',', key_at) + 1;
            shown[row.substr(key_at, name_at - 1 - key_at)].insert(
                row.substr(name_at, row.find(',', name_at) - name_at));
        }
        return shown;
    };
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const std::string part = whole.substr(0, cut);
        write_store("m", {{{100, key_of("src/a.c"), 1}}, {{200, key_of("b.c"), 2}}});
        struct state {
            const char *what;
            std::string catalogue;
            std::set<std::string> b_names;  // what may be shown for b.c's key
        };
        const state states[] = {
            {"last line", part, {""}},
            {"glued to the next line", part + line("b.c", "b.c"), {"", "b.c"}},
        };
        for (const state &st : states) {
            SCOPED_TRACE(st.what);
            write_file_bytes(store_file("m", 1, ".names"), st.catalogue);
            auto shown = names_shown();
            EXPECT_EQ(shown[a], std::set<std::string>{""});
            EXPECT_TRUE(std::includes(st.b_names.begin(), st.b_names.end(), shown[b].begin(), shown[b].end()));
        }

        // An add of a new key ends the cut line before its own.
        write_file_bytes(store_file("m", 1, ".names"), part);
        remove(store_file("m", 1, ".idx").c_str());
        write_store("m", {{{100, key_of("src/a.c"), 1}}});
        const process_result r = add({"-metric=m", "-file=b.c", "2"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file_bytes(store_file("m", 1, ".names")), part + "\t\n" + line("b.c", "b.c"));
        auto shown = names_shown();
        EXPECT_EQ(shown[a], std::set<std::string>{""});
        EXPECT_EQ(shown[b], std::set<std::string>{"b.c"});
    }
}

// A store without a catalogue prints its table as before; --names names its
// keys from a file or the standard input, after the catalogue's names.
TEST_F(Names, NamesListsFromAFileAndFromStandardInput)
{
    write_store("m", {{{100, key_of("src/a.c"), 1}}, {{200, key_of("lib/b.c"), 2}}});
    const std::string a = key_text(key_of("src/a.c")), b = key_text(key_of("lib/b.c"));
    process_result r = dump({"-metric=m"});
    EXPECT_EQ(r.out, "time                  key              value1       total1\n" + iso(100) + "  " + a +
                         "            1            1\n" + iso(200) + "  " + b + "            2            3\n");

    const std::string list = outside + "/names-list.txt";
    write_file_bytes(list, "README\r\nsrc/a.c\r\n\nlib/b.c");  // CRLF lines, no final line feed
    const std::string named = "time,key,name,value1,total1\n" + iso(100) + "," + a + ",src/a.c,1,1\n" + iso(200) +
                              "," + b + ",lib/b.c,2,3\n";
    r = dump({"-metric=m", "--csv", "--names=" + list});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, named);

    r = run({"-metric=m", "--csv", "-names=-"}, VLM_DUMP_PATH, [&] {
        const int fd = open(list.c_str(), O_RDONLY);
        dup2(fd, STDIN_FILENO);
    });
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, named);

    // The catalogue's name stays first.
    write_file_bytes(store_file("m", 1, ".names"), line("src/a.c", "src/A.C"));
    r = dump({"-metric=m", "--csv", "--names=" + list});
    EXPECT_EQ(r.out, "time,key,name,value1,total1\n" + iso(100) + "," + a + ",src/A.C,1,1\n" + iso(200) + "," + b +
                         ",lib/b.c,2,3\n");

    r = dump({"-metric=m", "--names=" + root + "/missing"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, store_error("Unable to read the names list " + root + "/missing: No such file or directory"));
    remove(list.c_str());

    r = dump({"-metric=m", "--check", "--names=x"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "Error: --names cannot be combined with --check\nRun vlm_dump --help for the options.\n");
}

// --file with a name of no record: an error, and the catalogue's names that
// end with the same path as suggestions.
TEST_F(Names, FileOfNoRecordIsReportedWithSuggestions)
{
    for (const char *file : {"src/a.c", "lib/a.c", "src/b.c", "a.c.orig"}) {
        ASSERT_EQ(add({"-metric=m", std::string("-file=") + file, "1"}).exit_status, 0);
    }
    struct unknown_case {
        std::string file;
        std::vector<std::string> mode;
        std::vector<std::string> suggested;
    };
    const unknown_case cases[] = {
        {"./src/a.c", {}, {"src/a.c"}},
        {"a.c", {"--latest"}, {"src/a.c", "lib/a.c"}},
        {"/home/me/project/src/b.c", {"--csv"}, {"src/b.c"}},
        {"nothing.c", {"--svg=" + root + "/chart.svg"}, {}},
        {"", {}, {}},  // the empty name has a key of its own, not 0
    };
    for (const unknown_case &c : cases) {
        std::vector<std::string> args = {"-metric=m", "--file=" + c.file};
        args.insert(args.end(), c.mode.begin(), c.mode.end());
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        std::string expected = store_error("No records of file " + c.file + " (key " + key_text(key_of(c.file)) +
                                           ") in store m.tester.1");
        for (const std::string &s : c.suggested)
            expected += "  did you mean " + s + "?\n";
        EXPECT_EQ(r.err, expected) << c.file;
    }
    EXPECT_FALSE(file_exists(root + "/chart.svg"));
}

// --repair --names adds a line for each key of the store that the list names
// and the catalogue does not, keeping the lines already there.
TEST_F(Names, RepairRebuildsTheCatalogueFromAList)
{
    for (const char *file : {"a.c", "b.c", "c.c"}) {
        ASSERT_EQ(add({"-metric=m", std::string("-file=") + file, "1"}).exit_status, 0);
    }
    const std::string names = store_file("m", 1, ".names");
    write_file_bytes(names, line("b.c", "b.c"));
    const std::string list = outside + "/names-list.txt";
    write_file_bytes(list, "a.c\nc.c\nb.c\nnot-in-store.c\n");

    process_result r = dump({"-metric=m", "--repair", "--names=" + list});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Nothing to repair in store m.tester.1\nNames catalogue " + names + ": lines added: 2\n");
    // Index order: a.c, then c.c.
    EXPECT_EQ(read_file_bytes(names), line("b.c", "b.c") + line("a.c", "a.c") + line("c.c", "c.c"));

    r = dump({"-metric=m", "--repair", "--names=" + list});
    EXPECT_EQ(r.out, "Nothing to repair in store m.tester.1\nNames catalogue " + names + ": lines added: 0\n");
    EXPECT_EQ(read_file_bytes(names), line("b.c", "b.c") + line("a.c", "a.c") + line("c.c", "c.c"));

    // Without a catalogue, one is made.
    remove(names.c_str());
    r = dump({"-metric=m", "--repair", "--names=" + list});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(read_file_bytes(names), line("a.c", "a.c") + line("b.c", "b.c") + line("c.c", "c.c"));
    remove(list.c_str());
}

// A run that waits for the store's lock twice (--repair --wait, then the
// catalogue's lines under the lock again) with an OBRAN_VLM_WAIT that is
// not a number of seconds says so once, and on a free store does both.
TEST_F(Names, MalformedWaitLimitIsSaidOnceByARunThatLocksTwice)
{
    for (const char *file : {"a.c", "b.c"}) {
        ASSERT_EQ(add({"-metric=m", std::string("-file=") + file, "1"}).exit_status, 0);
    }
    const std::string names = store_file("m", 1, ".names");
    remove(names.c_str());
    const std::string list = outside + "/names-list.txt";
    write_file_bytes(list, "a.c\nb.c\n");
    env["OBRAN_VLM_WAIT"] = "30s";
    const process_result r = dump({"-metric=m", "--repair", "--wait", "--names=" + list});
    env.erase("OBRAN_VLM_WAIT");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("OBRAN_VLM_WAIT is not a number of seconds: 30s"));
    EXPECT_EQ(r.out, "Nothing to repair in store m.tester.1\nNames catalogue " + names + ": lines added: 2\n");
    EXPECT_EQ(read_file_bytes(names), line("a.c", "a.c") + line("b.c", "b.c"));
    EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));
    remove(list.c_str());
}

// Whatever stands at the catalogue's name, an add of a new key stores its
// measure and says that the catalogue was left without its line; the file
// there is left as it was, and vlm_dump warns and shows keys.
TEST_F(Names, UnwritableCatalogueNeverFailsAnAdd)
{
    const std::string names = store_file("m", 1, ".names");
    const std::string victim = outside + "/victim";
    struct odd_case {
        const char *what;
        std::function<void()> plant;
        std::string reason;       // in the add's warning
        bool readable;            // vlm_dump reads the file there
    };
    const odd_case cases[] = {
        {"directory", [&] { ASSERT_EQ(mkdir(names.c_str(), 0700), 0); }, strerror(EISDIR), false},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(names.c_str(), 0600), 0); }, "not a regular file (a FIFO, socket or device)",
         false},
        {"symbolic link", [&] { ASSERT_EQ(symlink(victim.c_str(), names.c_str()), 0); }, strerror(ELOOP), false},
        {"hard link", [&] { ASSERT_EQ(link(victim.c_str(), names.c_str()), 0); }, "the file has other hard links",
         true},
    };
    for (const odd_case &c : cases) {
        SCOPED_TRACE(c.what);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        write_file_bytes(victim, "victim\n");
        c.plant();
        for (const char *file : {"a.c", "b.c"}) {
            const process_result r = add({"-metric=m", std::string("-file=") + file, "1"});
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_EQ(r.err, store_error(std::string("File ") + file + " was not added to the names catalogue " +
                                         names + " (" + c.reason + "); the measure is stored"));
        }
        EXPECT_EQ(violations("m", 1), std::vector<std::string>());
        EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")).size(), 32u);
        EXPECT_EQ(read_file_bytes(victim), "victim\n");
        const process_result r = dump({"-metric=m", "--csv"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "time,key,name,value1,total1");
        EXPECT_EQ(r.err.find("Warning: the names catalogue " + names + " cannot be read") != std::string::npos,
                  !c.readable)
            << r.err;
        // No name shown: the keys stand in for them.
        EXPECT_EQ(r.out.find(",a.c,"), std::string::npos) << r.out;
    }
    remove(victim.c_str());
}

}  // namespace
