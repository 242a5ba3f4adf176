/*
 * Tests the vlm_add command-line parser. A table of texts checks vlm_parse_value's kinds and
 * values. A helper builds an argv with "vlm_add" in front and runs vlm_parse_command_line. The
 * tests cover options and values in any order, the last option winning, errors reported in
 * argument order, and the limit of ten values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "add/command_line.h"

namespace {

struct value_case {
    const char *text;
    vlm_value_kind kind;
    int32_t value;
};

TEST(CommandLine, ValuesReadLikeScanfLongWithRangeChecks)
{
    // Numbers read as 64-bit and keep their low 32 bits. For example, "4294967297" (2^32 + 1)
    // gives 1 and "2147483648" gives INT32_MIN. "0x1F" reads 0 and stops at 'x'. Only texts beyond
    // the 64-bit range are invalid.
    const value_case cases[] = {
        {"42", VLM_VALUE_NUMBER, 42},
        {"12abc", VLM_VALUE_NUMBER, 12},
        {"0x1F", VLM_VALUE_NUMBER, 0},
        {" 7", VLM_VALUE_NUMBER, 7},
        {"\t\n\v\f\r7", VLM_VALUE_NUMBER, 7},
        {"+5", VLM_VALUE_NUMBER, 5},
        {"-5", VLM_VALUE_NUMBER, -5},
        {"007", VLM_VALUE_NUMBER, 7},
        {"4294967297", VLM_VALUE_NUMBER, 1},
        {"2147483648", VLM_VALUE_NUMBER, INT32_MIN},
        {"2147483647", VLM_VALUE_NUMBER, INT32_MAX},
        {"-2147483649", VLM_VALUE_NUMBER, INT32_MAX},
        {"9223372036854775807", VLM_VALUE_NUMBER, -1},
        {"-9223372036854775808", VLM_VALUE_NUMBER, 0},
        {"-9223372036854775807", VLM_VALUE_NUMBER, 1},
        {"9223372036854775808", VLM_VALUE_INVALID, 0},
        {"-9223372036854775809", VLM_VALUE_INVALID, 0},
        {"99999999999999999999", VLM_VALUE_INVALID, 0},
        {"", VLM_VALUE_BLANK, 0},
        {"   ", VLM_VALUE_BLANK, 0},
        {"abc", VLM_VALUE_INVALID, 0},
        {"-", VLM_VALUE_INVALID, 0},
        {"+", VLM_VALUE_INVALID, 0},
        {"-x", VLM_VALUE_INVALID, 0},
        {"- 5", VLM_VALUE_INVALID, 0},
        {"--5", VLM_VALUE_INVALID, 0},
        {"5 6", VLM_VALUE_NUMBER, 5},
    };
    for (const value_case &c : cases) {
        int32_t value = 0;
        EXPECT_EQ(vlm_parse_value(c.text, &value), c.kind) << "'" << c.text << "'";
        // The value is compared only for numbers, since blank and invalid texts leave nothing
        // defined to compare.
        if (c.kind == VLM_VALUE_NUMBER) {
            EXPECT_EQ(value, c.value) << "'" << c.text << "'";
        }
    }
}

struct parse_outcome {
    vlm_parse_status status;
    vlm_command_line line;
    int bad_position;
};

parse_outcome parse(std::vector<std::string> args)
{
    // The parsed line's metric and file name point into these strings, so they must outlive parse.
    // Each call replaces them, which leaves the previous outcome's pointers dangling.
    static std::vector<std::string> keep;  // the metric and file name point into it
    keep = std::move(args);
    keep.insert(keep.begin(), "vlm_add");
    std::vector<char *> argv;
    for (std::string &a : keep)
        argv.push_back(&a[0]);
    parse_outcome outcome{};
    outcome.status = vlm_parse_command_line(static_cast<int>(argv.size()), argv.data(), &outcome.line,
                                            &outcome.bad_position);
    return outcome;
}

TEST(CommandLine, OptionsAndValuesInAnyOrderLastOptionWins)
{
    parse_outcome p = parse({"7", "-file=a.c", "-metric=m1", "-user=alice", "-3", "-metric=m2", "-file=b.c"});
    ASSERT_EQ(p.status, VLM_PARSE_OK);
    EXPECT_STREQ(p.line.metric, "m2");
    EXPECT_STREQ(p.line.file_name, "b.c");
    ASSERT_EQ(p.line.value_count, 2);
    EXPECT_EQ(p.line.values[0], 7);
    EXPECT_EQ(p.line.values[1], -3);

    // An option with nothing after '=' is accepted and gives an empty string, not an error.
    p = parse({"-metric=", "-file="});
    ASSERT_EQ(p.status, VLM_PARSE_OK);
    EXPECT_STREQ(p.line.metric, "");
    EXPECT_STREQ(p.line.file_name, "");
    EXPECT_EQ(p.line.value_count, 0);

    // Prefixes are exact and case-sensitive: these are values.
    p = parse({"-metric=m", "-metric", "1"});
    EXPECT_EQ(p.status, VLM_PARSE_INVALID_VALUE);
    // bad_position counts values, not arguments. "-metric" is the second argument after the
    // program name but the first value, hence 1.
    EXPECT_EQ(p.bad_position, 1);
    p = parse({"-METRIC=x", "1"});
    EXPECT_EQ(p.status, VLM_PARSE_INVALID_VALUE);
}

TEST(CommandLine, ErrorsComeInArgumentOrder)
{
    // The invalid value is met before the metric.
    parse_outcome p = parse({"1", "", "x", "-metric=m"});
    EXPECT_EQ(p.status, VLM_PARSE_INVALID_VALUE);
    // The blank "" still counts as a value, so "x" is the third.
    EXPECT_EQ(p.bad_position, 3);

    p = parse({"1", "2"});
    EXPECT_EQ(p.status, VLM_PARSE_NO_METRIC);

    // Exactly ten values are accepted, the upper limit.
    std::vector<std::string> ten(10, "1");
    ten.push_back("-metric=m");
    p = parse(ten);
    ASSERT_EQ(p.status, VLM_PARSE_OK);
    EXPECT_EQ(p.line.value_count, 10);

    // The eleventh value is refused before it is read, number or not.
    for (const char *eleventh : {"1", "junk"}) {
        std::vector<std::string> args(10, "1");
        args.push_back(eleventh);
        args.push_back("-metric=m");
        EXPECT_EQ(parse(args).status, VLM_PARSE_TOO_MANY_VALUES) << eleventh;
    }
}

}  // namespace
