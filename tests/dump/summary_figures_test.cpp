// The figures behind vlm_dump's summaries, function by function: exact
// percentiles against a reference in long double arithmetic, the directory
// that shown names share, the heights of a sparkline, and --sort's
// statistic and value.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dump/summary/name_prefix.h"
#include "dump/summary/sparkline.h"
#include "dump/summary/summary_sort.h"
#include "dump/summary/value_percentiles.h"
#include "tests/dump/percentile_reference.h"

namespace {


// values is taken by copy because dump_percentiles_hundredths gets a non-const pointer; the length
// that dump_hundredths_text returns bounds the text.
std::string computed(std::vector<int32_t> values, int p)
{
    int64_t hundredths = 0;
    dump_percentiles_hundredths(values.data(), values.size(), &p, 1, &hundredths);
    char text[24];
    return std::string(text, dump_hundredths_text(hundredths, text));
}

TEST(SummaryFigures, PercentilesAgreeWithTheTextbookRule)
{
    // A fixed seed keeps the random lists the same from run to run.
    std::mt19937 random(20261214);
    // One value, reversed order, ties, negatives, and INT32_MIN with INT32_MAX, whose difference
    // does not fit in 32 bits.
    std::vector<std::vector<int32_t>> lists = {
        {42},
        {-7},
        {1, 2},
        {2, 1},
        {5, 5, 5, 5},
        {3, 1, 2},
        {10, 20, 30, 40},
        {-5, -1, -3, -2},
        {INT32_MIN, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MIN},
        {INT32_MIN, INT32_MIN, INT32_MIN, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    };
    // Odd and even lengths, each with one list over the whole int32 range and one from -3 to 3
    // that is full of ties.
    for (const size_t n : {5u, 11u, 100u, 101u, 999u, 1000u}) {
        std::uniform_int_distribution<int32_t> wide(INT32_MIN, INT32_MAX), narrow(-3, 3);
        std::vector<int32_t> a, b;
        for (size_t i = 0; i < n; ++i) {
            a.push_back(wide(random));
            b.push_back(narrow(random));
        }
        lists.push_back(a);
        lists.push_back(b);
    }
    for (const auto &values : lists) {
        for (const int p : {0, 1, 50, 90, 99, 100})
            EXPECT_EQ(computed(values, p), percentile_reference(values, p)) << "p" << p << " of " << values.size() << " values";
        // Several at once, each selection made above the one before.
        std::vector<int32_t> copy = values;
        // The copy is what gets handed over, so values stays intact for the reference; each
        // percentile found together must equal the one found alone.
        const int ps[] = {1, 50, 90, 99, 100};
        int64_t found[5];
        dump_percentiles_hundredths(copy.data(), copy.size(), ps, 5, found);
        for (size_t i = 0; i < 5; ++i) {
            char text[24];
            EXPECT_EQ(std::string(text, dump_hundredths_text(found[i], text)), percentile_reference(values, ps[i]))
                << "p" << ps[i] << " of " << values.size() << " values, together";
        }
    }
}

TEST(SummaryFigures, PercentilesOfSmallListsAreTheExpectedValues)
{
    // What a spreadsheet's MEDIAN and PERCENTILE.INC give.
    EXPECT_EQ(computed({1, 2, 3, 4}, 50), "2.500");
    // For {1, 2, 3, 4} at 90 the rank is 0.9 × 3 = 2.7, so 3 plus 0.7 of the step to 4 gives
    // 3.700; at 99 the rank 2.97 gives 3.970.
    EXPECT_EQ(computed({1, 2, 3, 4}, 90), "3.700");
    EXPECT_EQ(computed({1, 2, 3, 4}, 99), "3.970");
    EXPECT_EQ(computed({-1, -2}, 50), "-1.500");
    // Sorted, {0, -1} is -1, 0; the rank 0.99 gives -1 + 0.99 = -0.010, and the sign is kept
    // though the result is less than 1 in size.
    EXPECT_EQ(computed({0, -1}, 99), "-0.010");
    EXPECT_EQ(computed({7}, 99), "7.000");
}

TEST(SummaryFigures, TheSharedDirectoryIsMadeOfWholeComponents)
{
    const struct {
        std::vector<const char *> names;
        const char *directory;
    } cases[] = {
        {{"src/lib/a.c", "src/lib/io/b.c"}, "src/lib/"},
        {{"src/lib/a.c", "src/lib/a.c.o"}, "src/lib/"},
        {{"src/a.c", "srcx/b.c"}, ""},
        {{"src/a.c", "src/b.c", "tests/c.c"}, ""},
        {{"src/a.c"}, ""},
        {{}, ""},
        {{"/home/u/p/a.c", "/home/u/p/b/c.c"}, "/home/u/p/"},
        {{"./a.c", "./b.c"}, "./"},
        {{"a/b/", "a/b/c"}, "a/"},  // a name that is the directory itself keeps its last component
        {{"a.c", "b.c"}, ""},
    };
    // Only whole components ending in '/' are shared: src and srcx share three letters but no
    // directory, and a lone name or no name gives "".
    for (const auto &c : cases)
        EXPECT_EQ(dump_common_directory(c.names), c.directory) << (c.names.empty() ? "(none)" : c.names[0]);
}

TEST(SummaryFigures, SparkHeightsSpanTheRange)
{
    // From 0 to 8 each unit is one level: 0.99 stays at 0, 1 is 1, and 8, the top, is held at the
    // last level, 7. A flat range gives 3.
    EXPECT_EQ(dump_spark_level(0, 0, 8), 0);
    EXPECT_EQ(dump_spark_level(0.99, 0, 8), 0);
    EXPECT_EQ(dump_spark_level(1, 0, 8), 1);
    EXPECT_EQ(dump_spark_level(7.99, 0, 8), 7);
    EXPECT_EQ(dump_spark_level(8, 0, 8), 7);
    EXPECT_EQ(dump_spark_level(-5, -5, -5), 3);  // flat
    // Eight ASCII marks from low to high, or block characters when the second argument is true; no
    // values give an empty text.
    EXPECT_EQ(dump_spark_text({1, 2, 3, 4, 5, 6, 7, 8}, false), "_.-:=+*#");
    EXPECT_EQ(dump_spark_text({8, 1}, true), "\u2588\u2581");
    EXPECT_EQ(dump_spark_text({4, 4, 4}, false), ":::");
    EXPECT_EQ(dump_spark_text({}, true), "");
}

TEST(SummaryFigures, SortTakesAStatisticAndAValue)
{
    const struct {
        const char *text;
        bool ok;
        dump_sort_key key;
        const char *value;
    } cases[] = {
        {"max", true, DUMP_SORT_MAX, nullptr},     {"count", true, DUMP_SORT_COUNT, nullptr},
        {"p90", true, DUMP_SORT_P90, nullptr},     {"median:2", true, DUMP_SORT_MEDIAN, "2"},
        {"max:object", true, DUMP_SORT_MAX, "object"}, {"sum:a:b", true, DUMP_SORT_SUM, "a:b"},
        {"p95", false, DUMP_SORT_MAX, nullptr},    {"max:", false, DUMP_SORT_MAX, nullptr},
        {":2", false, DUMP_SORT_MAX, nullptr},     {"", false, DUMP_SORT_MAX, nullptr},
        {"MAX", false, DUMP_SORT_MAX, nullptr},
    };
    // A statistic, then optionally ':' and a value that keeps every later colon. An unknown,
    // upper-case or empty statistic, or an empty value, is refused and leaves key and value
    // untouched.
    for (const auto &c : cases) {
        dump_sort_key key = DUMP_SORT_LAST;
        const char *value = "untouched";
        EXPECT_EQ(dump_parse_sort_option(c.text, &key, &value), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(key, DUMP_SORT_LAST) << c.text;
            EXPECT_STREQ(value, "untouched") << c.text;
            continue;
        }
        EXPECT_EQ(key, c.key) << c.text;
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr) << c.text;
        } else {
            EXPECT_STREQ(value, c.value) << c.text;
        }
    }

