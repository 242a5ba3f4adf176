/*
 * Parses text in the layout vlm_dump --csv writes back into records. The first record must be the
 * header, which fixes how many value and total pairs every later line holds and which labels name
 * them. Each later record is split by read_record, checked field by field and appended to the
 * parallel vectors times, keys, values, totals and lines, so index i of each describes the same
 * record. The first failure stops the parse with a message that names the line where the bad
 * record starts.
 */
#include "dump/csv_records.h"

#include <QCoreApplication>
#include <climits>

#include "printer/console_output.h"
#include "dump/time_text.h"
#include "store/names_catalogue.h"
#include "store/store_format.h"

namespace {

// Reads the fields of one CSV record from text[*at] on, up to and past its
// line feed, counting the line feeds inside quotes into *line. false with
// *problem filled (without the line number) when the record is not one.
bool read_record(const char *text, size_t size, size_t *at, uint64_t *line, std::vector<std::string> *fields,
                 QString *problem)
{
    fields->clear();
    // p walks the text and is stored back in *at only on success, so a failed call leaves *at at
    // the record's start.
    size_t p = *at;
    for (;;) {
        std::string field;
        if (p < size && text[p] == '"') {
            ++p;
            for (;;) {
                if (p == size) {
                    *problem = QCoreApplication::translate("Dump", "a quoted field is not closed");
                    return false;
                }
                if (text[p] == '"') {
                    // A doubled quote inside quotes gives one quote character and does not close
                    // the field.
                    if (p + 1 < size && text[p + 1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                // A line feed inside quotes belongs to the field; counting it keeps the caller's
                // line numbers right for later records.
                if (text[p] == '\n')
                    ++*line;
                field += text[p++];
            }
            // After the closing quote only a comma, a line feed or the end of text may follow; the
            // end is then refused below as a missing line feed.
            if (p < size && text[p] != ',' && text[p] != '\n') {
                *problem = QCoreApplication::translate("Dump", "text follows a quoted field");
                return false;
            }
        } else {
            while (p < size && text[p] != ',' && text[p] != '\n') {
                // Unquoted fields may hold no quote and no carriage return, so a file with CR LF
                // line ends is refused at its header.
                if (text[p] == '"' || text[p] == '\r') {
                    *problem = QCoreApplication::translate("Dump",
                                                           "a field holds a quote or carriage return without quotes");
                    return false;
                }
                field += text[p++];
            }
        }
        // A name is passed on as a C string: a NUL byte would cut it short.
        if (field.find('\0') != std::string::npos) {
            *problem = QCoreApplication::translate("Dump", "a field holds a NUL byte");
            return false;
        }
        fields->push_back(std::move(field));
        if (p == size) {
            *problem = QCoreApplication::translate("Dump", "the line does not end with a line feed");
            return false;
        }
        if (text[p++] == '\n')
            break;
    }
    *at = p;
    return true;
}

// A 32-bit decimal integer: an optional minus sign and 1 to 10 digits.
bool read_int32(const std::string &text, int32_t *value)
{
    // At most 10 digits fit in int64_t, so n cannot overflow before the range test: "2147483648"
    // is refused there while "-2147483648" is kept; a lone "-", a "+" sign or an empty field is
    // refused.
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
    return QCoreApplication::translate("Dump", "line %1: %2", "%1 is a line number; %2 says what is wrong")
        .arg(QString::number(line), problem);
}

// The header's names of the value positions: the default names, or a label
// and its "_total", into out->count and out->labels.
bool read_header(const std::vector<std::string> &fields, dump_csv_records *out, QString *problem)
{
    const QString expected = QCoreApplication::translate(
        "Dump", "not the header of vlm_dump --csv records (time,key,name,value1,total1,...)",
        "keep the header as it is");
    // After time, key and name the header needs value and total pairs, at most VLM_MAX_SUB_VALUES
    // of them; an odd count of remaining fields cannot be pairs.
    if (fields.size() < 3 || fields[0] != "time" || fields[1] != "key" || fields[2] != "name" ||
        (fields.size() - 3) % 2 != 0 || (fields.size() - 3) / 2 > VLM_MAX_SUB_VALUES) {
        *problem = expected;
        return false;
    }
    out->count = static_cast<int>((fields.size() - 3) / 2);
    size_t labelled = 0;  // positions up to the last one that is not named by default
    std::string joined;
    for (int i = 0; i < out->count; ++i) {
        const std::string &value = fields[3 + 2 * static_cast<size_t>(i)];
        const std::string &total = fields[4 + 2 * static_cast<size_t>(i)];
        // A pair passes when its total is its value name plus "_total", or when both are that
        // position's default names.
        if (total != value + "_total" &&
            !(value == dump_value_name(nullptr, i) && total == dump_total_name(nullptr, i))) {
            *problem = expected;
            return false;
        }
        // labelled ends one past the last renamed position, so default names after it are not made
        // into labels while those before it are.
        if (value != dump_value_name(nullptr, i))
            labelled = static_cast<size_t>(i) + 1;
    }
    for (size_t i = 0; i < labelled; ++i) {
        joined += i > 0 ? "," : "";
        joined += fields[3 + 2 * i];
    }
    out->labels.labels.clear();
    QString label_problem;
    // The joined names must split back into exactly labelled labels, so a name the label rules
    // would split or refuse fails the header.
    if (labelled > 0 && (!dump_split_labels(joined.c_str(), &out->labels, &label_problem) ||
                         out->labels.labels.size() != labelled)) {
        *problem = QCoreApplication::translate("Dump", "the values are not named by labels: %1",
                                               "%1 says what is wrong")
                       .arg(label_problem.isEmpty() ? expected : label_problem);
        return false;
    }
    return true;
}

}  // namespace

bool dump_read_csv_time(const std::string &text, int32_t *time)
{
    // Only the two forms --csv writes: YYYY-MM-DDTHH:MM:SS then Z, or
    // +HH:MM / -HH:MM (--local); the calendar reading is the options'.
    const size_t n = text.size();
    const bool utc = n == DUMP_ISO_TIME_LENGTH && text[19] == 'Z';
    const bool offset = n == DUMP_LOCAL_TIME_LENGTH && (text[19] == '+' || text[19] == '-') && text[22] == ':';
    int64_t seconds = 0;
    bool date_only = false;
    // Beyond the length and the Z or offset sign, the T and the first colon are checked so only
    // the full date-and-time layout reaches dump_read_iso_time; its result must fit the store's
    // 32-bit time.
    if ((!utc && !offset) || text[10] != 'T' || text[16] != ':' ||
        !dump_read_iso_time(text.c_str(), &seconds, &date_only) || seconds < INT32_MIN || seconds > INT32_MAX)
        return false;
    *time = static_cast<int32_t>(seconds);
    return true;
}

bool dump_read_csv_records(const char *text, size_t size, dump_csv_records *out, QString *problem)
{
    *out = dump_csv_records();
    std::vector<std::string> fields;
    size_t at = 0;
    uint64_t line = 1;
    QString what;
    if (!read_record(text, size, &at, &line, &fields, &what) || !read_header(fields, out, &what)) {
        *problem = at_line(1, what);
        return false;
    }
    // read_record counts only line feeds inside quotes, so each record's own final line feed is
    // counted here.
    ++line;
    const size_t n = static_cast<size_t>(out->count);
    while (at < size) {
        // Messages name the line where the record starts, even when a quoted field carried it over
        // several lines.
        const uint64_t first_line = line;
        if (!read_record(text, size, &at, &line, &fields, &what)) {
            *problem = at_line(first_line, what);
            return false;
        }
        ++line;
        if (fields.size() != 3 + 2 * n) {
            *problem = at_line(first_line, QCoreApplication::translate("Dump", "%1 fields where the header has %2",
                                                                       "%1 and %2 are numbers")
                                               .arg(QString::number(fields.size()), QString::number(3 + 2 * n)));
            return false;
        }
        int32_t time = 0;
        if (!dump_read_csv_time(fields[0], &time)) {
            *problem = at_line(first_line, QCoreApplication::translate(
                                               "Dump", "'%1' is not a time stamp such as 2026-12-12T13:34:19Z",
                                               "%1 what the file holds; keep the time as it is")
                                               .arg(vlm_shown_text(fields[0].c_str())));
            return false;
        }
        if (time == 0) {
            // The store's writer takes a time of 0 for "now".
            *problem = at_line(first_line, QCoreApplication::translate(
                                               "Dump", "the time 1970-01-01T00:00:00Z cannot be stored",
                                               "keep the time as it is"));
            return false;
        }
        uint32_t key = 0;
        // The key text must have exactly VLM_KEY_TEXT_LENGTH characters before vlm_parse_key_text
        // reads it.
        if (fields[1].size() != VLM_KEY_TEXT_LENGTH || !vlm_parse_key_text(fields[1].c_str(), &key)) {
            *problem = at_line(first_line, QCoreApplication::translate(
                                               "Dump", "'%1' is not a file key such as 0x56505294",
                                               "%1 what the file holds")
                                               .arg(vlm_shown_text(fields[1].c_str())));
            return false;
        }
        // Fields alternate value then total, so even offsets go to values and odd ones to totals,
        // count numbers of each per record in position order.
        for (size_t i = 0; i < 2 * n; ++i) {
            int32_t number = 0;
            if (!read_int32(fields[3 + i], &number)) {
                *problem = at_line(first_line, QCoreApplication::translate(
                                                   "Dump", "'%1' is not a 32-bit integer", "%1 what the file holds")
                                                   .arg(vlm_shown_text(fields[3 + i].c_str())));
                return false;
            }
            (i % 2 == 0 ? out->values : out->totals).push_back(number);
        }
        // emplace keeps the first name seen for a key, so a later record's other name is ignored;
        // an empty name or key 0 adds none.
        if (!fields[2].empty() && key != 0)
            out->names.emplace(key, fields[2]);
        out->times.push_back(time);
        out->keys.push_back(key);
        out->lines.push_back(first_line);
    }
    return true;
}
