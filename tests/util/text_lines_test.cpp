// The line reader and the two token readers.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/messages/memory.h"
#include "common/util/text_lines.h"
#include "tests/util/util_test_support.h"

namespace {

// What one line_read is expected to give.
struct expected_line {
    bool delivered;       // non-null result
    std::string text;     // the text at line_pos (up to its first NUL)
    long result_offset;   // result - line_pos when delivered
    bool in_line_buffer;  // line_pos == line_buffer (no heap block used)
};

struct line_case {
    const char *name;
    std::string input;
    std::vector<expected_line> lines;  // then one more read gives null
};

std::string repeat(size_t n, char c = 'x')
{
    return std::string(n, c);
}

TEST(LineReadTest, LinesAndChunks)
{
    const std::string l1023 = repeat(1023), l1024 = repeat(1024), l1025 = repeat(1025);
    const std::string l2048 = repeat(2048), l3000 = repeat(3000);
    const line_case cases[] = {
        {"two short lines", "a b\ncd\n", {{true, "a b\n", 0, true}, {true, "cd\n", 0, true}}},
        {"empty line", "\n", {{true, "\n", 0, true}}},
        {"crlf stays in the line", "x\r\n", {{true, "x\r\n", 0, true}}},
        // 1024 characters with the line end fit the buffer and allocate nothing.
        {"1023 + LF", l1023 + "\n", {{true, l1023 + "\n", 0, true}}},
        // One more and the line end becomes a second chunk of its own.
        {"1024 + LF", l1024 + "\n", {{true, l1024 + "\n", 1024, false}}},
        {"1025 + LF", l1025 + "\nz\n", {{true, l1025 + "\n", 1024, false}, {true, "z\n", 0, true}}},
        {"2048 + LF", l2048 + "\n", {{true, l2048 + "\n", 2048, false}}},
        {"3000 + LF", l3000 + "\n", {{true, l3000 + "\n", 2048, false}}},
        // A chunk ending in CR ends the line; the LF after it is a line of its own.
        {"CR at chunk end", l1023 + "\r\n", {{true, l1023 + "\r", 0, true}, {true, "\n", 0, true}}},
        {"CR at second chunk end", repeat(2047) + "\r\n",
         {{true, repeat(2047) + "\r", 1024, false}, {true, "\n", 0, true}}},
        // A last line without a line end is held back, short or long.
        {"last line without end", "a\nbc", {{true, "a\n", 0, true}, {false, "bc", 0, false}}},
        {"long last line without end", "a\n" + l3000, {{true, "a\n", 0, true}, {false, l3000, 0, false}}},
        {"exactly 1024 without end", l1024, {{false, l1024, 0, false}}},
        // A NUL byte hides the rest of its chunk: the chunk does not end the
        // line, so the next chunk (here the whole next line) joins it.
        {"NUL first", std::string("\0x\nnext\n", 8), {{true, "", 1024, false}}},
        {"NUL inside then end", std::string("a\0b\n", 4), {{false, "a", 0, false}}},
        {"no input", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FILE *stream = stream_of(c.input);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            const expected_line &e = c.lines[i];
            char *result = line_read(stream);
            ASSERT_NE(line_pos, nullptr);
            EXPECT_EQ(std::string(line_pos), e.text);
            if (e.delivered) {
                ASSERT_NE(result, nullptr);
                EXPECT_EQ(result - line_pos, e.result_offset);
                EXPECT_EQ(line_pos == line_buffer, e.in_line_buffer);
            } else {
                EXPECT_EQ(result, nullptr);
            }
        }
        if (c.lines.empty() || c.lines.back().delivered) {
            EXPECT_EQ(line_read(stream), nullptr);
            EXPECT_EQ(line_pos, line_buffer);
        }
        fclose(stream);
    }
}

// The token readers on a line placed in a block of exactly its size, so that
// the sanitizers catch any read past its NUL.
struct token_case {
    const char *line;
    const char *ops;  // 't' line_next_token, 'q' line_next_quoted
    std::vector<const char *> results;  // null: no token
    const char *rest;  // the text at line_pos afterwards
};

TEST(LineTokenTest, TokensAndQuotedTokens)
{
    const token_case cases[] = {
        {"a b\n", "ttt", {"a", "b", nullptr}, ""},
        {"a b \n", "tttt", {"a", "b", "", nullptr}, ""},
        {"\n", "tt", {"", nullptr}, ""},
        {"   \n", "tt", {"", nullptr}, ""},
        {"a\r\n", "tt", {"a", nullptr}, ""},
        {"  lead  two\n", "ttt", {"lead", "two", nullptr}, ""},
        {"x\ty z\n", "tt", {"x\ty", "z"}, ""},
        // Without a line end the last token is not delivered.
        {"a b", "tt", {"a", nullptr}, "b"},
        {"a b  ", "ttt", {"a", "b", nullptr}, ""},
        {"", "tq", {nullptr, nullptr}, ""},
        {"\"x\\\"y\" z\n", "qt", {"\"x\"y\"", "z"}, ""},
        {"abc\"d\" e\n", "q", {"\"d\""}, "e\n"},
        {"abc def\n", "qt", {nullptr, "abc"}, "def\n"},
        {"  abc def\n", "q", {nullptr}, "abc def\n"},
        {"\"x\"y\n", "q", {nullptr}, "\"x\"y\n"},
        {"\"x\"", "q", {nullptr}, "\"x\""},
        {"\"a\\nb\" \n", "q", {"\"a\\nb\""}, "\n"},
        {"\"a\\\\b\" \n", "q", {"\"a\\b\""}, "\n"},
        {"\"\\\\\\\"\" \n", "q", {"\"\\\"\""}, "\n"},
        {"\"\" \"\"\n", "qqq", {"\"\"", "\"\"", nullptr}, ""},
        {"\"x\"\r\n", "qtt", {"\"x\"", "", nullptr}, ""},
        {"\"a b\" c\n", "qt", {"\"a b\"", "c"}, ""},
        {"\n", "q", {nullptr}, "\n"},
        {"   \r", "q", {nullptr}, "\r"},
        // Missing closing quote: the text ends first, also right after a
        // backslash (which would otherwise step over the NUL).
        {"\"abc\n", "q", {nullptr}, "\"abc\n"},
        {"\"abc", "q", {nullptr}, "\"abc"},
        {"\"ab\\", "q", {nullptr}, "\"ab\\"},
        {"\"ab\\\"", "q", {nullptr}, "\"ab\\\""},
        {"x\"ab\\\n", "q", {nullptr}, "x\"ab\\\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\"");
        ASSERT_EQ(strlen(c.ops), c.results.size());
        const size_t size = strlen(c.line) + 1;
        std::vector<char *> blocks;
        char *line = new char[size];
        memcpy(line, c.line, size);
        line_pos = line;
        for (size_t i = 0; c.ops[i] != '\0'; ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            char *token = c.ops[i] == 't' ? line_next_token() : line_next_quoted();
            if (!c.results[i]) {
                EXPECT_EQ(token, nullptr);
                continue;
            }
            ASSERT_NE(token, nullptr);
            EXPECT_STREQ(token, c.results[i]);
            if (c.ops[i] == 't')
                EXPECT_TRUE(token >= line && token < line + size) << "token inside the line";
            else
                blocks.push_back(token);
        }
        EXPECT_TRUE(line_pos >= line && line_pos < line + size);
        EXPECT_STREQ(line_pos, c.rest);
        for (char *block : blocks)
            mem_free(block);
        delete[] line;
    }
}

TEST(LineTokenTest, ThroughTheReader)
{
    // The held-back last line can still be walked: all tokens but the last.
    FILE *stream = stream_of("one two\r\nthree four five");
    ASSERT_NE(line_read(stream), nullptr);
    EXPECT_STREQ(line_next_token(), "one");
    EXPECT_STREQ(line_next_token(), "two");
    EXPECT_EQ(line_next_token(), nullptr);
    EXPECT_EQ(line_read(stream), nullptr);
    EXPECT_STREQ(line_next_token(), "three");
    EXPECT_STREQ(line_next_token(), "four");
    EXPECT_EQ(line_next_token(), nullptr);
    fclose(stream);

    // Tokens across the chunk boundaries of a long line.
    std::string input;
    for (int i = 0; i < 700; ++i)
        input += "t" + std::to_string(i) + " ";
    input += "\"quoted \\\" end\"\n";
    stream = stream_of(input);
    ASSERT_NE(line_read(stream), nullptr);
    for (int i = 0; i < 700; ++i)
        ASSERT_STREQ(line_next_token(), ("t" + std::to_string(i)).c_str());
    char *quoted = line_next_quoted();
    ASSERT_NE(quoted, nullptr);
    EXPECT_STREQ(quoted, "\"quoted \" end\"");
    mem_free(quoted);
    EXPECT_EQ(line_next_token(), nullptr);
    fclose(stream);
}

}  // namespace