    dump_value_labels labels;
    labels.labels = {"compile[ms]", "object"};
    // No value picks the first. A number from 1 to the count picks that place, but not with
    // leading zeros, out of range or too big to read. A label, or "value" with its number, also
    // picks; a prefix of a label does not.
    EXPECT_EQ(dump_sort_value_position(nullptr, 3, &labels), 0);
    EXPECT_EQ(dump_sort_value_position("2", 3, &labels), 1);
    EXPECT_EQ(dump_sort_value_position("3", 3, &labels), 2);
    EXPECT_EQ(dump_sort_value_position("4", 3, &labels), -1);
    EXPECT_EQ(dump_sort_value_position("0", 3, &labels), -1);
    EXPECT_EQ(dump_sort_value_position("02", 3, &labels), -1);
    EXPECT_EQ(dump_sort_value_position("99999999999999999999", 3, &labels), -1);
    EXPECT_EQ(dump_sort_value_position("object", 3, &labels), 1);
    EXPECT_EQ(dump_sort_value_position("compile[ms]", 3, &labels), 0);
    EXPECT_EQ(dump_sort_value_position("value3", 3, &labels), 2);
    EXPECT_EQ(dump_sort_value_position("compile", 3, &labels), -1);
    // With no values and no labels, nothing is found.
    EXPECT_EQ(dump_sort_value_position("1", 0, nullptr), -1);
}

}  // namespace
