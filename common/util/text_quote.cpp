/*
 * Quotes, escapes and brackets texts, copies streams without carriage returns, writes numbers as
 * least-significant-first hexadecimal and folds a text into a 32-bit XOR accumulator. File-level
 * state is shared: hex_buffer backs hex_reversed, and xor_fold_wide selects the fold's group width
 * until the next xor_fold_wide_set. Both bracket builders format the comma-number-bracket tail
 * first and size their block from its measured length.
 */
#include "common/util/text_quote.h"

#include <cstring>

#include "common/messages/memory.h"

namespace {

const char hex_digits[] = "0123456789abcdef";

// 8 digits and the NUL.
char hex_buffer[9];

uint8_t xor_fold_wide = 0;

// ",<number>]" into buffer (room for ",4294967295]" and the NUL); returns
// its length.
size_t format_bracket_tail(uint32_t number, char *buffer, size_t size)
{
    // snprintf returns the length without the NUL; ",4294967295]" needs 13 bytes, inside the 16
    // the callers pass.
    return static_cast<size_t>(snprintf(buffer, size, ",%u]", static_cast<unsigned>(number)));
}

}  // namespace

void text_quote_into(char *buffer, const char *text)
{
    char *out = buffer;
    *out++ = '"';
    // Only '"' is escaped here, not the backslash, so the worst case doubles every character: 2n
    // bytes, two quotes and the NUL.
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '"')
            *out++ = '\\';
        *out++ = *p;
    }
    *out++ = '"';
    *out = '\0';
}

void text_escape_dup(const char *text, char **out)
{
    // 2n + 1 bytes cover a text made only of '"' and '\' characters.
    char *const block = static_cast<char *>(mem_alloc(2 * strlen(text) + 1));
    *out = block;
    char *q = block;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\')
            *q++ = '\\';
        *q++ = *p;
    }
    *q = '\0';
}

void text_quote_to_stream(FILE *stream, const char *text)
{
    fputc('"', stream);
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '"')
            fputc('\\', stream);
        fputc(static_cast<unsigned char>(*p), stream);
    }
    fputc('"', stream);
}

void stream_copy_doubling_at(FILE *input, FILE *output)
{
    int c;
    while ((c = fgetc(input)) != EOF) {
        if (c == '\r')
            continue;
        // Each '@' costs two writes, and either failing ends the copy there, so the output can
        // stop mid-text.
        if (fputc(c, output) == EOF)
            return;
        if (c == '@' && fputc(c, output) == EOF)
            return;
    }
}

uint32_t stream_copy_count_lines(FILE *input, FILE *output)
{
    uint32_t lines = 0;
    int c;
    while ((c = fgetc(input)) != EOF) {
        if (c == '\r')
            continue;
        if (c == '\n')
            ++lines;
        if (fputc(c, output) == EOF)
            break;
    }
    return lines;
}

char *hex_reversed(uint32_t value)
{
    return hex_reversed_into(value, hex_buffer);
}

char *hex_reversed_into(uint32_t value, char *buffer)
{
    char *out = buffer;
    // A do-while so that 0 gives "0" rather than an empty text; 0x1A3 gives "3a1".
    do {
        *out++ = hex_digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    *out = '\0';
    return buffer;
}

unsigned xor_fold_wide_get()
{
    return xor_fold_wide;
}

void xor_fold_wide_set(int value)
{
    // Only the low byte is kept: 256 stores 0 and so selects 4-byte groups.
    xor_fold_wide = static_cast<uint8_t>(value & 0xFF);
}

void text_xor_fold(uint32_t *accumulator, char *text)
{
    const size_t step = xor_fold_wide ? 5 : 4;
    const size_t length = strlen(text);
    // Pad the last group with NULs (the terminator is the first of them).
    for (size_t i = length + 1; i < length + step; ++i)
        text[i] = '\0';

    const unsigned char *const bytes = reinterpret_cast<const unsigned char *>(text);
    uint32_t fold = *accumulator;
    for (size_t p = 0; p < length; p += step) {
        fold ^= (uint32_t(bytes[p]) << 24) | (uint32_t(bytes[p + 1]) << 16)
                | (uint32_t(bytes[p + 2]) << 8) | uint32_t(bytes[p + 3]);
        if (step == 5)
            fold ^= uint32_t(bytes[p + 4]) << ((2 * p) & 24);
    }
    *accumulator = fold;
}

void bracket_text(const char *a, uint32_t number, char **out)
{
    char tail[16];
    const size_t a_length = strlen(a);
    const size_t tail_length = format_bracket_tail(number, tail, sizeof tail);
    // '[' plus a, the tail (which holds the ',' and the ']') and the NUL: for "f" and 7 the tail
    // ",7]" is 3 bytes and the block 6.
    char *const text = static_cast<char *>(mem_alloc(a_length + tail_length + 2));
    text[0] = '[';
    memcpy(text + 1, a, a_length);
    memcpy(text + 1 + a_length, tail, tail_length + 1);
    *out = text;
}

void bracket_pair_text(const char *a, const char *b, uint32_t number, char **out)
{
    char tail[16];
    const size_t a_length = strlen(a);
    const size_t b_length = strlen(b);
    const size_t tail_length = format_bracket_tail(number, tail, sizeof tail);
    char *const text = static_cast<char *>(mem_alloc(a_length + b_length + tail_length + 2));
    text[0] = '[';
    memcpy(text + 1, a, a_length);
    memcpy(text + 1 + a_length, b, b_length);
    memcpy(text + 1 + a_length + b_length, tail, tail_length + 1);
    *out = text;
}
