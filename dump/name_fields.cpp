#include "dump/name_fields.h"

#include <array>
#include <cstring>

#include "printer/console_output.h"
#include "report/utf8_text.h"

namespace {

// Names up to this many bytes are written in one pass into room reserved
// for their longest escaped form; longer ones (rare) take a slower road.
const size_t window = 256;

// What a byte of a name asks of a CSV field.
enum csv_class : unsigned char {
    CSV_END,    // the terminating NUL
    CSV_PLAIN,  // copied as it is
    CSV_QUOTE,  // '"': the field is quoted and the quote doubled
    CSV_BREAK,  // ',', '\n' or '\r': the field is quoted
};

constexpr std::array<unsigned char, 256> csv_classes()
{
    std::array<unsigned char, 256> classes{};
    for (size_t i = 1; i < classes.size(); ++i)
        classes[i] = CSV_PLAIN;
    classes['"'] = CSV_QUOTE;
    classes[','] = CSV_BREAK;
    classes['\n'] = CSV_BREAK;
    classes['\r'] = CSV_BREAK;
    return classes;
}

constexpr std::array<unsigned char, 256> csv_class_of = csv_classes();

// What a byte of a name asks of a JSON string.
enum json_class : unsigned char {
    JSON_END,       // the terminating NUL
    JSON_PLAIN,     // printable ASCII, copied as it is
    JSON_BACKSLASH, // '"' or '\\': a backslash before it
    JSON_CONTROL,   // below 0x20: "\u00XX"
    JSON_SEQUENCE,  // 0x80 and above: a UTF-8 sequence to check
};

constexpr std::array<unsigned char, 256> json_classes()
{
    std::array<unsigned char, 256> classes{};
    for (size_t i = 1; i < 0x20; ++i)
        classes[i] = JSON_CONTROL;
    for (size_t i = 0x20; i < 0x80; ++i)
        classes[i] = JSON_PLAIN;
    for (size_t i = 0x80; i < 0x100; ++i)
        classes[i] = JSON_SEQUENCE;
    classes['"'] = JSON_BACKSLASH;
    classes['\\'] = JSON_BACKSLASH;
    return classes;
}

constexpr std::array<unsigned char, 256> json_class_of = json_classes();

const char hex_digits[] = "0123456789abcdef";

// Writes the CSV field of text into p (room for 2 * window + 2 bytes):
// quoted when quoted is set. Returns the end, or null when text is longer
// than the window, or when it needs quoting and quoted is not set.
char *put_csv(const char *text, char *p, bool quoted)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    if (quoted)
        *p++ = '"';
    for (size_t i = 0; i < window; ++i) {
        switch (csv_class_of[s[i]]) {
        case CSV_END:
            if (quoted)
                *p++ = '"';
            return p;
        case CSV_QUOTE:
            if (!quoted)
                return nullptr;
            *p++ = '"';
            break;
        case CSV_BREAK:
            if (!quoted)
                return nullptr;
            break;
        default:
            break;
        }
        *p++ = static_cast<char>(s[i]);
    }
    return nullptr;
}

// Writes the JSON string of text into p (room for 6 * window + 2 bytes).
// Returns the end, or null when text is longer than the window or is not
// valid UTF-8.
char *put_json(const char *text, char *p)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    *p++ = '"';
    size_t i = 0;
    while (i < window) {
        const unsigned char c = s[i];
        switch (json_class_of[c]) {
        case JSON_END:
            *p++ = '"';
            return p;
        case JSON_PLAIN:
            *p++ = static_cast<char>(c);
            ++i;
            break;
        case JSON_BACKSLASH:
            *p++ = '\\';
            *p++ = static_cast<char>(c);
            ++i;
            break;
        case JSON_CONTROL:
            memcpy(p, "\\u00", 4);
            p[4] = hex_digits[c >> 4];
            p[5] = hex_digits[c & 0xF];
            p += 6;
            ++i;
            break;
        default: {
            // The sequence's bytes up to the NUL (a NUL ends any sequence
            // early, so no more than these are looked at).
            size_t left = 1;
            while (left < 4 && s[i + left] != '\0')
                ++left;
            char32_t code = 0;
            const int length = vlm_utf8_sequence(s + i, left, &code);
            if (length == 0)
                return nullptr;
            for (int k = 0; k < length; ++k)
                *p++ = static_cast<char>(s[i + k]);
            i += static_cast<size_t>(length);
        }
        }
    }
    return nullptr;
}

}  // namespace

void dump_write_csv_bytes(output_buffer *out, const char *text)
{
    // Most names need no quoting: the C library's string search finds the
    // end of the run of bytes that need none, and when that is the end of
    // the name, it is copied whole.
    const size_t plain = strcspn(text, ",\"\n\r");
    if (text[plain] == '\0') {
        output_bytes(out, text, plain);
        return;
    }
    // A name to quote: in one pass when it fits the window.
    if (char *end = put_csv(text, output_reserve(out, 2 * window + 2), true)) {
        output_commit(out, end);
        return;
    }
    // Longer than the window: a byte at a time.
    const bool quoted = strpbrk(text, ",\"\n\r") != nullptr;
    if (quoted)
        output_char(out, '"');
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '"')
            output_char(out, '"');
        output_char(out, *p);
    }
    if (quoted)
        output_char(out, '"');
}

void dump_write_json_name(output_buffer *out, const char *text)
{
    char *const start = output_reserve(out, 6 * window + 2);
    if (char *end = put_json(text, start)) {
        output_commit(out, end);
        return;
    }
    if (!vlm_is_utf8(text)) {
        // Bytes that are not UTF-8: as the text road turns them into
        // characters.
        dump_write_json_string(out, vlm_local_text(text));
        return;
    }
    // Valid UTF-8 longer than the window: a byte at a time.
    output_char(out, '"');
    for (const unsigned char *s = reinterpret_cast<const unsigned char *>(text); *s != '\0'; ++s) {
        if (*s == '"' || *s == '\\') {
            output_char(out, '\\');
            output_char(out, static_cast<char>(*s));
        } else if (*s < 0x20) {
            const char escape[6] = {'\\', 'u', '0', '0', hex_digits[*s >> 4], hex_digits[*s & 0xF]};
            output_bytes(out, escape, sizeof escape);
        } else {
            output_char(out, static_cast<char>(*s));
        }
    }
    output_char(out, '"');
}

void dump_write_json_string(output_buffer *out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    output_char(out, '"');
    for (char c : text.toUtf8()) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            output_char(out, '\\');
            output_char(out, c);
        } else if (u < 0x20) {
            const char escape[6] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 0xF]};
            output_bytes(out, escape, sizeof escape);
        } else {
            output_char(out, c);
        }
    }
    output_char(out, '"');
}
