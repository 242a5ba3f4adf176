#include "dump/text/name_fields.h"

#include <array>
#include <cstring>
#include <vector>

#include "printer/console_output.h"
#include "report/utf8_text.h"
#include "store/vlm_store.h"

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

namespace {

// The separator of several names in a CSV name field.
const char names_separator[] = " | ";
const size_t separator_length = sizeof names_separator - 1;

// Names this long or longer cannot be keyed (vlm_file_key refuses them).
const size_t keyable_length_limit = 32764;

// Whether text (no NUL byte) is a name that vlm_add would key to key.
bool keyed_to(std::string_view text, uint32_t key)
{
    if (text.size() >= keyable_length_limit)
        return false;
    const std::string name(text);
    uint32_t own = 0;
    return vlm_file_key(name.c_str(), &own) == 0 && own == key;
}

// The names joined with " | ", backslash and bar escaped; extra: the place
// of one more byte to write after a backslash (a name's byte, counted in
// the names' bytes in order), or SIZE_MAX for none.
std::string join_names(const char *const *names, size_t count, size_t extra)
{
    std::string joined;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            joined += names_separator;
        for (const char *p = names[i]; *p != '\0'; ++p, ++at) {
            if (*p == '\\' || *p == '|' || at == extra)
                joined += '\\';
            joined += *p;
        }
    }
    return joined;
}

// The names of text as join_names joins them, into *parts: false when text
// is not such a join (a bar without its spaces, a backslash at the end) or
// holds one name only.
bool split_escaped(std::string_view text, std::vector<std::string> *parts)
{
    parts->assign(1, std::string());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (++i == text.size())
                return false;
            parts->back() += text[i];
        } else if (c == '|') {
            // The separator's first space closes the name before it.
            if (parts->back().empty() || parts->back().back() != ' ' || i + 1 == text.size() || text[i + 1] != ' ')
                return false;
            parts->back().pop_back();
            parts->emplace_back();
            ++i;
        } else {
            parts->back() += c;
        }
    }
    return parts->size() >= 2;
}

// text cut at every " | " into *parts, as older exports joined names: false
// for one part.
bool split_plain(std::string_view text, std::vector<std::string> *parts)
{
    parts->clear();
    size_t from = 0;
    for (size_t at; (at = text.find(names_separator, from)) != std::string_view::npos; from = at + separator_length)
        parts->emplace_back(text.substr(from, at - from));
    parts->emplace_back(text.substr(from));
    return parts->size() >= 2;
}

bool all_keyed_to(const std::vector<std::string> &parts, uint32_t key)
{
    for (const std::string &part : parts)
        if (!keyed_to(part, key))
            return false;
    return true;
}

}  // namespace

void dump_write_csv_names(output_buffer *out, uint32_t key, const char *const *names, size_t count)
{
    if (count == 0)
        return;
    if (count == 1) {
        if (names[0][0] == '\0')
            output_text(out, "\"\"");
        else
            dump_write_csv_bytes(out, names[0]);
        return;
    }
    // A join keyed to key itself would read back as one name: one more byte
    // escaped, from the last one back, changes the bytes that make the key.
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i)
        bytes += strlen(names[i]);
    std::string joined = join_names(names, count, SIZE_MAX);
    for (size_t extra = bytes; extra-- > 0 && keyed_to(joined, key);)
        joined = join_names(names, count, extra);
    dump_write_csv_bytes(out, joined.c_str());
}

void dump_read_csv_names(std::string_view field, bool quoted, uint32_t key, std::vector<std::string> *names)
{
    names->clear();
    if (field.empty()) {
        if (quoted && keyed_to(field, key))
            names->emplace_back();
        return;
    }
    if (field.find('|') != std::string_view::npos && !keyed_to(field, key)) {
        if (split_escaped(field, names) && all_keyed_to(*names, key))
            return;
        if (split_plain(field, names) && all_keyed_to(*names, key))
            return;
    }
    names->assign(1, std::string(field));
}

void dump_write_json_names(output_buffer *out, const vlm_names *names, uint32_t key)
{
    const char *first = names != nullptr ? vlm_names_find(names, key) : nullptr;
    if (first == nullptr || vlm_names_next(names, first) == nullptr)
        return;
    output_text(out, ",\"names\":[");
    for (const char *name = first; name != nullptr; name = vlm_names_next(names, name)) {
        if (name != first)
            output_char(out, ',');
        dump_write_json_name(out, name);
    }
    output_char(out, ']');
}

void dump_write_csv_name_field(output_buffer *out, const vlm_names *names, uint32_t key, size_t limit)
{
    std::vector<const char *> shown;
    for (const char *name = names != nullptr ? vlm_names_find(names, key) : nullptr;
         name != nullptr && shown.size() < limit; name = vlm_names_next(names, name))
        shown.push_back(name);
    dump_write_csv_names(out, key, shown.data(), shown.size());
}
