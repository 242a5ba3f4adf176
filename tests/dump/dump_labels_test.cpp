// Value labels: --labels names the values in every output, --set-labels
// stores them beside the store for later runs, and wrong labels are
// refused.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/dump/vlm_dump_fixture.h"
#include "tests/support/lock_records.h"

namespace {

class Labels : public VlmDumpTest {
protected:
    std::string first_time, second_time;

    // A store of two values per record: abc 5 10, then abcd 3 -1.
    void SetUp() override
    {
        VlmDumpTest::SetUp();
        for (const auto &a : std::vector<std::vector<std::string>>{{"-file=abc", "5", "10"}, {"-file=abcd", "3", "-1"}}) {
            std::vector<std::string> args = a;
            args.insert(args.begin(), "-metric=m");
            const process_result r = add(args);
            ASSERT_EQ(r.exit_status, 0);
        }
        const std::string db = read_file_bytes(store_file("m", 2, ".vlm"));
        ASSERT_EQ(db.size(), 48u);
        first_time = iso(word_at(db, 0));
        second_time = iso(word_at(db, 6));
    }

    process_result dump_m(std::vector<std::string> args)
    {
        args.insert(args.begin(), "-metric=m");
        return dump(args);
    }

    // Checks every output of the store for the names a labelling gives
    // (value1 and total1 named as first and first_total when first is not
    // empty; the second position keeps its default names).
    void expect_names(const std::vector<std::string> &args, const std::string &first)
    {
        const bool labelled = !first.empty();
        const std::string v1 = labelled ? first : "value1", t1 = labelled ? first + "_total" : "total1";
        const auto with = [&](std::vector<std::string> more) {
            std::vector<std::string> all = args;
            all.insert(all.end(), more.begin(), more.end());
            const process_result r = dump_m(all);
            EXPECT_EQ(r.exit_status, 0) << first;
            EXPECT_EQ(r.err, "") << first;
            return r.out;
        };
        // Table: a name wider than a number widens its column.
        const auto right = [](const std::string &text, size_t width) {
            return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
        };
        const size_t w1 = std::max<size_t>(11, v1.size()), wt1 = std::max<size_t>(11, t1.size());
        EXPECT_EQ(with({}), "time                  key         " + right(v1, w1) + "  " + right(t1, wt1) +
                                "       value2       total2\n" + first_time + "  " + key_abc + "  " + right("5", w1) +
                                "  " + right("5", wt1) + "           10           10\n" + second_time + "  " + key_abcd +
                                "  " + right("3", w1) + "  " + right("8", wt1) + "           -1            9\n");
        EXPECT_EQ(with({"--csv", "--last=1"}), "time,key,name," + v1 + "," + t1 + ",value2,total2\n" + second_time + "," +
                                                   key_abcd + ",,3,8,-1,9\n");
        const std::string json_values = labelled ? "{\"" + v1 + "\":3,\"value2\":-1},\"totals\":{\"" + v1 + "\":8,\"value2\":9}}"
                                                 : "[3,-1],\"totals\":[8,9]}";
        EXPECT_EQ(with({"--json", "--last=1"}), "[\n{\"time\":\"" + second_time + "\",\"key\":\"" + key_abcd +
                                                    "\",\"name\":null,\"values\":" + json_values + "\n]\n");
        const std::string latest = with({"--csv", "--latest"});
        EXPECT_EQ(latest.substr(0, latest.find('\n')), "time,key,name," + v1 + "," + t1 + ",value2,total2");
        const std::string periods = with({"--csv", "--every=1mo"});
        EXPECT_EQ(periods.substr(0, periods.find('\n')),
                  "period,count," + v1 + "_min," + v1 + "_mean," + v1 + "_median," + v1 + "_p90," + v1 + "_p99," + v1 +
                      "_max," + v1 + "_last," + v1 + "_sum," + t1 +
                      ",value2_min,value2_mean,value2_median,value2_p90,value2_p99,value2_max,value2_last,value2_sum,"
                      "total2");
        const std::string files = with({"--json", "--by=file", "--top=1"});
        EXPECT_EQ(files, "[\n{\"key\":\"" + std::string(key_abc) + "\",\"name\":null,\"count\":1,\"values\":" +
                             (labelled ? "{\"" + v1 + "\":{\"min\":5,\"mean\":5.000,\"median\":5.000,\"p90\":5.000,"
                                                      "\"p99\":5.000,\"max\":5,\"last\":5,\"sum\":5},"
                                                      "\"value2\":{\"min\":10,\"mean\":10.000,\"median\":10.000,"
                                                      "\"p90\":10.000,\"p99\":10.000,\"max\":10,\"last\":10,"
                                                      "\"sum\":10}}}\n]\n"
                                       : std::string("[{\"min\":5,\"mean\":5.000,\"median\":5.000,\"p90\":5.000,"
                                                     "\"p99\":5.000,\"max\":5,\"last\":5,\"sum\":5},"
                                                     "{\"min\":10,\"mean\":10.000,\"median\":10.000,\"p90\":10.000,"
                                                     "\"p99\":10.000,\"max\":10,\"last\":10,\"sum\":10}]}\n]\n")));
        // The chart's legend.
        const std::string chart = root + "/chart.svg";
        with({"--svg=" + chart});
        const std::string svg = read_file_bytes(chart);
        EXPECT_NE(svg.find(">total " + (labelled ? first : std::string("1")) + "</text>"), std::string::npos) << first;
        EXPECT_NE(svg.find(">total 2</text>"), std::string::npos);
    }
};

TEST_F(Labels, NameTheValuesInEveryOutput)
{
    // The names catalogue is removed so that the table shows keys.
    ASSERT_EQ(remove(store_file("m", 2, ".names").c_str()), 0);
    expect_names({}, "");
    expect_names({"--labels=compile_ms"}, "compile_ms");
    expect_names({"--labels=a label wider than a number"}, "a label wider than a number");
}

// A label with quotes and accents: quoted in CSV, escaped in JSON, and as
// wide in a table as its characters, not its bytes.
TEST_F(Labels, AreQuotedAndEscapedAsEachFormatNeeds)
{
    ASSERT_EQ(remove(store_file("m", 2, ".names").c_str()), 0);
    const std::string label = "dur\xc3\xa9" "e \"ms\" of the first step";  // 28 characters, 29 bytes
    process_result r = dump_m({"--labels=" + label, "--csv", "--last=1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "time,key,name,\"dur\xc3\xa9" "e \"\"ms\"\" of the first step\",\"dur\xc3\xa9" "e \"\"ms\"\" of the first "
              "step_total\",value2,total2");
    r = dump_m({"--labels=" + label, "--json", "--last=1"});
    EXPECT_NE(r.out.find("\"values\":{\"dur\xc3\xa9" "e \\\"ms\\\" of the first step\":3,\"value2\":-1}"),
              std::string::npos)
        << r.out;
    r = dump_m({"--labels=" + label, "--by=file", "--json", "--top=1"});
    EXPECT_NE(r.out.find("\"values\":{\"dur\xc3\xa9" "e \\\"ms\\\" of the first step\":{\"min\":5,"), std::string::npos)
        << r.out;
    r = dump_m({"--labels=" + label, "--last=1"});
    const std::string header = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(header.substr(header.find("  dur")), "  " + label + "  " + label + "_total       value2       total2");
    const std::string line = r.out.substr(r.out.find('\n') + 1);
    // The values end where the labels end: 28 and 34 characters wide.
    EXPECT_EQ(line.substr(line.find(key_abcd) + 10), "  " + std::string(27, ' ') + "3  " + std::string(33, ' ') + "8" +
                                                          "           -1            9\n");
}

TEST_F(Labels, AreStoredBesideTheStoreAndUsedByLaterRuns)
{
    ASSERT_EQ(remove(store_file("m", 2, ".names").c_str()), 0);
    const std::string labels_file = store_file("m", 2, ".labels");
    process_result r = dump_m({"--set-labels=obj_bytes"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Labels file " + labels_file + " written: obj_bytes\n");
    EXPECT_EQ(read_file_bytes(labels_file), "obj_bytes\n");
    struct stat lock;
    EXPECT_NE(stat(store_file("m", 2, ".lck").c_str(), &lock), 0);  // the lock is gone
    expect_names({}, "obj_bytes");
    // The command line wins over the stored labels.
    expect_names({"--labels=ms"}, "ms");

    // Written again whole, then removed.
    r = dump_m({"--set-labels=ms,kB"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(read_file_bytes(labels_file), "ms\nkB\n");
    r = dump_m({"--set-labels="});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "Labels file " + labels_file + " removed\n");
    EXPECT_NE(stat(labels_file.c_str(), &lock), 0);
    expect_names({}, "");
}

// --set-labels writes under the store's lock: one left by a run that has
// ended is taken over with its notice, as an add takes it over.
TEST_F(Labels, AreWrittenUnderTheStoresLock)
{
    const std::string lock = store_file("m", 2, ".lck");
    const uint32_t dead = unused_pid();
    write_file_bytes(lock, lock_record(dead, this_host(), this_boot_id(), time(nullptr) - 100));
    const process_result r = dump_m({"--set-labels=ms"});
    EXPECT_EQ(r.exit_status, 0);
    const std::string notice = "Kestal - Velmora: Lock file " + lock + " was left by process " + std::to_string(dead) +
                               ", which has ended; the lock, ";
    EXPECT_EQ(r.err.substr(0, notice.size()), notice) << r.err;
    EXPECT_NE(r.err.find("was taken over"), std::string::npos) << r.err;
    EXPECT_EQ(read_file_bytes(store_file("m", 2, ".labels")), "ms\n");
    struct stat gone;
    EXPECT_NE(stat(lock.c_str(), &gone), 0);
}

// A labels file that does not hold labels for this store is left out with
// a warning: the outputs keep their default names.
TEST_F(Labels, AWrongLabelsFileIsLeftOutWithAWarning)
{
    const std::string labels_file = store_file("m", 2, ".labels");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb\nc\n", "3 labels for 2 values"},
        {"a\n\n", "a label is empty"},
        {"a\tb\n", "a label holds a control character"},
        {"a\nb", "the last line is not whole"},
        {"a\na\n", "the name 'a' is given twice"},
    };
    for (const auto &c : cases) {
        write_file_bytes(labels_file, c.first);
        const process_result r = dump_m({"--csv", "--last=1"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "Warning: labels file " + labels_file + " left out: " + c.second + "\n");
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "time,key,name,value1,total1,value2,total2");
    }
}

TEST_F(Labels, WrongLabelsAreRefused)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--labels=a,,b"}, "Error: --labels takes labels separated by commas: a label is empty"},
        {{"--labels="}, "Error: --labels takes labels separated by commas: a label is empty"},
        {{"--labels=a,"}, "Error: --labels takes labels separated by commas: a label is empty"},
        {{"--labels=a\tb"}, "Error: --labels takes labels separated by commas: a label holds a control character"},
        {{"--labels=caf\xe9"}, "Error: --labels takes labels separated by commas: a label is not UTF-8 text"},
        {{"--labels=a,a"}, "Error: --labels takes labels separated by commas: the name 'a' is given twice"},
        {{"--labels=a,b,c"}, "Error: --labels takes labels separated by commas: 3 labels for 2 values"},
        {{"--set-labels=a,b,c"}, "Error: --set-labels takes labels separated by commas: 3 labels for 2 values"},
        {{"--set-labels=,"}, "Error: --set-labels takes labels separated by commas: a label is empty"},
        {{"--labels=" + std::string(201, 'x')},
         "Error: --labels takes labels separated by commas: a label is longer than 200 bytes"},
        {{"--labels=a", "--check"}, "Error: --labels cannot be combined with --check"},
        {{"--set-labels=a", "--labels=b"}, "Error: --labels cannot be combined with --set-labels"},
        {{"--set-labels=a", "--csv"}, "Error: --csv cannot be combined with --set-labels"},
    };
    for (const auto &c : cases) {
        const process_result r = dump_m(c.first);
        EXPECT_EQ(r.exit_status, 2) << c.second;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.second + "\nRun vlm_dump --help for the options.\n");
    }
    struct stat labels;
    EXPECT_NE(stat(store_file("m", 2, ".labels").c_str(), &labels), 0);
}

// A label is UTF-8 text, checked as every text of vlm_dump is: a
// sequence cut short, an overlong form or a surrogate is refused, and so is
// a byte order mark at the start, which a reader of the text may drop; a
// mark further in, a noncharacter and a character beyond the first plane
// are text like any other.
TEST_F(Labels, LabelsAreUtf8TextWithoutALeadingByteOrderMark)
{
    const std::string refusal = "Error: --labels takes labels separated by commas: a label is not UTF-8 text\n"
                                "Run vlm_dump --help for the options.\n";
    for (const std::string label : {"\xef\xbb\xbf" "ms", "ms\xe2\x82", "\xc0\xafms", "\xed\xa0\x80ms",
                                     "\xf4\x90\x80\x80"}) {
        const process_result r = dump_m({"--labels=" + label + ",b", "--csv", "--last=1"});
        EXPECT_EQ(r.exit_status, 2) << label;
        EXPECT_EQ(r.err, refusal) << label;
    }
    for (const std::string label : {"m\xef\xbb\xbfs", "\xef\xbf\xbe", "\xf0\x9f\x95\x92ms", "caf\xc3\xa9"}) {
        const process_result r = dump_m({"--labels=" + label + ",b", "--csv", "--last=1"});
        EXPECT_EQ(r.exit_status, 0) << label;
        EXPECT_EQ(r.err, "") << label;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "time,key,name," + label + "," + label + "_total,b,b_total");
    }
}

}  // namespace
