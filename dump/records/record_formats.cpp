#include "dump/records/record_formats.h"
#include "dump/read/key_names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "printer/console_output.h"
#include "report/key_text.h"
#include "report/message_text.h"
#include "store/store_format.h"

namespace {

const char column_gap[] = "  ";

void write_column_name(output_buffer *out, const char *name, int number, int width)
{
    char text[32];
    const int length = snprintf(text, sizeof text, "%s%d", name, number);
    for (int i = length; i < width; ++i)
        output_char(out, ' ');
    output_bytes(out, text, static_cast<size_t>(length));
}

// The header line of the table: time, key or file, and each value's and
// total's column (their labels' widths in writer->widths).
void write_table_header(const record_writer *writer, output_buffer *out, int count, const dump_value_labels *labels)
{
    output_padded(out, "time", 4, dump_shown_time_length());
    output_text(out, column_gap);
    if (writer->file_width > 0)
        output_padded(out, "file", 4, count > 0 ? writer->file_width : 0);
    else
        output_padded(out, "key", 3, count > 0 ? DUMP_KEY_WIDTH : 0);
    for (int i = 1; i <= count && writer->labels == nullptr; ++i) {
        output_text(out, column_gap);
        write_column_name(out, "value", i, DUMP_NUMBER_WIDTH);
        output_text(out, column_gap);
        write_column_name(out, "total", i, DUMP_NUMBER_WIDTH);
    }
    for (int i = 0; i < count && writer->labels != nullptr; ++i) {
        output_text(out, column_gap);
        dump_write_right_aligned(out, dump_value_name(labels, i), writer->widths[2 * i]);
        output_text(out, column_gap);
        dump_write_right_aligned(out, dump_total_name(labels, i), writer->widths[2 * i + 1]);
    }
    output_char(out, '\n');
}

// The header line of the CSV records.
void write_csv_header(const record_writer *writer, output_buffer *out, int count, const dump_value_labels *labels)
{
    output_text(out, "time,key,name");
    for (int i = 1; i <= count && writer->labels == nullptr; ++i) {
        write_column_name(out, ",value", i, 0);
        write_column_name(out, ",total", i, 0);
    }
    // Labels after the last one that is not its position's default name
    // are quoted, so that --import tells them from default names and
    // stores them too.
    size_t plain = 0;
    for (size_t i = 0; writer->labels != nullptr && i < writer->labels->labels.size(); ++i)
        if (writer->labels->labels[i] != dump_value_name(nullptr, static_cast<int>(i)))
            plain = i + 1;
    for (int i = 0; i < count && writer->labels != nullptr; ++i) {
        const size_t at = static_cast<size_t>(i);
        const bool quoted = at >= plain && at < writer->labels->labels.size();
        for (const std::string &name : {dump_value_name(labels, i), dump_total_name(labels, i)}) {
            output_char(out, ',');
            if (quoted) {
                output_char(out, '"');
                output_text(out, name.c_str());
                output_char(out, '"');
            } else {
                dump_write_csv_bytes(out, name.c_str());
            }
        }
    }
    output_char(out, '\n');
}

}  // namespace

int dump_file_column_width(const vlm_names *names, const QByteArray &shared_mark)
{
    if (names == nullptr || names->used == 0)
        return 0;
    int width = DUMP_KEY_WIDTH;
    for (size_t at = 0; at < names->used; at += strlen(names->text + at) + 1)
        width = std::max(width, dump_table_width(names->text + at));
    const int mark_width = shared_mark.isEmpty() ? 0 : 1 + dump_table_width(shared_mark.constData());
    std::string joined;
    for (size_t i = 0; i < names->shared_count; ++i)
        width = std::max(width, dump_table_width(dump_shown_name(names, names->shared[i], &joined)) + mark_width);
    return width;
}

