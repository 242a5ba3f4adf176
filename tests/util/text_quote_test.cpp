// Quoting, stream filters, reversed hexadecimal, the XOR fold, text nodes and
// bracketed texts.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/messages/memory.h"
#include "common/util/text_lines.h"
#include "common/util/text_node.h"
#include "common/util/text_quote.h"
#include "tests/util/util_test_support.h"

namespace {

// Each case checks three routines on the same text. text_quote_into writes into a caller buffer,
// text_quote_to_stream writes to a file, and text_escape_dup returns a new block that the test
// frees with mem_free.
TEST(TextQuoteTest, QuotingTable)
{
    struct quote_case {
        const char *text;
        // The quoted form wraps the text in double quotes and puts a backslash before each inner
        // double quote. Backslashes stay single, so a"b\c becomes "a\"b\c".
        const char *quoted;   // text_quote_into and text_quote_to_stream
        // The escaped form adds no surrounding quotes but puts a backslash before double quotes
        // and backslashes alike. A lone backslash therefore becomes two here, while the quoted
        // form keeps one.
        const char *escaped;  // text_escape_dup
    };
    const quote_case cases[] = {
        {"say \"hi\"", "\"say \\\"hi\\\"\"", "say \\\"hi\\\""},
        {"a\"b\\c", "\"a\\\"b\\c\"", "a\\\"b\\\\c"},
        {"", "\"\"", ""},
        {"plain", "\"plain\"", "plain"},
        {"\\", "\"\\\"", "\\\\"},
        {"\"\"\"", "\"\\\"\\\"\\\"\"", "\\\"\\\"\\\""},
        {"\xe9\t\n", "\"\xe9\t\n\"", "\xe9\t\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // The buffer has exactly the documented minimum size.
        std::vector<char> buffer(2 * strlen(c.text) + 3, '#');
        text_quote_into(buffer.data(), c.text);
        EXPECT_STREQ(buffer.data(), c.quoted);

        FILE *stream = tmpfile();
        ASSERT_NE(stream, nullptr);
        text_quote_to_stream(stream, c.text);
        // stream_contents flushes and rewinds, so the bytes written through the stream are read
        // back from the start of the temporary file.
        EXPECT_EQ(stream_contents(stream), c.quoted);
        fclose(stream);

        char *escaped = nullptr;
        text_escape_dup(c.text, &escaped);
        ASSERT_NE(escaped, nullptr);
        EXPECT_STREQ(escaped, c.escaped);
        mem_free(escaped);
    }
}

TEST(TextQuoteTest, QuotedTextReadsBack)
{
    // Texts in which no backslash stands before a backslash, a double quote
    // or the end come back, in quotes, through the quoted-token reader:
    // quoting leaves backslashes as they are, reading turns pairs into one.
    for (const char *text : {"say \"hi\"", "a b", "", "x\\y", "\""}) {
        // The extra byte leaves room for the line feed that strcat appends. The quoted-token
        // reader returns null for a closing quote directly followed by the end of the text.
        std::vector<char> line(2 * strlen(text) + 3 + 1);
        text_quote_into(line.data(), text);
        strcat(line.data(), "\n");
        // line_next_quoted reads from the shared line_pos cursor, so pointing it at the local
        // buffer is all the setup needed.
        line_pos = line.data();
        char *token = line_next_quoted();
        ASSERT_NE(token, nullptr) << text;
        // The reader keeps the surrounding quotes and drops only the backslash before a quote. So
        // x\y comes back unchanged, and a lone double quote comes back as three quote characters.
        EXPECT_EQ(std::string(token), "\"" + std::string(text) + "\"");
        mem_free(token);
    }
}

TEST(TextQuoteTest, StreamFilters)
{
    struct filter_case {
        std::string input;
        // Each '@' is written twice and each carriage return is dropped, so "@@\r\r" becomes four
        // at signs.
        std::string doubled;  // stream_copy_doubling_at
        std::string counted;  // stream_copy_count_lines
        // Only line feeds count. "@@\r\r" gives 0 because a carriage return alone is no line end,
        // and the NUL case shows that NUL and 0xFF bytes pass through unchanged.
        uint32_t lines;
    };
    const filter_case cases[] = {
        {"a@b\r\n", "a@@b\n", "a@b\n", 1},
        {"one\r\ntwo\r\nthree\r\n", "one\ntwo\nthree\n", "one\ntwo\nthree\n", 3},
        {"", "", "", 0},
        {"@@\r\r", "@@@@", "@@", 0},
        {"no end", "no end", "no end", 0},
        {std::string("\n\0\n@", 4), std::string("\n\0\n@@", 5), std::string("\n\0\n@", 4), 2},
        {"\xff\r\n\xfe", "\xff\n\xfe", "\xff\n\xfe", 1},
    };
    for (const auto &c : cases) {
        FILE *input = stream_of(c.input);
        FILE *output = tmpfile();
        stream_copy_doubling_at(input, output);
        EXPECT_EQ(stream_contents(output), c.doubled);
        fclose(output);

        // Rewinding lets the second filter read the same bytes from the start.
        rewind(input);
        output = tmpfile();
        EXPECT_EQ(stream_copy_count_lines(input, output), c.lines);
        EXPECT_EQ(stream_contents(output), c.counted);
        fclose(output);
        fclose(input);
    }
}

TEST(TextQuoteTest, StreamFiltersStopAtTheFirstFailedWrite)
{
    // A stream opened read-only cannot be written, so every output byte the filters try to write
    // fails.
    FILE *unwritable = fopen("/dev/null", "r");
    ASSERT_NE(unwritable, nullptr);

    // The carriage return produces no output, so the line feed is the first byte written and the
    // first write to fail. A position of 2 shows that nothing after it was read.
    FILE *input = stream_of("\r\nxyz\n");
    stream_copy_doubling_at(input, unwritable);
    EXPECT_EQ(ftell(input), 2) << "stops after the line feed whose write failed";
    fclose(input);

    // The line feed whose write failed is counted.
    input = stream_of("\r\n\n\n");
    // The count of 1 is the failed line feed; the two line feeds after it are never read.
    EXPECT_EQ(stream_copy_count_lines(input, unwritable), 1u);
    EXPECT_EQ(ftell(input), 2);
    fclose(input);
    fclose(unwritable);
}

TEST(TextQuoteTest, ReversedHexadecimal)
{
    struct hex_case {
        uint32_t value;
        const char *text;
    };
    // Digits run least significant first with no padding. So 0x10 is "01", 0x80000000 is
    // "00000008", and zero is the single digit "0".
    const hex_case cases[] = {
        {0, "0"},          {0x1A2, "2a1"},        {0x10, "01"},
        {0xF, "f"},        {0xFFFFFFFF, "ffffffff"}, {0x80000000, "00000008"},
        {0x87654321, "12345678"}, {0xABCDEF, "fedcba"},
    };
    // hex_reversed returns the same buffer on every call, and each call overwrites the previous
    // text. The pointer is taken once and compared by address.
    char *const shared = hex_reversed(1);
    for (const auto &c : cases) {
        // Nine bytes hold the most digits, eight, plus the NUL.
        char buffer[9];
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(hex_reversed_into(c.value, buffer), buffer);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(hex_reversed(c.value), shared) << "one process-wide buffer";
        EXPECT_STREQ(shared, c.text);
    }
}

TEST(TextQuoteTest, XorFoldTable)
{
    struct fold_case {
        // Selects groups of four bytes (0) or five bytes (1) through the process-wide switch.
        int wide;
        std::string text;
        uint32_t start;
        uint32_t result;
    };
    const std::string sentence = "The quick brown fox jumps over the lazy dog ...";
    // In 4-byte mode each group is read high byte first and XOR-ed in. So "abcdefgh" gives
    // 0x61626364 ^ 0x65666768 = 0x0404040C. In 5-byte mode the first fifth byte e goes in at bit 0
    // and the second group's fifth byte, a pad 0, at bit 8: 0x61626365 ^ 0x66676800 = 0x07050B01.
    const fold_case cases[] = {
        {0, "abc", 0, 0x61626300},
        {0, "abcdefgh", 0, 0x0404040C},
        {1, "abcdefgh", 0, 0x07050B01},
        {0, "", 0x12345678, 0x12345678},
        {1, "", 0x12345678, 0x12345678},
        {0, "abcd", 0, 0x61626364},
        {1, "abcd", 0, 0x61626364},
        {0, "abc", 0xFFFFFFFF, 0x9E9D9CFF},
        // Bytes are taken unsigned.
        {0, "\xff\x80\x01", 0, 0xFF800100},
        // Ten 5-byte groups: the fifth bytes go in at 0, 8, 16, 24, 8, 16,
        // 24, 0, 8 and 16 bits.
        {0, sentence, 0, 0x785C4A2F},
        {1, sentence, 0, 0x2F693B3C},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" wide " + std::to_string(c.wide));
        // The switch is shared state, so each case sets it and the test puts it back to 0 at the
        // end.
        xor_fold_wide_set(c.wide);
        const size_t step = c.wide ? 5 : 4;
        // Room for the padding and one guard byte after it.
        std::vector<char> buffer(c.text.size() + step + 1, '#');
        memcpy(buffer.data(), c.text.c_str(), c.text.size() + 1);
        uint32_t accumulator = c.start;
        text_xor_fold(&accumulator, buffer.data());
        EXPECT_EQ(accumulator, c.result);
        // After the fold, the step bytes starting at the terminator must all be NUL, and the guard
        // byte after them must be untouched.
        for (size_t i = c.text.size(); i < c.text.size() + step; ++i)
            EXPECT_EQ(buffer[i], '\0') << "padding at " << i;
        EXPECT_EQ(buffer.back(), '#') << "nothing written past the padding";
    }
    xor_fold_wide_set(0);
}

TEST(TextQuoteTest, XorFoldSwitchKeepsLowByte)
{
    const struct {
        int value;
        unsigned stored;
    } cases[] = {{0, 0}, {1, 1}, {5, 5}, {255, 255}, {256, 0}, {257, 1}, {-1, 255}};
    for (const auto &c : cases) {
        xor_fold_wide_set(c.value);
        EXPECT_EQ(xor_fold_wide_get(), c.stored) << c.value;
    }
    xor_fold_wide_set(0);
}

TEST(TextQuoteTest, TextNodes)
{
    struct node_case {
        const char *text;
        int32_t n;  // -1: text_node_new
        std::string held;
    };
    const node_case cases[] = {
        {"abc", 2, "ab"}, {"a", 3, "a"}, {"abc", 0, ""}, {"abc", -1, "abc"}, {"", -1, ""}, {"x/y", 1, "x"},
    };
    for (const auto &c : cases) {
        text_node *node = c.n < 0 ? text_node_new(c.text) : text_node_new_n(c.text, c.n);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->prev, nullptr);
        EXPECT_EQ(node->next, nullptr);
        EXPECT_EQ(std::string(node->text), c.held);
        EXPECT_NE(node->text, c.text) << "the node holds its own copy";
        if (c.n > 0) {
            // The byte at index n is read even when the source is shorter, so the test expects the
            // node's block to reach index n.
            EXPECT_EQ(node->text[c.n], '\0');
        }
        // The node's text and the node itself are separate blocks, each freed with mem_free.
        mem_free(node->text);
        mem_free(node);
    }
}

TEST(TextQuoteTest, BracketTexts)
{
    char *text = nullptr;
    bracket_text("f", 7, &text);
    EXPECT_STREQ(text, "[f,7]");
    mem_free(text);
    bracket_text("", 0, &text);
    EXPECT_STREQ(text, "[,0]");
    mem_free(text);
    // Format characters in the name are copied literally, and the number prints as unsigned
    // decimal up to 4294967295.
    bracket_text("%s%n", 4294967295u, &text);
    EXPECT_STREQ(text, "[%s%n,4294967295]");
    mem_free(text);

    // The two texts are joined with nothing between them before the comma.
    bracket_pair_text("f", "g", 7, &text);
    EXPECT_STREQ(text, "[fg,7]");
    mem_free(text);
    bracket_pair_text("", "", 10, &text);
    EXPECT_STREQ(text, "[,10]");
    mem_free(text);
    bracket_pair_text("src/a.c", "%d", 4294967295u, &text);
    EXPECT_STREQ(text, "[src/a.c%d,4294967295]");
    mem_free(text);
}

}  // namespace
