/*
 * Writes a store's records to standard output as OpenMetrics text or InfluxDB line protocol.
 * dump_export_records works out the metric and user, then checks and escapes them and each value's
 * label into fixed pieces kept in an export_writer. vlm_for_each_record then calls write_one for
 * each record, which joins those pieces with the record's file text, values and time. File texts
 * are made once per key and cached in the writer. In OpenMetrics, records that do not move a key's
 * time forward are dropped, and a warning counts them once the output is finished.
 */
#include "dump/metric_export.h"
#include "dump/dump_options.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "dump/output_buffer.h"
#include "dump/time_text.h"
#include "store/store_format.h"
#include "store/store_names.h"
#include "store/store_paths.h"

namespace {

bool is_utf8(const std::string &text)
{
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

bool has_control(const std::string &text)
{
    // Bytes from 0x80 up are not counted as controls, so UTF-8 text passes this test.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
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

std::string key_text(uint32_t key)
{
    return vlm_key_text(key).toStdString();
}

// What every line of an export shares, and what it learns per key.
struct export_writer {
    output_buffer *out;
    dump_export format;
    int count;
    const vlm_names *names;
    std::string head;                 // OpenMetrics: 'metric{user="u",file="'; InfluxDB: 'metric,file='
    std::string user_tag;             // InfluxDB: ",user=u "
    std::vector<std::string> values;  // OpenMetrics: '",value="1"} '; InfluxDB: "value1=" (after a comma but the first)
    std::unordered_map<uint32_t, std::string> files;  // key -> its file label or tag value, escaped
    std::unordered_map<uint32_t, int32_t> last_time;  // OpenMetrics: key -> time of its last sample
    // These count the OpenMetrics records dropped because their time was not after their key's
    // last sample; first_left_out keeps the first dropped time for the warning.
    uint64_t left_out = 0;
    int32_t first_left_out = 0;
};

// The escaped file label or tag of key: its name when the format can carry
// it, else the key.
const std::string &file_text(export_writer *writer, uint32_t key)
{
    // Every record of a key after its first reuses the cached text, so each name is checked and
    // escaped only once.
    auto found = writer->files.find(key);
    if (found != writer->files.end())
        return found->second;
    const char *name = writer->names != nullptr ? vlm_names_find(writer->names, key) : nullptr;
    std::string text;
    // The name is used only when it is present, non-empty and accepted by the format's check. A
    // name with a backslash or a control byte fails the InfluxDB check and falls back to the key
    // text.
    const bool named = name != nullptr && *name != '\0' &&
                       (writer->format == DUMP_EXPORT_OPENMETRICS ? dump_openmetrics_label_value(name, &text)
                                                                   : dump_influx_tag_value(name, &text));
    if (!named)
        text = key_text(key);
    // References to unordered_map elements stay valid when more keys are inserted later, so the
    // returned reference can be held by the caller.
    return writer->files.emplace(key, text).first->second;
}

void append_int(std::string *line, int64_t value)
{
    char digits[24];
    // 24 bytes hold any int64_t in decimal (at most 20 characters with its sign), so to_chars
    // cannot run out of room; ptr marks where the digits end.
    line->append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void write_one(void *context, const int32_t *record)
{
    export_writer *writer = static_cast<export_writer *>(context);
    const uint32_t key = vlm_record_key(record);
    const int32_t time = vlm_record_time(record);
    const std::string &file = file_text(writer, key);
    std::string line;
    if (writer->format == DUMP_EXPORT_OPENMETRICS) {
        const auto last = writer->last_time.find(key);
        // Example: a key's records at times 100, 100 and 90 write the first only. left_out becomes
        // 2, first_left_out is 100, and last_time stays at 100.
        if (last != writer->last_time.end() && time <= last->second) {
            if (writer->left_out++ == 0)
                writer->first_left_out = time;
            return;
        }
        writer->last_time[key] = time;
        // One sample line per value, such as m{user="u",file="a.c",value="1"} 42 1000.
        for (int i = 0; i < writer->count; ++i) {
            line += writer->head;
            line += file;
            line += writer->values[static_cast<size_t>(i)];
            append_int(&line, vlm_record_value(record, static_cast<size_t>(i)));
            line += ' ';
            append_int(&line, time);
            line += '\n';
        }
    } else {
        // One point per record, with every value as an integer field (suffix i), such as
        // m,file=a.c,user=u a=42i,b=7i 1000.
        line += writer->head;
        line += file;
        line += writer->user_tag;
        for (int i = 0; i < writer->count; ++i) {
            if (i > 0)
                line += ',';
            line += writer->values[static_cast<size_t>(i)];
            append_int(&line, vlm_record_value(record, static_cast<size_t>(i)));
            line += 'i';
        }
        line += ' ';
        append_int(&line, time);
        line += '\n';
    }
    output_bytes(writer->out, line.data(), line.size());
}

QString refusal(const char *format_option, const QString &what)
{
    return QCoreApplication::translate("Dump", "%1 cannot carry %2; nothing written",
                                       "%1 is an option (--influx or --openmetrics); %2 says what")
        .arg(QString::fromLatin1(format_option), what);
}

}  // namespace

std::string dump_openmetrics_metric_name(const std::string &metric)
{
    std::string name;
    // A leading underscore keeps the name from being empty or starting with a digit; for example,
    // "3d-load" becomes "_3d_load".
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
    // Only backslash, double quote and newline are escaped; other bytes, control bytes included,
    // are copied as they are.
    if (!is_utf8(text))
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
    // A line starting with # is a comment in line protocol, so such a metric is refused.
    // Backslashes are refused rather than escaped, while commas and spaces are escaped.
    if (metric.empty() || metric[0] == '#' || !is_utf8(metric) || has_control(metric) ||
        metric.find('\\') != std::string::npos)
        return false;
    *out = escaped(metric, ", ");
    return true;
}

bool dump_influx_tag_value(const std::string &text, std::string *out)
{
    if (text.empty() || !is_utf8(text) || has_control(text) || text.find('\\') != std::string::npos)
        return false;
    *out = escaped(text, ",= ");
    return true;
}

bool dump_influx_field_key(const std::string &text, std::string *out)
{
    // The field key "time" is refused; otherwise the tag value rules apply.
    return text != "time" && dump_influx_tag_value(text, out);
}

dump_status dump_export_records(const dump_options &options, const store_file_names &files,
                                const vlm_record_selection &selection, const vlm_names *names,
                                const dump_value_labels *labels)
{
    // The metric and user: as the command line gave them, or read back from
    // the name of the store's files.
    vlm_store_name store_name;
    vlm_parse_store_name(files.label, &store_name);
    // A metric given on the command line wins, and the user then comes from --user or
    // vlm_resolve_user, becoming empty when neither gives one. Without a metric, both come from
    // parsing the store's label.
    std::string metric = options.metric != nullptr ? options.metric : store_name.metric;
    std::string user = store_name.user;
    if (options.metric != nullptr) {
        const char *resolved = options.user != nullptr ? options.user : vlm_resolve_user();
        user = resolved != nullptr ? resolved : "";
    }

    export_writer writer;
    writer.format = options.export_format;
    writer.count = files.count;
    // An empty names catalogue counts as none, so file_text goes straight to the key text.
    writer.names = names != nullptr && names->used > 0 ? names : nullptr;
    const bool openmetrics = options.export_format == DUMP_EXPORT_OPENMETRICS;
    const char *option = openmetrics ? "--openmetrics" : "--influx";
    std::string family, text;
    if (openmetrics) {
        family = dump_openmetrics_metric_name(metric);
        if (!dump_openmetrics_label_value(user, &text)) {
            vlm_report_error(refusal(
                option, QCoreApplication::translate("Dump", "the user name %1, which is not UTF-8", "%1 is a user name")
                            .arg(vlm_shown_text(user.c_str()))));
            return DUMP_FAILURE;
        }
        // For example, metric "m" and user "u" give the head m{user="u",file=".
        writer.head = family + "{user=\"" + text + "\",file=\"";
    } else {
        if (!dump_influx_measurement(metric, &writer.head)) {
            vlm_report_error(refusal(
                option, QCoreApplication::translate("Dump", "the metric %1 as a measurement", "%1 is a metric name")
                            .arg(vlm_shown_text(metric.c_str()))));
            return DUMP_FAILURE;
        }
        writer.head += ",file=";
        if (!dump_influx_tag_value(user, &text)) {
            vlm_report_error(refusal(
                option, QCoreApplication::translate("Dump", "the user name '%1' as a tag", "%1 is a user name")
                            .arg(vlm_shown_text(user.c_str()))));
            return DUMP_FAILURE;
        }
        writer.user_tag = ",user=" + text + " ";
    }
    // An InfluxDB point needs at least one field. An OpenMetrics export with no values writes only
    // its TYPE and EOF lines.
    if (!openmetrics && files.count == 0) {
        vlm_report_error(refusal(option, QCoreApplication::translate("Dump",
                                                                     "a store of no values: a point needs a field")));
        return DUMP_FAILURE;
    }
    for (int i = 0; i < files.count; ++i) {
        const bool labelled = labels != nullptr && static_cast<size_t>(i) < labels->labels.size();
        const std::string name = dump_value_name(labels, i);
        if (openmetrics) {
            std::string value;
            // An unlabelled value is named by its 1-based position, so the third value gets
            // value="3".
            dump_openmetrics_label_value(labelled ? name : std::to_string(i + 1), &value);  // labels are UTF-8
            writer.values.push_back("\",value=\"" + value + "\"} ");
        } else if (dump_influx_field_key(name, &text)) {
            writer.values.push_back(text + "=");
        } else {
            vlm_report_error(refusal(option, QCoreApplication::translate("Dump",
                                                                         "the label %1 as a field name; name the "
                                                                         "values with --labels",
                                                                         "%1 is a label; do not translate --labels")
                                                 .arg(vlm_shown_text(name.c_str()))));
            return DUMP_FAILURE;
        }
    }

    // The output opens only after every check has passed, so a refusal writes nothing to standard
    // output.
    writer.out = output_open_standard();
    if (openmetrics) {
        const std::string type = "# TYPE " + family + " gauge\n";
        output_bytes(writer.out, type.data(), type.size());
    }
    const int read_status = vlm_for_each_record(files.db_name.c_str(), files.count, selection, write_one, &writer);
    // The EOF line is written even when reading the records failed.
    if (openmetrics)
        output_text(writer.out, "# EOF\n");
    // A nonzero status from reading becomes DUMP_FAILURE; output_finish decides the final status.
    const dump_status status = output_finish(writer.out, read_status == 0 ? DUMP_OK : DUMP_FAILURE);
    // The warning goes to stderr after the output is finished, so it never mixes with the exported
    // text.
    if (writer.left_out > 0) {
        char time[DUMP_ISO_TIME_LENGTH];
        dump_format_iso_time(writer.first_left_out, time);
        print_to_stream(QCoreApplication::translate("Dump",
                                                    "Warning: records left out of the OpenMetrics text: %1 (the first "
                                                    "at %2), each at or before an earlier record of its file: a "
                                                    "series must go forward in time\n",
                                                    "%1 is a number, %2 a time stamp")
                            .arg(QString::number(writer.left_out), QString::fromLatin1(time, DUMP_ISO_TIME_LENGTH)),
                        stderr);
    }
    return status;
}
