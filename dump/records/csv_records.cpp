#include "dump/records/csv_records.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "dump/text/name_fields.h"
#include "dump/text/say.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/names_catalogue.h"
#include "store/store_format.h"

namespace {

// What reading one record gave.
enum read_outcome {
    READ_WHOLE,    // the record, up to and past its line feed
    READ_PROBLEM,  // not a record: *problem says why
    READ_SHORT,    // the bytes end inside the record and more may come
};

// The bytes that end or refuse an unquoted field, marked for one look per
// byte: the comma and line feed that end it, the quote and carriage return
// it may not hold, and NUL.
struct field_stops {
    bool stop[256] = {};
    constexpr field_stops() : stop()
    {
        stop[static_cast<unsigned char>(',')] = true;
        stop[static_cast<unsigned char>('\n')] = true;
        stop[static_cast<unsigned char>('"')] = true;
        stop[static_cast<unsigned char>('\r')] = true;
        stop[0] = true;
    }
};
constexpr field_stops unquoted_stops;

// Reads the quoted field that starts at text[*at] (its opening quote) into
// *field, its quotes undone, up to the ',' or line feed after it (*at then
// there), counting the line feeds inside into *lines and noting a NUL byte
// in *nul. READ_SHORT when the bytes end before that is known (with
// complete false), READ_PROBLEM with *problem filled, else READ_WHOLE.
read_outcome read_quoted(const char *text, size_t size, bool complete, size_t *at, uint64_t *lines,
                         std::string *field, bool *nul, QString *problem)
{
    size_t p = *at + 1;
    field->clear();
    for (;;) {
        if (p == size) {
            if (!complete)
                return READ_SHORT;
            *problem = vlm_translated(VLM_TR("Dump", "a quoted field is not closed", ""));
            return READ_PROBLEM;
        }
        if (text[p] == '"') {
            if (p + 1 == size && !complete)
                return READ_SHORT;
            if (p + 1 < size && text[p + 1] == '"') {
                *field += '"';
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        if (text[p] == '\n')
            ++*lines;
        *nul = *nul || text[p] == '\0';
        *field += text[p++];
    }
    if (p == size && !complete)
        return READ_SHORT;
    if (p < size && text[p] != ',' && text[p] != '\n') {
        *problem = vlm_translated(VLM_TR("Dump", "text follows a quoted field", ""));
        return READ_PROBLEM;
    }
    *at = p;
    return READ_WHOLE;
}

// Reads the field without quotes that starts at text[*at], up to the ',' or
// line feed after it (*at then there), noting a NUL byte in *nul; the
// outcomes as read_quoted's.
read_outcome read_unquoted(const char *text, size_t size, bool complete, size_t *at, bool *nul, QString *problem)
{
    size_t p = *at;
    for (;;) {
        while (p < size && !unquoted_stops.stop[static_cast<unsigned char>(text[p])])
            ++p;
        if (p == size || text[p] == ',' || text[p] == '\n')
            break;
        if (text[p] == '"' || text[p] == '\r') {
            *problem = vlm_translated(VLM_TR("Dump", "a field holds a quote or carriage return without quotes", ""));
            return READ_PROBLEM;
        }
        *nul = true;
        ++p;
    }
    if (p == size && !complete)
        return READ_SHORT;
    *at = p;
    return READ_WHOLE;
}

// Reads the fields of one CSV record from text[*at] on, up to and past its
// line feed, counting the line feeds inside quotes into *line. The fields
// are views of text, or of *quoted for a field in quotes (its quotes
// undone); *quoted keeps its strings' memory from one record to the next.
// With complete false the bytes may end inside the record: READ_SHORT then
// leaves *at and *line as they were, for a read with more bytes. *problem
// is filled (without the line number) when the record is not one.
read_outcome read_record(const char *text, size_t size, bool complete, size_t *at, uint64_t *line,
                         std::vector<std::string_view> *fields, std::deque<std::string> *quoted, QString *problem,
                         uint64_t *quoted_fields)
{
    size_t p = *at, used = 0, used_quoted = 0;
    *quoted_fields = 0;
    uint64_t lines = *line;
    for (;;) {
        if (p == size && !complete)
            return READ_SHORT;
        if (used == fields->size())
            fields->emplace_back();
        std::string_view &view = (*fields)[used++];
        bool nul = false;
        if (p < size && text[p] == '"') {
            // A new string is only added at the end of the deque, which
            // leaves the views of the strings before it as they are.
            if (used_quoted == quoted->size())
                quoted->emplace_back();
            std::string &field = (*quoted)[used_quoted++];
            const read_outcome read = read_quoted(text, size, complete, &p, &lines, &field, &nul, problem);
            if (read != READ_WHOLE)
                return read;
            view = field;
            if (used <= 64)
                *quoted_fields |= uint64_t(1) << (used - 1);
        } else {
            const size_t begins = p;
            const read_outcome read = read_unquoted(text, size, complete, &p, &nul, problem);
            if (read != READ_WHOLE)
                return read;
            view = std::string_view(text + begins, p - begins);
        }
        // A name is passed on as a C string: a NUL byte would cut it short.
        if (nul) {
            *problem = vlm_translated(VLM_TR("Dump", "a field holds a NUL byte", ""));
            return READ_PROBLEM;
        }
        if (p == size) {
            *problem = vlm_translated(VLM_TR("Dump", "the line does not end with a line feed", ""));
            return READ_PROBLEM;
        }
        if (text[p++] == '\n')
            break;
    }
    fields->resize(used);
    *at = p;
    *line = lines;
    return READ_WHOLE;
}

// A 32-bit decimal integer: an optional minus sign and 1 to 10 digits.
bool read_int32(std::string_view text, int32_t *value)
{
    const size_t digits_at = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == digits_at || text.size() - digits_at > 10)
        return false;
    int64_t n = 0;
    for (size_t i = digits_at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
    }
    if (digits_at == 1)
        n = -n;
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(n);
    return true;
}

QString at_line(uint64_t line, const QString &problem)
{
    return dump_say(VLM_TR("Dump", "line %1: %2", "%1 is a line number; %2 says what is wrong"),
                    {vlm_number_arg(line), problem});
}

// The header's names of the value positions: the default names, or a label
// and its "_total", into out->count and out->labels. A position's default
// name in quotes (bit i of quoted_fields for field i) is a label all the
// same: the labels file named it so (record_formats.h).
bool read_header(const std::vector<std::string_view> &fields, uint64_t quoted_fields, dump_csv_records *out,
                 QString *problem)
{
    const QString expected =
        vlm_translated(VLM_TR("Dump", "not the header of vlm_dump --csv records (time,key,name,value1,total1,...)",
                              "keep the header as it is"));
    if (fields.size() < 3 || fields[0] != "time" || fields[1] != "key" || fields[2] != "name" ||
        (fields.size() - 3) % 2 != 0 || (fields.size() - 3) / 2 > VLM_MAX_SUB_VALUES) {
        *problem = expected;
        return false;
    }
    out->count = static_cast<int>((fields.size() - 3) / 2);
    size_t labelled = 0;  // positions up to the last one that is not named by default
    std::string joined;
    for (int i = 0; i < out->count; ++i) {
        const std::string value(fields[3 + 2 * static_cast<size_t>(i)]);
        const std::string_view total = fields[4 + 2 * static_cast<size_t>(i)];
        if (total != value + "_total" &&
            !(value == dump_value_name(nullptr, i) && total == dump_total_name(nullptr, i))) {
            *problem = expected;
            return false;
        }
        if (value != dump_value_name(nullptr, i) || (quoted_fields >> (3 + 2 * i) & 1) != 0)
            labelled = static_cast<size_t>(i) + 1;
    }
    for (size_t i = 0; i < labelled; ++i) {
        joined += i > 0 ? "," : "";
        joined += fields[3 + 2 * i];
    }
    out->labels.labels.clear();
    QString label_problem;
    if (labelled > 0 && (!dump_split_labels(joined.c_str(), &out->labels, &label_problem) ||
                         out->labels.labels.size() != labelled)) {
        *problem = dump_say(VLM_TR("Dump", "the values are not named by labels: %1", "%1 says what is wrong"),
                            {label_problem.isEmpty() ? expected : label_problem});
        return false;
    }
    return true;
}

}  // namespace

namespace {

// The digits at text[i] and text[i + 1] as a number, or -1.
int two_digits(const char *text, size_t i)
{
    const unsigned tens = static_cast<unsigned char>(text[i]) - unsigned('0');
    const unsigned ones = static_cast<unsigned char>(text[i + 1]) - unsigned('0');
    return tens <= 9 && ones <= 9 ? static_cast<int>(tens * 10 + ones) : -1;
}

bool is_leap_year(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The form --csv writes for UTC, "YYYY-MM-DDTHH:MM:SS" then Z, read
// straight: true with *seconds for a valid time in that form, false for
// anything else, which the general reading then decides on. It accepts
// nothing the general reading refuses and gives the same time.
bool read_utc_time(const char *text, size_t size, int64_t *seconds)
{
    if (size != DUMP_ISO_TIME_LENGTH || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return false;
    const int century = two_digits(text, 0), year_of_century = two_digits(text, 2), month = two_digits(text, 5),
              day = two_digits(text, 8), hour = two_digits(text, 11), minute = two_digits(text, 14),
              second = two_digits(text, 17);
    if (century < 0 || year_of_century < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    static const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = century * 100 + year_of_century;
    if (day > month_days[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0))
        return false;
    *seconds = dump_days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

}  // namespace

bool dump_read_csv_time(const char *text, size_t size, int32_t *time)
{
    int64_t seconds = 0;
    if (read_utc_time(text, size, &seconds)) {
        if (seconds < INT32_MIN || seconds > INT32_MAX)
            return false;
        *time = static_cast<int32_t>(seconds);
        return true;
    }
    return dump_read_csv_time(std::string(text, size), time);
}

bool dump_read_csv_time(const std::string &text, int32_t *time)
{
    // Only the two forms --csv writes: YYYY-MM-DDTHH:MM:SS then Z, or
    // +HH:MM / -HH:MM (--local); the calendar reading is the options'.
    const size_t n = text.size();
    const bool utc = n == DUMP_ISO_TIME_LENGTH && text[19] == 'Z';
    const bool offset = n == DUMP_LOCAL_TIME_LENGTH && (text[19] == '+' || text[19] == '-') && text[22] == ':';
    int64_t seconds = 0;
    bool date_only = false;
    if ((!utc && !offset) || text[10] != 'T' || text[16] != ':' ||
        !dump_read_iso_time(text.c_str(), &seconds, &date_only) || seconds < INT32_MIN || seconds > INT32_MAX)
        return false;
    *time = static_cast<int32_t>(seconds);
    return true;
}

namespace {

// Bytes asked of the file at a time.
const size_t read_block = 1 << 16;

// Moves the bytes not yet taken to the front of the stream's text and reads
// one more block after them. false after a read that failed.
bool read_more(dump_csv_stream *stream)
{
    stream->text.erase(0, stream->at);
    stream->at = 0;
    const size_t kept = stream->text.size();
    stream->text.resize(kept + read_block);
    ssize_t n;
    do
        n = read(stream->fd, &stream->text[kept], read_block);
    while (n < 0 && errno == EINTR);
    stream->text.resize(kept + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0) {
        stream->error_number = errno;
        return false;
    }
    vlm_hash_update(&stream->hash, reinterpret_cast<const unsigned char *>(stream->text.data()) + kept,
                    stream->text.size() - kept);
    stream->bytes_read += static_cast<uint64_t>(stream->text.size() - kept);
    stream->complete = n == 0;
    return true;
}

// Reads the fields of the next record into stream->fields, reading more of
// the file while the record does not end in the bytes read. As read_record
// with the file's bytes complete; false also after a failed read.
bool next_fields(dump_csv_stream *stream, QString *problem)
{
    uint64_t quoted_fields = 0;
    for (;;) {
        switch (read_record(stream->text.data(), stream->text.size(), stream->complete, &stream->at, &stream->line,
                            &stream->fields, &stream->quoted, problem, &quoted_fields)) {
        case READ_WHOLE:
            stream->quoted_fields = quoted_fields;
            return true;
        case READ_PROBLEM:
            return false;
        case READ_SHORT:
            if (!read_more(stream)) {
                *problem = QString();
                return false;
            }
            break;
        }
    }
}

// Whether no record is left: every byte taken, and none to come.
bool at_end(dump_csv_stream *stream, bool *failed)
{
    *failed = false;
    while (stream->at == stream->text.size() && !stream->complete)
        if (!read_more(stream)) {
            *failed = true;
            return false;
        }
    return stream->at == stream->text.size();
}

}  // namespace

bool dump_csv_start(dump_csv_stream *stream, int fd, const char *text, size_t size, QString *problem)
{
    *stream = dump_csv_stream();
    stream->fd = fd;
    if (fd < 0) {
        stream->text.assign(text, size);
        stream->complete = true;
    }
    QString what;
    dump_csv_records header;
    if (!next_fields(stream, &what) || !read_header(stream->fields, stream->quoted_fields, &header, &what)) {
        *problem = stream->error_number != 0 ? QString() : at_line(1, what);
        return false;
    }
    stream->count = header.count;
    stream->labels = std::move(header.labels);
    ++stream->line;
    return true;
}

int dump_csv_next(dump_csv_stream *stream, dump_csv_record *record, QString *problem)
{
    bool failed = false;
    if (at_end(stream, &failed) || failed) {
        *problem = QString();
        return failed ? -1 : 0;
    }
    const uint64_t first_line = stream->line;
    QString what;
    if (!next_fields(stream, &what)) {
        *problem = stream->error_number != 0 ? QString() : at_line(first_line, what);
        return -1;
    }
    ++stream->line;
    const std::vector<std::string_view> &fields = stream->fields;
    const size_t n = static_cast<size_t>(stream->count);
    if (fields.size() != 3 + 2 * n) {
        *problem = at_line(first_line, vlm_message_text(vlm_msg(
                                           VLM_TR("Dump", "%1 fields where the header has %2", "%1 and %2 are numbers"),
                                           {vlm_number_arg(fields.size()), vlm_number_arg(3 + 2 * n)})));
        return -1;
    }
    if (!dump_read_csv_time(fields[0].data(), fields[0].size(), &record->time)) {
        *problem = at_line(
            first_line, vlm_message_text(vlm_msg(VLM_TR("Dump", "'%1' is not a time stamp such as 2026-12-12T13:34:19Z",
                                                        "%1 what the file holds; keep the time as it is"),
                                                 {vlm_bytes_arg(std::string(fields[0]).c_str())})));
        return -1;
    }
    if (record->time == 0) {
        // The store's writer takes a time of 0 for "now".
        *problem = at_line(first_line, vlm_translated(VLM_TR("Dump", "the time 1970-01-01T00:00:00Z cannot be stored",
                                                             "keep the time as it is")));
        return -1;
    }
    if (fields[1].size() != VLM_KEY_TEXT_LENGTH || !vlm_parse_key_text(fields[1].data(), &record->key)) {
        *problem =
            at_line(first_line, vlm_message_text(vlm_msg(VLM_TR("Dump", "'%1' is not a file key such as 0x56505294",
                                                                "%1 what the file holds"),
                                                         {vlm_bytes_arg(std::string(fields[1]).c_str())})));
        return -1;
    }
    record->values.resize(n);
    record->totals.resize(n);
    for (size_t i = 0; i < 2 * n; ++i) {
        int32_t number = 0;
        if (!read_int32(fields[3 + i], &number)) {
            *problem = at_line(first_line, vlm_message_text(vlm_msg(
                                               VLM_TR("Dump", "'%1' is not a 32-bit integer", "%1 what the file holds"),
                                               {vlm_bytes_arg(std::string(fields[3 + i]).c_str())})));
            return -1;
        }
        (i % 2 == 0 ? record->values : record->totals)[i / 2] = number;
    }
    // The name is the same as the last record's more often than not, and
    // so are its names when the key is too.
    const bool name_quoted = (stream->quoted_fields & 4) != 0;
    if (stream->name != fields[2] || stream->name_quoted != name_quoted || stream->names_key != record->key ||
        !stream->names_read) {
        stream->name.assign(fields[2]);
        stream->name_quoted = name_quoted;
        stream->names_key = record->key;
        dump_read_csv_names(stream->name, stream->name_quoted, record->key, &stream->names);
        if (record->key == 0)
            stream->names.clear();  // key 0 stands for no file name and is never named
        stream->names_read = true;
    }
    record->name = &stream->name;
    record->names = &stream->names;
    record->line = first_line;
    return 1;
}

bool dump_read_csv_records(const char *text, size_t size, dump_csv_records *out, QString *problem)
{
    *out = dump_csv_records();
    dump_csv_stream stream;
    if (!dump_csv_start(&stream, -1, text, size, problem))
        return false;
    out->count = stream.count;
    out->labels = stream.labels;
    dump_csv_record record;
    std::unordered_map<uint32_t, uint32_t> last_list;  // key -> its last record's list in out->name_lists
    int got;
    while ((got = dump_csv_next(&stream, &record, problem)) == 1) {
        uint32_t &list = last_list[record.key];
        if (out->name_lists.empty() || out->name_lists[list] != *record.names) {
            list = static_cast<uint32_t>(out->name_lists.size());
            out->name_lists.push_back(*record.names);
        }
        out->record_names.push_back(list);
        if (!record.name->empty() && record.key != 0)
            out->names.emplace(record.key, *record.name);
        out->times.push_back(record.time);
        out->keys.push_back(record.key);
        out->values.insert(out->values.end(), record.values.begin(), record.values.end());
        out->totals.insert(out->totals.end(), record.totals.begin(), record.totals.end());
        out->lines.push_back(record.line);
    }
    return got == 0;
}