int dump_label_width(const std::string &text)
{
    int width = 0;
    for (char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

void dump_write_right_aligned(output_buffer *out, const std::string &text, int width)
{
    for (int i = dump_label_width(text); i < width; ++i)
        output_char(out, ' ');
    output_bytes(out, text.data(), text.size());
}

void dump_begin_records(record_writer *writer, output_buffer *out, dump_format format, int count,
                        const vlm_names *names, const dump_value_labels *labels)
{
    writer->out = out;
    writer->format = format;
    writer->count = count;
    writer->written = 0;
    writer->cached_day = INT64_MIN;
    writer->names = names != nullptr && names->used > 0 ? names : nullptr;
    writer->follow_catalogue = false;
    writer->file_width = format == DUMP_FORMAT_TABLE ? dump_file_column_width(writer->names) : 0;
    if (writer->names != nullptr && format != DUMP_FORMAT_TABLE)
        dump_name_fields_start(&writer->fields, writer->names, format);
    writer->labels = dump_has_labels(labels) ? labels : nullptr;
    writer->widths.clear();
    writer->json_keys.clear();
    if (writer->labels != nullptr) {
        for (int i = 0; i < count; ++i) {
            const std::string value = dump_value_name(labels, i), total = dump_total_name(labels, i);
            writer->widths.push_back(std::max<int>(DUMP_NUMBER_WIDTH, dump_label_width(value)));
            writer->widths.push_back(std::max<int>(DUMP_NUMBER_WIDTH, dump_label_width(total)));
            std::string json;
            dump_append_json_string(&json, value);
            json += ':';
            writer->json_keys.push_back(json);
        }
    }
    switch (format) {
    case DUMP_FORMAT_TABLE:
        write_table_header(writer, out, count, labels);
        break;
    case DUMP_FORMAT_CSV:
        write_csv_header(writer, out, count, labels);
        break;
    case DUMP_FORMAT_JSON:
        output_char(out, '[');
        break;
    }
}

void dump_follow_catalogue(record_writer *writer, const uint32_t *stored_keys, size_t count)
{
    writer->follow_catalogue = false;
    writer->name_keys.clear();
    writer->entered.clear();
    writer->stored.clear();
    writer->catalogue_at = 0;
    const vlm_names *names = writer->names;
    if (writer->format != DUMP_FORMAT_CSV || names == nullptr || names->shared_count == 0)
        return;
    for (size_t slot = 0; slot < names->keys.capacity; ++slot) {
        if (names->keys.used[slot] == 0)
            continue;
        const uint32_t key = names->keys.keys[slot];
        for (const char *name = names->text + names->keys.values[slot]; name != nullptr;
             name = vlm_names_next(names, name))
            writer->name_keys.emplace(static_cast<uint32_t>(name - names->text), key);
    }
    writer->stored.insert(stored_keys, stored_keys + count);
    writer->follow_catalogue = true;
}

namespace {

// The walk of dump_follow_catalogue at a record of key: how many of key's
// names the record gives, or SIZE_MAX for all of them.
size_t names_reached(record_writer *writer, uint32_t key)
{
    const vlm_names *names = writer->names;
    const char *first = vlm_names_find(names, key);
    const auto past = [names](size_t at) { return at + strlen(names->text + at) + 1; };
    if (writer->entered.insert(key).second && first != nullptr) {
        // A key's first record reaches its first line, and passes the lines
        // before it that are still waiting.
        const size_t at = static_cast<size_t>(first - names->text);
        if (at >= writer->catalogue_at)
            writer->catalogue_at = past(at);
    }
    // Then every line that is due: the first line of a key met already or
    // of one the store has no record of, a later name of this record's key.
    while (writer->catalogue_at < names->used) {
        const uint32_t at = static_cast<uint32_t>(writer->catalogue_at);
        const auto of = writer->name_keys.find(at);
        const uint32_t line_key = of != writer->name_keys.end() ? of->second : key;
        const bool first_line = vlm_names_find(names, line_key) == names->text + at;
        const bool comes = writer->stored.empty() || writer->stored.count(line_key) != 0;
        if (first_line ? writer->entered.count(line_key) == 0 && comes : line_key != key)
            break;
        writer->catalogue_at = past(at);
    }
    if (first == nullptr || vlm_names_next(names, first) == nullptr)
        return SIZE_MAX;
    size_t given = 0, all = 0;
    for (const char *name = first; name != nullptr; name = vlm_names_next(names, name), ++all)
        given += static_cast<size_t>(name - names->text) < writer->catalogue_at || name == first;
    return given == all ? SIZE_MAX : given;
}

}  // namespace

namespace {

// Room that one piece of a record line takes at most: the time stamp and the
// key with their separators, or one value pair with its separators.
const size_t piece_room = 96;

char *put_time(record_writer *writer, int32_t time, char *p)
{
    if (dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH) {
        // The offset may change within a day: each local time is read whole.
        dump_format_local_time(time, p);
        return p + DUMP_LOCAL_TIME_LENGTH;
    }
    const int64_t day = time >= 0 ? time / 86400 : (static_cast<int64_t>(time) - 86399) / 86400;
    if (day != writer->cached_day) {
        dump_format_iso_time(time, writer->cached_time);
        writer->cached_day = day;
    } else {
        // Same date: only the time of day changes.
        const int of_day = static_cast<int>(time - day * 86400);
        const int parts[3] = {of_day / 3600, of_day / 60 % 60, of_day % 60};
        for (int k = 0; k < 3; ++k) {
            writer->cached_time[11 + 3 * k] = static_cast<char>('0' + parts[k] / 10);
            writer->cached_time[12 + 3 * k] = static_cast<char>('0' + parts[k] % 10);
        }
    }
    memcpy(p, writer->cached_time, DUMP_ISO_TIME_LENGTH);
    return p + DUMP_ISO_TIME_LENGTH;
}

char *put_int(int32_t value, char *p)
{
    return std::to_chars(p, p + 12, value).ptr;
}

char *put_padded_int(int32_t value, char *p, size_t width = DUMP_NUMBER_WIDTH)
{
    char digits[12];
    const size_t length = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    memset(p, ' ', width - length);
    memcpy(p + width - length, digits, length);
    return p + width;
}

// A string literal without its terminating NUL.
template <size_t size>
char *put_text(const char (&text)[size], char *p)
{
    memcpy(p, text, size - 1);
    return p + size - 1;
}

// Copies a prepared name field at p, which has room for
// DUMP_NAME_FIELD_SLACK bytes; returns the end, with room for piece_room
// bytes after it. A short field is copied with one fixed-size copy, its
// length then taken back.
char *put_name_field(record_writer *writer, dump_name_field field, char *p)
{
    if (field.length <= DUMP_NAME_FIELD_SLACK) {
        memcpy(p, field.text, DUMP_NAME_FIELD_SLACK);
        return p + field.length;
    }
    output_commit(writer->out, p);
    output_bytes(writer->out, field.text, field.length);
    return output_reserve(writer->out, piece_room);
}

}  // namespace

void dump_write_file_column(output_buffer *out, const vlm_names *names, uint32_t key, int file_width, bool pad,
                            const QByteArray &shared_mark)
{
    std::string joined;
    const char *name = dump_shown_name(names, key, &joined);
    int width = 0;
    if (name == nullptr) {
        output_commit(out, vlm_put_key_text(key, output_reserve(out, DUMP_KEY_WIDTH)));
        width = DUMP_KEY_WIDTH;
    } else {
        width = dump_write_table_name(out, name);
        if (!shared_mark.isEmpty() && name == joined.c_str()) {
            output_char(out, ' ');
            output_bytes(out, shared_mark.constData(), static_cast<size_t>(shared_mark.size()));
            width += 1 + dump_table_width(shared_mark.constData());
        }
    }
    for (; pad && width < file_width; ++width)
        output_char(out, ' ');
}

void dump_write_key(output_buffer *out, uint32_t key)
{
    output_commit(out, vlm_put_key_text(key, output_reserve(out, DUMP_KEY_WIDTH)));
}

namespace {

// The JSON "values" and "totals" of a record as objects keyed by the names
// of the positions, from "{" on (the text before it is written); returns
// where to go on after the closing brace of the record.
char *write_labelled_values(record_writer *writer, const int32_t *record, char *p)
{
    output_buffer *out = writer->out;
    for (int part = 0; part < 2; ++part) {
        if (part == 1)
            p = put_text("},\"totals\":", p);
        *p++ = '{';
        for (size_t i = 0; i < static_cast<size_t>(writer->count); ++i) {
            const std::string &key = writer->json_keys[i];
            output_commit(out, p);
            p = output_reserve(out, piece_room + key.size());
            if (i > 0)
                *p++ = ',';
            memcpy(p, key.data(), key.size());
            p += key.size();
            p = put_int(part == 0 ? vlm_record_value(record, i) : vlm_record_total(record, i), p);
        }
    }
    return put_text("}}", p);
}

// The pieces of dump_write_record below, one per format: each writes the
// record's line from p (reserved in writer->out, room for a line's first
// pieces) and returns where it ends, not yet committed.
char *put_table_record(record_writer *writer, const int32_t *record, char *p)
{
    output_buffer *out = writer->out;
    const size_t n = static_cast<size_t>(writer->count);
    const uint32_t key = vlm_record_key(record);
    p = put_time(writer, vlm_record_time(record), p);
    if (writer->file_width > 0) {
        output_commit(out, put_text(column_gap, p));
        // The last column of a line (no values) is not padded.
        dump_write_file_column(out, writer->names, key, writer->file_width, writer->count > 0);
        p = output_reserve(out, piece_room);
    } else {
        p = vlm_put_key_text(key, put_text(column_gap, p));
    }
    for (size_t i = 0; i < n && writer->labels == nullptr; ++i) {
        output_commit(out, p);
        p = output_reserve(out, piece_room);
        p = put_padded_int(vlm_record_value(record, i), put_text(column_gap, p));
        p = put_padded_int(vlm_record_total(record, i), put_text(column_gap, p));
    }
    for (size_t i = 0; i < n && writer->labels != nullptr; ++i) {
        const size_t value_width = static_cast<size_t>(writer->widths[2 * i]);
        const size_t total_width = static_cast<size_t>(writer->widths[2 * i + 1]);
        output_commit(out, p);
        p = output_reserve(out, piece_room + value_width + total_width);
        p = put_padded_int(vlm_record_value(record, i), put_text(column_gap, p), value_width);
        p = put_padded_int(vlm_record_total(record, i), put_text(column_gap, p), total_width);
    }
    *p++ = '\n';
    return p;
}

char *put_csv_record(record_writer *writer, const int32_t *record, char *p)
{
    output_buffer *out = writer->out;
    const size_t n = static_cast<size_t>(writer->count);
    const uint32_t key = vlm_record_key(record);
    p = put_time(writer, vlm_record_time(record), p);
    *p++ = ',';
    p = vlm_put_key_text(key, p);
    *p++ = ',';
    if (writer->names != nullptr) {
        const size_t given = writer->follow_catalogue ? names_reached(writer, key) : SIZE_MAX;
        const dump_name_field field =
            given == SIZE_MAX ? dump_name_field_of(&writer->fields, key) : dump_name_field{nullptr, 0};
        if (field.text != nullptr) {
            p = put_name_field(writer, field, p);
        } else {
            output_commit(out, p);
            dump_write_csv_name_field(out, writer->names, key, given);
            p = output_reserve(out, piece_room);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        output_commit(out, p);
        p = output_reserve(out, piece_room);
        *p++ = ',';
        p = put_int(vlm_record_value(record, i), p);
        *p++ = ',';
        p = put_int(vlm_record_total(record, i), p);
    }
    *p++ = '\n';
    return p;
}

char *put_json_record(record_writer *writer, const int32_t *record, char *p)
{
    output_buffer *out = writer->out;
    const size_t n = static_cast<size_t>(writer->count);
    const uint32_t key = vlm_record_key(record);
    p = writer->written == 0 ? put_text("\n{\"time\":\"", p) : put_text(",\n{\"time\":\"", p);
    p = put_time(writer, vlm_record_time(record), p);
    p = vlm_put_key_text(key, put_text("\",\"key\":\"", p));
    if (writer->names != nullptr) {
        // The prepared field: "null" for a key without a name.
        const dump_name_field field = dump_name_field_of(&writer->fields, key);
        p = put_text("\",\"name\":", p);
        if (field.text != nullptr) {
            p = put_name_field(writer, field, p);
        } else {
            const char *name = vlm_names_find(writer->names, key);
            output_commit(out, p);
            if (name == nullptr)
                output_text(out, "null");
            else
                dump_write_json_name(out, name);
            // A shared key alone has a next name: others skip the second lookup.
            if (name != nullptr && vlm_names_next(writer->names, name) != nullptr)
                dump_write_json_names(out, writer->names, key);
            p = output_reserve(out, piece_room);
        }
        p = put_text(",\"values\":[", p);
    } else {
        p = put_text("\",\"name\":null,\"values\":[", p);
    }
    if (writer->labels != nullptr) {
        output_commit(out, p - 1);  // the values are an object: '{', not '['
        p = write_labelled_values(writer, record, output_reserve(out, piece_room));
        return p;
    }
    for (size_t i = 0; i < n; ++i) {
        output_commit(out, p);
        p = output_reserve(out, piece_room);
        if (i > 0)
            *p++ = ',';
        p = put_int(vlm_record_value(record, i), p);
    }
    output_commit(out, p);
    p = put_text("],\"totals\":[", output_reserve(out, piece_room));
    for (size_t i = 0; i < n; ++i) {
        output_commit(out, p);
        p = output_reserve(out, piece_room);
        if (i > 0)
            *p++ = ',';
        p = put_int(vlm_record_total(record, i), p);
    }
    p = put_text("]}", p);
    return p;
}

}  // namespace

void dump_write_record(record_writer *writer, const int32_t *record)
{
    output_buffer *out = writer->out;
    // The room of a line's first pieces, and of a short name field.
    char *p = output_reserve(out, piece_room + DUMP_NAME_FIELD_SLACK);
    switch (writer->format) {
    case DUMP_FORMAT_TABLE:
        p = put_table_record(writer, record, p);
        break;
    case DUMP_FORMAT_CSV:
        p = put_csv_record(writer, record, p);
        break;
    case DUMP_FORMAT_JSON:
        p = put_json_record(writer, record, p);
        break;
    }
    output_commit(out, p);
    ++writer->written;
}

namespace {

// How many records ahead of the one written the home bucket of a record's
// key is fetched: the bucket's load is what a CSV or JSON line with names
// waits for, its key being any of the dump's keys.
const size_t bucket_ahead = 16;

}  // namespace

void dump_write_records(record_writer *writer, const int32_t *records, size_t n)
{
    const size_t words = vlm_record_words(writer->count);
    if (writer->names == nullptr || writer->format == DUMP_FORMAT_TABLE) {
        for (size_t r = 0; r < n; ++r)
            dump_write_record(writer, &records[r * words]);
        return;
    }
    for (size_t r = 0; r < n; ++r) {
        if (r + bucket_ahead < n)
            dump_name_field_fetch(&writer->fields, vlm_record_key(&records[(r + bucket_ahead) * words]));
        dump_write_record(writer, &records[r * words]);
    }
}

void dump_end_records(record_writer *writer)
{
    if (writer->format == DUMP_FORMAT_JSON)
        output_text(writer->out, writer->written > 0 ? "\n]\n" : "]\n");
}

