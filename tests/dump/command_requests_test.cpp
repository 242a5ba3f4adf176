// The requests the reading commands take, made from a parsed command line
// (cli/command_requests.h): each option lands in the request of the room
// that uses it, --html's request carries the others whole, and the record
// filter gives the selection the reader uses (--file keyed as vlm_add
// keys it). And the catalogue's names that look like a --file name that
// the store does not know (key_names.h), as the refusal suggests them.
#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <string>
#include <vector>

#include "dump/cli/command_requests.h"
#include "dump/cli/dump_options.h"
#include "dump/cli/parse_options.h"
#include "dump/read/key_names.h"
#include "store/vlm_store.h"

namespace {

dump_options parsed(std::vector<const char *> args)
{
    // The program name comes first, as argv does for main. The arguments are cast to char * only
    // to match the parser's signature.
    std::vector<char *> argv{const_cast<char *>("vlm_dump")};
    for (const char *arg : args)
        argv.push_back(const_cast<char *>(arg));
    dump_options options;
    QString error;
    // On a refused command line the parser's error text is printed with the failure, and the
    // partly filled options are still returned.
    EXPECT_TRUE(dump_parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error))
        << error.toStdString();
    return options;
}

TEST(CommandRequests, TheRecordFilterCarriesFileTimesAndCount)
{
    const dump_options options =
        parsed({"-metric=m", "--file=src/a.c", "--since=2026-01-02", "--until=2026-01-03", "--last=7"});
    const dump_record_filter filter = dump_record_filter_of(options);
    EXPECT_STREQ(filter.file_name, "src/a.c");
    // Pointer equality: the filter points at the same bytes as the parsed options rather than a
    // copy of them.
    EXPECT_EQ(filter.file_name, options.file_name);  // the argument's own bytes
    EXPECT_TRUE(filter.has_since);
    EXPECT_EQ(filter.since, options.since);
    EXPECT_TRUE(filter.has_until);
    EXPECT_EQ(filter.until, options.until);
    EXPECT_LT(filter.since, filter.until);
    EXPECT_TRUE(filter.has_last);
    EXPECT_EQ(filter.last, 7u);

    vlm_record_selection selection;
    // The selection keys the file name with vlm_file_key, so it matches the records stored under
    // "src/a.c".
    ASSERT_EQ(dump_select_records(filter, &selection), DUMP_OK);
    uint32_t key = 0;
    ASSERT_EQ(vlm_file_key("src/a.c", &key), 0);
    EXPECT_TRUE(selection.by_key);
    EXPECT_EQ(selection.key, key);
    EXPECT_EQ(selection.since, options.since);
    EXPECT_EQ(selection.until, options.until);
    EXPECT_TRUE(selection.has_last);
    EXPECT_EQ(selection.last, 7u);
}

TEST(CommandRequests, NoFilterSelectsEveryRecord)
{
    vlm_record_selection selection;
    // Flags set beforehand show that dump_select_records clears them when no filter asks for them.
    selection.by_key = true;
    selection.has_last = true;
    ASSERT_EQ(dump_select_records(dump_record_filter_of(parsed({"-metric=m"})), &selection), DUMP_OK);
    EXPECT_FALSE(selection.by_key);
    EXPECT_FALSE(selection.has_since);
    EXPECT_FALSE(selection.has_until);
    EXPECT_FALSE(selection.has_last);
}

TEST(CommandRequests, SummaryAndComparisonTakeTheirOptions)
{
    struct row {
        std::vector<const char *> args;
        dump_format format;
        bool by_file, has_every, spark, has_top;
        uint64_t top;
        dump_sort_key sort;
        // For example "--sort=p90:2" splits into the p90 key and the value "2".
        const char *sort_value;  // null: none
    };
    const row rows[] = {
        {{"-metric=m", "--by=file"}, DUMP_FORMAT_TABLE, true, false, false, false, 0, DUMP_SORT_MAX, nullptr},
        {{"-metric=m", "--by=file", "--top=3", "--sort=p90:2", "--spark"},
         DUMP_FORMAT_TABLE, true, false, true, true, 3, DUMP_SORT_P90, "2"},
        {{"-metric=m", "--by=file", "--sort=count", "--csv"}, DUMP_FORMAT_CSV, true, false, false, false, 0,
         DUMP_SORT_COUNT, nullptr},
        {{"-metric=m", "--every=6h", "--json"}, DUMP_FORMAT_JSON, false, true, false, false, 0, DUMP_SORT_MAX, nullptr},
    };
    for (const row &r : rows) {
        // The last argument tells the rows apart in a failure's trace.
        SCOPED_TRACE(r.args.back());
        const dump_options options = parsed(r.args);
        const dump_summary_request summary = dump_summary_request_of(options);
        EXPECT_EQ(summary.format, r.format);
        EXPECT_EQ(summary.by_file, r.by_file);
        EXPECT_EQ(summary.has_every, r.has_every);
        EXPECT_EQ(summary.spark, r.spark);
        EXPECT_EQ(summary.has_top, r.has_top);
        EXPECT_EQ(summary.top, r.top);
        EXPECT_EQ(summary.sort, r.sort);
        if (r.sort_value == nullptr)
            EXPECT_EQ(summary.sort_value, nullptr);
        else
            EXPECT_STREQ(summary.sort_value, r.sort_value);
        if (r.has_every) {
            EXPECT_EQ(summary.every.unit, DUMP_PERIOD_HOUR);
            EXPECT_EQ(summary.every.units, 6);
        }
    }

    const dump_options options =
        parsed({"-metric=m", "--before=build:-2", "--after=2026-01-01..", "--gap=30m", "--top=4"});
    const dump_compare_request compare = dump_compare_request_of(options);
    EXPECT_TRUE(compare.has_before);
    EXPECT_TRUE(compare.before.is_build);
    EXPECT_EQ(compare.before.build, -2);
    EXPECT_FALSE(compare.after.is_build);
    EXPECT_TRUE(compare.after.has_from);
    EXPECT_FALSE(compare.after.has_to);
    EXPECT_EQ(compare.build_gap, 1800);
    EXPECT_TRUE(compare.has_top);
    EXPECT_EQ(compare.top, 4u);
    // Without --before the comparison is not asked for.
    EXPECT_FALSE(dump_compare_request_of(parsed({"-metric=m"})).has_before);
}

