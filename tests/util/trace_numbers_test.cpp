// The trace-file number readers with their fatal reports, and the text key.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/util/text_quote.h"
#include "common/util/trace_numbers.h"
#include "tests/support/process.h"
#include "tests/util/util_test_support.h"

namespace {

using reader = uint32_t (*)(const char *, const char *);

// Lets one case table drive all four readers; hexadecimal picks which expected column applies.
struct named_reader {
    const char *name;
    reader read;
    bool hexadecimal;
};

// All four readers take the text and a file name; the file name appears only in their reports.
const named_reader readers[] = {
    {"trace_hex_value", trace_hex_value, true},
    {"trace_hex_time", trace_hex_time, true},
    {"trace_dec_time", trace_dec_time, false},
    {"trace_dec_value", trace_dec_value, false},
};

TEST(TraceNumbersTest, ValidNumbers)
{
    struct number_case {
        const char *text;
        uint32_t hex;      // read as reversed hexadecimal (unless bad)
        uint32_t decimal;  // read as decimal (unless bad)
        // A false flag means the text would end the process in that kind of reader, so this test
        // skips the pair and the malformed-number test covers it.
        bool hex_ok;
        bool decimal_ok;
    };
    // An empty text reads as 0. Hex digits run least significant first in either case, so "0042"
    // is 0x2400 while decimal gives 42. Decimal wraps modulo 2^32 instead of failing: 4294967296
    // gives 0 and 4294967297 gives 1.
    const number_case cases[] = {
        {"", 0, 0, true, true},
        {"0", 0, 0, true, true},
        {"2a1", 0x1A2, 0, true, false},
        {"12345678", 0x87654321, 12345678, true, true},
        {"A", 10, 0, true, false},
        {"aF", 0xFA, 0, true, false},
        {"ffffffff", 0xFFFFFFFF, 0, true, false},
        {"00000000", 0, 0, true, true},
        {"0042", 0x2400, 42, true, true},
        {"4294967295", 0, 4294967295u, false, true},
        {"4294967296", 0, 0, false, true},
        {"4294967297", 0, 1, false, true},
        {"123456789012", 0, uint32_t(123456789012ull), false, true},
    };
    for (const auto &c : cases) {
        for (const auto &r : readers) {
            const bool ok = r.hexadecimal ? c.hex_ok : c.decimal_ok;
            if (ok) {
                EXPECT_EQ(r.read(c.text, "f.rir"), r.hexadecimal ? c.hex : c.decimal)
                    << r.name << " \"" << c.text << "\"";
            }
        }
    }
}

TEST(TraceNumbersTest, HexReadsBackWhatHexReversedWrites)
{
    for (uint32_t value : {0u, 1u, 0xFu, 0x10u, 0x1A2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
        // Each returned buffer is read before the next hex_reversed call overwrites it.
        EXPECT_EQ(trace_hex_value(hex_reversed(value), "f.rir"), value);
        EXPECT_EQ(trace_hex_time(hex_reversed(value), "f.rir"), value);
    }
}

// The long report of trace_hex_value: %1 takes the file name and %2 the offending text.
// trace_hex_time prints only the short first sentence with the file name.
const char long_bad_hex[] =
    "Bad hexadecimal number while reading file %1: %2\n"
    "Description:\n"
    " The instrumentation ID numbers are dumped as hexadecimal numbers in the RIR file.\n"
    " This message indicates that the obrancov program was expecting to read a hexadecimal number but "
    "found characters outside the 0-9a-f range of the hexadecimal number.\n"
    " Usually a sign of a corrupted RIR file.";

// The template with %1 and %2 filled in one pass.
std::string fill(const std::string &text, const std::string &file, const std::string &input = "")
{
    std::string filled;
    // Text put in for a marker is never scanned again, so a file name such as "odd %2 %1.rir"
    // comes out unchanged. A '%' not followed by 1 or 2, or at the very end, is copied as an
    // ordinary character.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            filled += text[i + 1] == '1' ? file : input;
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

std::string overflow_report(const std::string &file)
{
    // The overflow report is two lines, an error line then a fatal line. Both hex readers use it.
    return error_line("Number overflow while reading file " + file)
           + fatal_line("Maybe this Coverage Trace file has been generated using an older version of the Corvane");
}

TEST(TraceNumbersTest, MalformedNumbersEndTheProcess)
{
    struct bad_case {
        const char *reader_name;
        const char *text;  // null: a null pointer
        const char *file;
        // The exact bytes the child is expected to write to standard error.
        std::string err;
    };
    const std::string file = "dir/run.rir";
    // A file name with markers in it is printed as it stands.
    const std::string odd_file = "odd %2 %1.rir";
    // A null text names value or time by reader. Spaces, signs and line feeds are bad digits. Only
    // the hex bad-digit report differs between the value and time readers.
    const bad_case cases[] = {
        {"trace_hex_value", nullptr, "dir/run.rir", fatal_line("Null pointer for value while reading file " + file)},
        {"trace_dec_value", nullptr, "dir/run.rir", fatal_line("Null pointer for value while reading file " + file)},
        {"trace_hex_time", nullptr, "dir/run.rir", fatal_line("Null pointer for time while reading file " + file)},
        {"trace_dec_time", nullptr, "dir/run.rir", fatal_line("Null pointer for time while reading file " + file)},
        {"trace_hex_value", "12g", "dir/run.rir", fatal_line(fill(long_bad_hex, file, "12g"))},
        {"trace_hex_value", "12g", "odd %2 %1.rir", fatal_line(fill(long_bad_hex, odd_file, "12g"))},
        {"trace_hex_value", "%1x", "dir/run.rir", fatal_line(fill(long_bad_hex, file, "%1x"))},
        {"trace_hex_time", "12g", "dir/run.rir", fatal_line("Bad hexadecimal number while reading file " + file)},
        {"trace_hex_value", "12 ", "dir/run.rir", fatal_line(fill(long_bad_hex, file, "12 "))},
        {"trace_hex_time", "12 ", "dir/run.rir", fatal_line("Bad hexadecimal number while reading file " + file)},
        {"trace_dec_time", "12 ", "dir/run.rir", fatal_line("Bad decimal number while reading file " + file)},
        {"trace_dec_value", "12 ", "dir/run.rir", fatal_line("Bad decimal number while reading file " + file)},
        {"trace_dec_time", "-1", "dir/run.rir", fatal_line("Bad decimal number while reading file " + file)},
        {"trace_dec_value", "+1", "dir/run.rir", fatal_line("Bad decimal number while reading file " + file)},
        {"trace_dec_value", "1a", "odd %2 %1.rir", fatal_line("Bad decimal number while reading file " + odd_file)},
        {"trace_hex_value", "12\n", "dir/run.rir", fatal_line(fill(long_bad_hex, file, "12\n"))},
        // The ninth digit overflows, even a 0; a bad ninth character is a bad number.
        {"trace_hex_value", "123456789", "dir/run.rir", overflow_report(file)},
        {"trace_hex_time", "123456789", "dir/run.rir", overflow_report(file)},
        {"trace_hex_value", "100000000", "dir/run.rir", overflow_report(file)},
        {"trace_hex_time", "000000000", "dir/run.rir", overflow_report(file)},
        {"trace_hex_time", "123456789", "odd %2 %1.rir", overflow_report(odd_file)},
        {"trace_hex_value", "12345678g", "dir/run.rir", fatal_line(fill(long_bad_hex, file, "12345678g"))},
        {"trace_hex_time", "12345678g", "dir/run.rir", fatal_line("Bad hexadecimal number while reading file " + file)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.reader_name) + " \"" + (c.text ? c.text : "(null)") + "\"");
        // The reader is looked up by name; an unknown name leaves it null and fails the assertion.
        reader read = nullptr;
        for (const auto &r : readers)
            if (std::string(r.name) == c.reader_name)
                read = r.read;
        ASSERT_NE(read, nullptr);
        // Each case ends its process, so it runs in a forked child, and the parent checks the exit
        // status and the captured standard error.
        const process_result outcome = run_in_child([&] { read(c.text, c.file); });
        // Status 7 for every number report, including the error-then-fatal overflow form.
        EXPECT_EQ(outcome.exit_status, 7);
        EXPECT_EQ(outcome.err, c.err);
    }
}

TEST(TextFileKeyTest, KeyTable)
{
    struct key_case {
        std::string text;
        uint32_t key;
    };
    // The key starts from 0x4A4A4A4A and XORs in each group of four bytes, high byte first, with a
    // short last group padded by zeros. "abcd" gives 0x4A4A4A4A ^ 0x61626364 = 0x2B28292E, and
    // "abc" gives 0x2B28294A.
    const key_case cases[] = {
        {"", 0x4A4A4A4A},
        {"abc", 0x2B28294A},
        {"abcd", 0x2B28292E},
        {"src/a.c", 0x58164A65},
        // Signed bytes: 0xE9 in the second place lowers the byte before it.
        {"\x61\xe9", 0x2AA34A4A},
        {"\x80", 0xCA4A4A4A},
        {"a\x80", 0x2ACA4A4A},  // w = 0x61000000 - 0x00800000
        // Four bytes of -1: w = -0x01010101, that is 0xFEFEFEFF.
        {"\xff\xff\xff\xff", 0xB4B4B4B5},
        // -1 in the second place takes 1 off the first byte: w = 0x00FF0000.
        {"\x01\xff", 0x4AB54A4A},
        {"abcdefgh", 0x4A4A4A4A ^ 0x61626364 ^ 0x65666768},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text_file_key(c.text.c_str()), c.key) << "\"" << c.text << "\"";
}

TEST(TextFileKeyTest, LongTexts)
{
    // Any length: 32,764 bytes and more key like short texts do. A group of
    // four equal bytes XOR-ed an even number of times cancels out.
    for (size_t length : {size_t(32763), size_t(32764), size_t(32768), size_t(100000)}) {
        const std::string text(length, 'z');
        // Every whole group of 'z' XORs in 0x7A7A7A7A, so only an odd count of groups leaves it
        // set. The 1 to 3 leftover bytes go in from the top. For 32763 that is 8190 groups (even)
        // plus 3 bytes: 0x4A4A4A4A ^ 0x7A7A7A00.
        uint32_t expected = 0x4A4A4A4A;
        if ((length / 4) % 2 == 1)
            expected ^= 0x7A7A7A7A;
        const size_t rest = length % 4;
        const uint32_t tail[] = {0, 0x7A000000, 0x7A7A0000, 0x7A7A7A00};
        expected ^= tail[rest];
        EXPECT_EQ(text_file_key(text.c_str()), expected) << "length " << length;
    }
}

TEST(TextFileKeyTest, NullTextIsAnInternalError)
{
    const process_result outcome = run_in_child([] { text_file_key(nullptr); });
    // A null text is an internal error with status 9. Its report ends with a blank line.
    EXPECT_EQ(outcome.exit_status, 9);
    EXPECT_EQ(outcome.err, internal_lines("Cannot eval file key"));
}

}  // namespace
