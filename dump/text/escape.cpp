#include "dump/text/escape.h"

#include <array>
#include <cstring>

#include "printer/console_output.h"
#include "report/message_text.h"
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

// The escape of byte c in a table's name into escape: its length, or 0 when
// c stands for itself.
size_t table_escape(unsigned char c, char escape[5])
{
    if (c == '\\' || c == '\n' || c == '\t') {
        escape[0] = '\\';
        escape[1] = c == '\\' ? '\\' : c == '\n' ? 'n' : 't';
        return 2;
    }
    if (!vlm_is_control_byte(c))
        return 0;
    vlm_control_escape(c, escape);
    return 4;
}

// The characters a byte that stands for itself adds: one for each byte
// that begins a character (no UTF-8 continuation byte).
int character_start(unsigned char c)
{
    return (c & 0xC0) != 0x80 ? 1 : 0;
}

// The CSV field of length bytes, a byte at a time: quoted when they hold a
// comma, quote or line break, each quote doubled.
void write_csv_field(output_buffer *out, const char *bytes, size_t length)
{
    if (std::string_view(bytes, length).find_first_of(",\"\n\r") == std::string_view::npos) {
        output_bytes(out, bytes, length);
        return;
    }
    output_char(out, '"');
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == '"')
            output_char(out, '"');
        output_char(out, bytes[i]);
    }
    output_char(out, '"');
}

// The escape of byte c in a JSON string into escape: its length, or 0 when
// c stands for itself (valid UTF-8 is taken as it is).
size_t json_escape(unsigned char c, char escape[6])
{
    if (c == '"' || c == '\\') {
        escape[0] = '\\';
        escape[1] = static_cast<char>(c);
        return 2;
    }
    if (c < 0x20) {
        memcpy(escape, "\\u00", 4);
        escape[4] = hex_digits[c >> 4];
        escape[5] = hex_digits[c & 0xF];
        return 6;
    }
    return 0;
}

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
        case JSON_CONTROL:
            p += json_escape(c, p);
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

// The JSON string literal of length bytes (UTF-8), a byte at a time.
void write_json_literal(output_buffer *out, const char *bytes, size_t length)
{
    output_char(out, '"');
    char escape[6];
    for (size_t i = 0; i < length; ++i) {
        const size_t escaped = json_escape(static_cast<unsigned char>(bytes[i]), escape);
        if (escaped == 0)
            output_char(out, bytes[i]);
        else
            output_bytes(out, escape, escaped);
    }
    output_char(out, '"');
}

// The entity or escape of byte c in HTML/XML text (the header's rule), or
// null when c stands for itself; control: room for a control byte's escape;
// apostrophe: whether ' is written as an entity.
const char *markup_escape(char c, char control[5], bool apostrophe)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return apostrophe ? "&#39;" : nullptr;
    default:
        if (!vlm_is_control_byte(static_cast<unsigned char>(c)))
            return nullptr;
        vlm_control_escape(static_cast<unsigned char>(c), control);
        return control;
    }
}

// Whether text holds a control byte (below 0x20, 0x7f).
bool has_control(const std::string &text)
{
    for (const char c : text)
        if (vlm_is_control_byte(static_cast<unsigned char>(c)))
            return true;
    return false;
}

// text with a backslash before each of the characters of special.
std::string escaped(const std::string &text, const char *special)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (strchr(special, c) != nullptr)
            out += '\\';
        out += c;
    }
    return out;
}

// Whether text can be an InfluxDB name at all (see the header).
bool influx_name(const std::string &text)
{
    return !text.empty() && vlm_is_utf8_bytes(text.data(), text.size()) && !has_control(text) &&
           text.find('\\') == std::string::npos;
}

}  // namespace

int dump_write_table_name(output_buffer *out, const char *text)
{
    int width = 0;
    char escape[5];
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p) {
        const size_t length = table_escape(*p, escape);
        if (length == 0)
            output_char(out, static_cast<char>(*p));
        else
            output_bytes(out, escape, length);
        width += length == 0 ? character_start(*p) : static_cast<int>(length);
    }
    return width;
}

int dump_table_width(const char *text)
{
    int width = 0;
    char escape[5];
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p) {
        const size_t length = table_escape(*p, escape);
        width += length == 0 ? character_start(*p) : static_cast<int>(length);
    }
    return width;
}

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
    write_csv_field(out, text, strlen(text));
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
    write_json_literal(out, text, strlen(text));
}

void dump_write_json_string(output_buffer *out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    write_json_literal(out, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void dump_append_json_string(std::string *out, std::string_view utf8)
{
    *out += '"';
    char escape[6];
    for (const char c : utf8) {
        const size_t length = json_escape(static_cast<unsigned char>(c), escape);
        if (length == 0)
            *out += c;
        else
            out->append(escape, length);
    }
    *out += '"';
}

void dump_write_csv_field(output_buffer *out, const QString &text)
{
    const QByteArray bytes = vlm_local_bytes(text);
    write_csv_field(out, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void dump_html_text(std::string *out, std::string_view text)
{
    char control[5];
    for (const char c : text) {
        const char *escape = markup_escape(c, control, true);
        if (escape == nullptr)
            *out += c;
        else
            *out += escape;
    }
}

void dump_html_text(std::string *out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    dump_html_text(out, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void dump_write_svg_text(output_buffer *out, const QString &text)
{
    char control[5];
    for (const char c : text.toUtf8()) {
        const char *escape = markup_escape(c, control, false);
        if (escape == nullptr)
            output_char(out, c);
        else
            output_text(out, escape);
    }
}

std::string dump_openmetrics_metric_name(const std::string &metric)
{
    std::string name;
    if (metric.empty() || (metric[0] >= '0' && metric[0] <= '9'))
        name += '_';
    for (const char c : metric) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == ':';
        name += kept ? c : '_';
    }
    return name;
}

bool dump_openmetrics_label_value(const std::string &text, std::string *out)
{
    if (!vlm_is_utf8_bytes(text.data(), text.size()))
        return false;
    out->clear();
    for (const char c : text) {
        if (c == '\n') {
            *out += "\\n";
            continue;
        }
        if (c == '\\' || c == '"')
            *out += '\\';
        *out += c;
    }
    return true;
}

bool dump_influx_measurement(const std::string &metric, std::string *out)
{
    if (!influx_name(metric) || metric[0] == '#')
        return false;
    *out = escaped(metric, ", ");
    return true;
}

bool dump_influx_tag_value(const std::string &text, std::string *out)
{
    if (!influx_name(text))
        return false;
    *out = escaped(text, ",= ");
    return true;
}

bool dump_influx_field_key(const std::string &text, std::string *out)
{
    return text != "time" && dump_influx_tag_value(text, out);
}