TEST(CommandRequests, TheHtmlRequestHoldsTheOthers)
{
    const dump_options compared = parsed({"-metric=m", "--html=report.html", "--title=Nightly", "--top=5",
                                          "--before=build:1", "--after=build:2"});
    // One command line fills the record, summary and comparison requests together, so --top=5
    // reaches both of the latter.
    const dump_html_request request = dump_html_request_of(compared);
    EXPECT_STREQ(request.html_name, "report.html");
    EXPECT_STREQ(request.title, "Nightly");
    EXPECT_EQ(request.records.file_name, nullptr);
    EXPECT_FALSE(request.records.has_last);
    EXPECT_TRUE(request.summary.has_top);
    EXPECT_EQ(request.summary.top, 5u);
    EXPECT_EQ(request.summary.sort, DUMP_SORT_MAX);
    EXPECT_TRUE(request.compare.has_before);
    EXPECT_EQ(request.compare.before.build, 1);
    EXPECT_EQ(request.compare.after.build, 2);
    EXPECT_TRUE(request.compare.has_top);
    EXPECT_EQ(request.compare.top, 5u);

    // Every store of the root: the records of a time and the last ones.
    const dump_options every =
        parsed({"--html=-", "--since=2026-01-01", "--last=3", "--top=6", "--sort=mean"});
    // With no --title the title stays null, and with no --before the comparison is off.
    const dump_html_request plain = dump_html_request_of(every);
    EXPECT_STREQ(plain.html_name, "-");
    EXPECT_EQ(plain.title, nullptr);
    EXPECT_TRUE(plain.records.has_since);
    EXPECT_EQ(plain.records.since, every.since);
    EXPECT_TRUE(plain.records.has_last);
    EXPECT_EQ(plain.records.last, 3u);
    EXPECT_EQ(plain.summary.top, 6u);
    EXPECT_EQ(plain.summary.sort, DUMP_SORT_MEAN);
    EXPECT_FALSE(plain.compare.has_before);
}

TEST(KeyNames, NamesLikeAFileNameEndWithItsPath)
{
    vlm_names names;
    const char *catalogue[] = {"src/a.c", "lib/src/a.c", "a.c", "src/b.c", "xa.c", "other/src/a.c"};
    for (uint32_t i = 0; i < sizeof catalogue / sizeof *catalogue; ++i)
        ASSERT_EQ(vlm_names_add(&names, i + 1, catalogue[i], strlen(catalogue[i])), 0);
    struct row {
        const char *given;
        size_t most;
        std::vector<std::string> like;
    };
    const row rows[] = {
        // "a.c" names the same path with its directories left out.
        {"./src/a.c", 10, {"src/a.c", "lib/src/a.c", "a.c", "other/src/a.c"}},
        {"./src/a.c", 2, {"src/a.c", "lib/src/a.c"}},
        {"a.c", 10, {"src/a.c", "lib/src/a.c", "a.c", "other/src/a.c"}},
        {"/b.c", 10, {"src/b.c"}},
        {"src/c.c", 10, {}},
        {"", 10, {}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.given) + " " + std::to_string(r.most));
        std::vector<std::string> like;
        // The matches come back as C strings and are copied into std::string for the comparison.
        for (const char *name : dump_names_like(names, r.given, r.most))
            like.push_back(name);
        EXPECT_EQ(like, r.like);
    }
    // The catalogue is released only after every row has been checked against it.
    vlm_names_free(&names);
}

}  // namespace
