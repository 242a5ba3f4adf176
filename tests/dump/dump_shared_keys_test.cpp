// Names that share a file key: vlm_dump shows every name the catalogue gives
// a key, in every format, marks the key in the per-file summary and the
// chart, warns of it in --check and --file, and --key-of tells a name's key
// and the names that share it. The two shadow.mo paths below really share a
// key (keys are 32 bits; --key-of shows it).
#include <string>
#include <vector>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

std::string key_text(uint32_t key)
{
    char text[16];
    snprintf(text, sizeof text, "0x%08x", key);
    return text;
}

std::string catalogue_line(uint32_t key, const std::string &name)
{
    return key_text(key) + "\t" + name + "\n";
}

// text left-aligned, or right-aligned when right is set, in width columns.
std::string padded(const std::string &text, size_t width, bool right = false)
{
    const std::string room(text.size() < width ? width - text.size() : 0, ' ');
    return right ? room + text : text + room;
}

// Store m: nb 5, src/a.c 3, nn 7 (totals 5, 8, 10), its catalogue naming
// both shadow.mo paths for their one key, with a line between them whose
// name has another key (an edited line, passed over).
class SharedKeys : public VlmDumpTest {
protected:
    const std::string nb = "locale/nb/LC_MESSAGES/shadow.mo";
    const std::string nn = "locale/nn/LC_MESSAGES/shadow.mo";
    const std::string joined = nb + " | " + nn;
    uint32_t key = 0, key_a = 0;
    std::string names_file;

    void SetUp() override
    {
        VlmDumpTest::SetUp();
        key = key_of(nb);
        key_a = key_of("src/a.c");
        write_store("m", {{{100, key, 5}}, {{200, key_a, 3}}, {{300, key, 7}}});
        names_file = store_file("m", 1, ".names");
        write_file_bytes(names_file, catalogue_line(key, nb) + catalogue_line(key_a, "src/a.c") +
                                         catalogue_line(key, "other.c") + catalogue_line(key, nn));
    }

    std::string csv_rows_of_key() const
    {
        return iso(100) + "," + key_text(key) + "," + joined + ",5,5\n" + iso(300) + "," + key_text(key) + "," +
               joined + ",7,10\n";
    }
};

