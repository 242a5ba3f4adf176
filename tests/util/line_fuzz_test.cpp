// Seeded random inputs for the line reader and the token readers, checked
// against a model of the reader and of blank-separated tokens. Run under the
// sanitizers, this also checks that nothing reads or writes out of bounds.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/messages/memory.h"
#include "common/util/text_lines.h"
#include "tests/util/util_test_support.h"

namespace {

struct model_line {
    std::string text;
    bool delivered;
    size_t last_chunk_offset;
};

// Splits input as fgets chunks of at most 1024 characters (ending after a
// line feed) gather into lines: a line ends with a chunk whose last character
// is a line feed or carriage return; one cut off by the end is not delivered.
// Input without NUL bytes.
std::vector<model_line> model_lines(const std::string &input)
{
    std::vector<model_line> lines;
    size_t pos = 0;
    while (pos < input.size()) {
        model_line line{"", false, 0};
        for (size_t chunk_index = 0;; ++chunk_index) {
            if (pos == input.size())
                break;  // the read yields nothing: not delivered
            const size_t start = pos;
            while (pos < input.size() && pos - start < 1024) {
                if (input[pos++] == '\n')
                    break;
            }
            line.text += input.substr(start, pos - start);
            line.last_chunk_offset = chunk_index * 1024;
            const char last = input[pos - 1];
            if (last == '\n' || last == '\r') {
                line.delivered = true;
                break;
            }
        }
        lines.push_back(line);
        if (!line.delivered)
            break;
    }
    return lines;
}

// The tokens line_next_token yields for a line, up to its first null.
std::vector<std::string> model_tokens(const std::string &line)
{
    const size_t end = line.find_first_of("\r\n");
    const bool has_end = end != std::string::npos;
    const std::string p = line.substr(0, has_end ? end : line.size());
    std::vector<std::string> runs;
    size_t i = 0;
    while (i < p.size()) {
        if (p[i] == ' ') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < p.size() && p[i] != ' ')
            ++i;
        runs.push_back(p.substr(start, i - start));
    }
    const bool ends_in_blank = p.empty() || p.back() == ' ';
    if (has_end) {
        if (ends_in_blank)
            runs.push_back("");
    } else if (!ends_in_blank && !runs.empty()) {
        runs.pop_back();
    }
    return runs;
}

std::string random_text(std::mt19937 &random, size_t length, const std::string &alphabet)
{
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text.push_back(alphabet[pick(random)]);
    return text;
}

// A random input of a few lines, their lengths often near chunk boundaries.
std::string random_input(std::mt19937 &random, const std::string &alphabet)
{
    std::uniform_int_distribution<int> line_count(0, 6);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<size_t> short_length(0, 40);
    std::uniform_int_distribution<int> chunks(1, 3);
    std::uniform_int_distribution<int> near(-3, 3);
    std::uniform_int_distribution<int> ending(0, 5);
    std::string input;
    for (int n = line_count(random); n > 0; --n) {
        const size_t length = kind(random) == 0 ? size_t(1024 * chunks(random) + near(random)) : short_length(random);
        input += random_text(random, length, alphabet);
        const int e = ending(random);
        input += e == 0 ? "\r\n" : e == 1 ? "\r" : "\n";
    }
    if (kind(random) == 0)
        input += random_text(random, short_length(random), alphabet);  // no line end
    return input;
}

TEST(LineFuzzTest, ReaderAndTokensMatchTheModel)
{
    std::mt19937 random(20240611);
    const std::string alphabet = "ab  \"\\\r\t";
    for (int iteration = 0; iteration < 300; ++iteration) {
        const std::string input = random_input(random, alphabet);
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        const std::vector<model_line> expected = model_lines(input);
        FILE *stream = stream_of(input);
        std::string gathered;
        for (const model_line &line : expected) {
            char *result = line_read(stream);
            ASSERT_EQ(result != nullptr, line.delivered);
            ASSERT_EQ(std::string(line_pos), line.text);
            gathered += line_pos;
            if (line.delivered) {
                ASSERT_EQ(size_t(result - line_pos), line.last_chunk_offset);
                ASSERT_EQ(line_pos == line_buffer, line.text.size() <= 1024);
            }
            const std::vector<std::string> tokens = model_tokens(line.text);
            for (const std::string &token : tokens) {
                const char *got = line_next_token();
                ASSERT_NE(got, nullptr);
                ASSERT_EQ(std::string(got), token);
            }
            ASSERT_EQ(line_next_token(), nullptr);
        }
        if (expected.empty() || expected.back().delivered) {
            ASSERT_EQ(line_read(stream), nullptr);
        }
        ASSERT_EQ(gathered, input);
        fclose(stream);
    }
}

// Quoted and plain tokens in random order on random lines (NUL bytes
// included), each line in a block of its exact size: the readers must stay
// inside it and hand out well-formed quoted tokens.
TEST(LineFuzzTest, MixedTokenReadersStayInsideTheLine)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> length(0, 60);
    std::uniform_int_distribution<int> op(0, 1);
    const std::string alphabet = std::string("a\"\"\\  \n\r", 8) + std::string(1, '\0');
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const std::string text = random_text(random, length(random), alphabet);
        char *line = new char[text.size() + 1];
        memcpy(line, text.c_str(), text.size() + 1);
        char *const end = line + strlen(line);
        line_pos = line;
        for (int step = 0; step < 12; ++step) {
            char *const before = line_pos;
            if (op(random) == 0) {
                char *token = line_next_token();
                if (token) {
                    ASSERT_TRUE(token >= line && token <= end);
                    ASSERT_EQ(strpbrk(token, " \r\n"), nullptr);
                }
            } else {
                char *quoted = line_next_quoted();
                if (quoted) {
                    const size_t n = strlen(quoted);
                    ASSERT_GE(n, 2u);
                    ASSERT_EQ(quoted[0], '"');
                    ASSERT_EQ(quoted[n - 1], '"');
                    ASSERT_GT(line_pos, before);
                    mem_free(quoted);
                }
            }
            ASSERT_TRUE(line_pos >= before && line_pos <= end) << "iteration " << iteration;
        }
        delete[] line;
    }
}

// Whole streams with NUL bytes and all kinds of line ends: the reader ends,
// and its result always lies in the line it points at.
TEST(LineFuzzTest, StreamsWithNulBytes)
{
    std::mt19937 random(99);
    const std::string alphabet = std::string("ab \n\r\0\0", 7);
    for (int iteration = 0; iteration < 200; ++iteration) {
        const std::string input = random_input(random, alphabet);
        FILE *stream = stream_of(input);
        size_t reads = 0;
        while (char *result = line_read(stream)) {
            ASSERT_GE(result, line_pos);
            ASSERT_EQ((result - line_pos) % 1024, 0);
            while (line_next_token()) {
            }
            ASSERT_LE(++reads, input.size());
        }
        fclose(stream);
    }
}

}  // namespace