TEST_F(SharedKeys, KeyOfTellsTheKeyAndWithAStoreTheNamesSharingIt)
{
    // No store: the key alone, the same for both paths.
    process_result r = dump({"--key-of=" + nb});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, key_text(key) + "\n");
    r = dump({"--key-of", nn});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, key_text(key) + "\n");

    struct key_of_case {
        std::vector<std::string> args;
        std::string out;
    };
    const key_of_case cases[] = {
        {{"-metric=m", "--key-of=" + nb}, key_text(key) + "\nshared with " + nn + "\n"},
        {{"-metric=m", "--key-of=" + nn}, key_text(key) + "\nshared with " + nb + "\n"},
        {{"-metric=m", "--key-of=src/a.c"}, key_text(key_a) + "\n"},
        {{store_file("m", 1, ".vlm"), "--key-of=" + nn}, key_text(key) + "\nshared with " + nb + "\n"},
        // A name the catalogue does not hold shares nothing with the names of
        // its own key, which no catalogue line gives.
        {{"-metric=m", "--key-of=other.c"}, key_text(key_of("other.c")) + "\n"},
    };
    for (const key_of_case &c : cases) {
        SCOPED_TRACE(c.args.back());
        r = dump(c.args);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }

    r = dump({"-metric=absent", "--key-of=" + nb});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    r = dump({"-metric=m", "--key-of=" + nb, "--csv"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: --csv cannot be combined with --key-of\nRun vlm_dump --help for the options.\n");
}

TEST_F(SharedKeys, RecordsShowEveryNameOfTheKey)
{
    process_result r = dump({"-metric=m"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // The file column is as wide as the joined names.
    const size_t width = joined.size();
    EXPECT_EQ(r.out, "time                  " + padded("file", width) + "       value1       total1\n" + iso(100) +
                         "  " + joined + "            5            5\n" + iso(200) + "  " + padded("src/a.c", width) +
                         "            3            8\n" + iso(300) + "  " + joined + "            7           10\n");

    // The whole store's CSV gives each record the names its key had when it
    // was added: nn's line comes after src/a.c's, so the first record is
    // nb's alone (a selection, below in FileNotesTheOtherNamesOfItsKey,
    // gives every name).
    r = dump({"-metric=m", "--csv"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "time,key,name,value1,total1\n" + iso(100) + "," + key_text(key) + "," + nb + ",5,5\n" +
                         iso(200) + "," + key_text(key_a) + ",src/a.c,3,8\n" + iso(300) + "," + key_text(key) + "," +
                         joined + ",7,10\n");

    r = dump({"-metric=m", "--json", "--last=2"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "[\n{\"time\":\"" + iso(200) + "\",\"key\":\"" + key_text(key_a) +
                         "\",\"name\":\"src/a.c\",\"values\":[3],\"totals\":[8]},\n{\"time\":\"" + iso(300) +
                         "\",\"key\":\"" + key_text(key) + "\",\"name\":\"" + nb + "\",\"names\":[\"" + nb + "\",\"" +
                         nn + "\"],\"values\":[7],\"totals\":[10]}\n]\n");

    r = dump({"-metric=m", "--latest"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.out.find("  " + joined + "            7           10\n"), std::string::npos) << r.out;
}

// --check warns of each shared key and the store stays sound; a catalogue
// of one name per key gives no warning.
TEST_F(SharedKeys, CheckWarnsOfASharedKeyWithoutAFault)
{
    process_result r = dump({"-metric=m", "--check"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Warning: file key " + key_text(key) + " is shared by " + joined +
                         "\nStore m.tester.1: sound\n");

    write_file_bytes(names_file, catalogue_line(key, nb) + catalogue_line(key_a, "src/a.c"));
    r = dump({"-metric=m", "--check"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "Store m.tester.1: sound\n");
}

TEST_F(SharedKeys, PerFileSummaryAndChartMarkTheSharedKey)
{
    process_result r = dump({"-metric=m", "--by=file"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    const std::string marked = joined + " (shared key)";
    const size_t width = marked.size();
    auto row = [&](const std::string &file, const std::vector<std::string> &numbers) {
        const size_t widths[] = {11, 11, 15, 15, 15, 15, 11, 11, 20};
        std::string text = padded(file, width);
        for (size_t i = 0; i < numbers.size(); ++i)
            text += "  " + padded(numbers[i], widths[i], true);
        return text + "\n";
    };
    EXPECT_EQ(r.out, row("file", {"count", "value1_min", "value1_mean", "value1_median", "value1_p90", "value1_p99",
                                  "value1_max", "value1_last", "value1_sum"}) +
                         row(marked, {"2", "5", "6.000", "6.000", "6.800", "6.980", "7", "7", "12"}) +
                         row("src/a.c", {"1", "3", "3.000", "3.000", "3.000", "3.000", "3", "3", "3"}));

    r = dump({"-metric=m", "--by=file", "--csv"});
    EXPECT_EQ(r.out, "key,name,count,value1_min,value1_mean,value1_median,value1_p90,value1_p99,value1_max,value1_last,"
                     "value1_sum\n" + key_text(key) + "," + joined + ",2,5,6.000,6.000,6.800,6.980,7,7,12\n" +
                         key_text(key_a) + ",src/a.c,1,3,3.000,3.000,3.000,3.000,3,3,3\n");
    r = dump({"-metric=m", "--by=file", "--json", "--top=1"});
    EXPECT_EQ(r.out, "[\n{\"key\":\"" + key_text(key) + "\",\"name\":\"" + nb + "\",\"names\":[\"" + nb + "\",\"" + nn +
                         "\"],\"count\":2,\"values\":[{\"min\":5,\"mean\":6.000,\"median\":6.000,\"p90\":6.800,"
                         "\"p99\":6.980,\"max\":7,\"last\":7,\"sum\":12}]}\n]\n");

    r = dump({"-metric=m", "--by=file", "--svg=-"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(">" + joined + " (value 1) (shared key)<"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(">src/a.c (value 1)<"), std::string::npos) << r.out;
}

// --file of a name whose key the catalogue gives other names: a note names
// them, and the key's records are shown.
TEST_F(SharedKeys, FileNotesTheOtherNamesOfItsKey)
{
    struct file_case {
        std::string file;
        std::string err;
        std::string rows;
    };
    const std::string note_end = ": their records cannot be told apart\n";
    const file_case cases[] = {
        {nn, "Note: file " + nn + " shares its key " + key_text(key) + " with " + nb + note_end, csv_rows_of_key()},
        {nb, "Note: file " + nb + " shares its key " + key_text(key) + " with " + nn + note_end, csv_rows_of_key()},
        {"src/a.c", "", iso(200) + "," + key_text(key_a) + ",src/a.c,3,8\n"},
    };
    for (const file_case &c : cases) {
        SCOPED_TRACE(c.file);
        const process_result r = dump({"-metric=m", "--csv", "--file=" + c.file});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "time,key,name,value1,total1\n" + c.rows);
    }
}

}  // namespace
