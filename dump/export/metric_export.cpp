#include "dump/export/metric_export.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "dump/export/export_stamps.h"
#include "dump/export/influx_points.h"
#include "dump/text/output_buffer.h"
#include "dump/text/say.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/store_format.h"
#include "store/store_names.h"
#include "store/store_paths.h"

namespace {

std::string key_text(uint32_t key)
{
    return vlm_key_text(key).toStdString();
}

// What every line of an export shares, what it learns per key, and the
// records it holds until they are stamped.
struct export_writer {
    dump_export format;
    int count;
    std::string family;               // OpenMetrics: the family's name
    const vlm_names *names;
    std::string head;                 // OpenMetrics: 'metric{user="u",file="'; InfluxDB: 'metric,file='
    std::string user_tag;             // InfluxDB: ",user=u"
    std::vector<std::string> values;  // OpenMetrics: '",value="1"} '; InfluxDB: "value1="
    std::unordered_map<uint32_t, uint32_t> key_series;   // key -> its series
    std::unordered_map<std::string, uint32_t> file_series;  // escaped file label or tag -> its series
    std::vector<std::string> series_file;  // series -> its escaped file label or tag
    std::vector<dump_stamp_record> records;  // the selected records in store order
    std::vector<int32_t> record_values;      // their values, count a record
};

// The series of key: one per escaped file label or tag (its name when the
// format can carry it, else the key), so that keys shown alike share it.
uint32_t series_of(export_writer *writer, uint32_t key)
{
    const auto found = writer->key_series.find(key);
    if (found != writer->key_series.end())
        return found->second;
    const char *name = writer->names != nullptr ? vlm_names_find(writer->names, key) : nullptr;
    std::string text;
    const bool named = name != nullptr && *name != '\0' &&
                       (writer->format == DUMP_EXPORT_OPENMETRICS ? dump_openmetrics_label_value(name, &text)
                                                                   : dump_influx_tag_value(name, &text));
    if (!named)
        text = key_text(key);
    const auto added = writer->file_series.emplace(text, static_cast<uint32_t>(writer->series_file.size()));
    if (added.second)
        writer->series_file.push_back(text);
    writer->key_series.emplace(key, added.first->second);
    return added.first->second;
}

void append_int(std::string *line, int64_t value)
{
    char digits[24];
    line->append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void keep_one(void *context, const int32_t *record)
{
    export_writer *writer = static_cast<export_writer *>(context);
    writer->records.push_back({vlm_record_time(record), series_of(writer, vlm_record_key(record))});
    for (int i = 0; i < writer->count; ++i)
        writer->record_values.push_back(vlm_record_value(record, static_cast<size_t>(i)));
}


QString refusal(const char *format_option, const QString &what)
{
    return dump_say(VLM_TR("Dump", "%1 cannot carry %2; nothing written",
                           "%1 is an option (--influx or --openmetrics); %2 says what"),
                    {vlm_bytes_arg(format_option), what});
}

}  // namespace

void dump_store_metric_and_user(const char *metric_option, const char *user_option, const store_file_names &files,
                                std::string *metric, std::string *user)
{
    vlm_store_name store_name;
    vlm_parse_store_name(files.label, &store_name);
    *metric = metric_option != nullptr ? metric_option : store_name.metric;
    *user = store_name.user;
    if (metric_option != nullptr) {
        const char *resolved = user_option != nullptr ? user_option : vlm_resolve_user();
        *user = resolved != nullptr ? resolved : "";
    }
}

bool dump_openmetrics_store_names(const dump_export_request &request, const store_file_names &files,
                                  const dump_value_labels *labels, dump_openmetrics_names *out)
{
    dump_store_metric_and_user(request.metric, request.user, files, &out->metric, &out->raw_user);
    out->family = dump_openmetrics_metric_name(out->metric);
    if (!dump_openmetrics_label_value(out->raw_user, &out->user)) {
        vlm_report_error(refusal(
            "--openmetrics",
            vlm_message_text(vlm_msg(VLM_TR("Dump", "the user name %1, which is not UTF-8", "%1 is a user name"),
                                     {vlm_bytes_arg(out->raw_user.c_str())}))));
        return false;
    }
    out->values.clear();
    for (int i = 0; i < files.count; ++i) {
        const bool labelled = labels != nullptr && static_cast<size_t>(i) < labels->labels.size();
        std::string value;
        dump_openmetrics_label_value(labelled ? dump_value_name(labels, i) : std::to_string(i + 1),
                                     &value);  // labels are UTF-8
        out->values.push_back(value);
    }
    return true;
}

namespace {

// The heads of an OpenMetrics export's lines (the family, user and value
// labels); false after reporting a user name the text cannot carry.
bool start_openmetrics(const dump_export_request &request, const store_file_names &files,
                       const dump_value_labels *labels, export_writer *writer)
{
    dump_openmetrics_names shared;
    if (!dump_openmetrics_store_names(request, files, labels, &shared))
        return false;
    writer->family = shared.family;
    writer->head = shared.family + "{user=\"" + shared.user + "\",file=\"";
    for (const std::string &value : shared.values)
        writer->values.push_back("\",value=\"" + value + "\"} ");
    return true;
}

// The measurement, user tag and field keys of an InfluxDB export; false
// after reporting one that line protocol cannot carry.
bool start_influx(const std::string &metric, const std::string &user, const store_file_names &files,
                  const dump_value_labels *labels, export_writer *writer)
{
    const char *option = "--influx";
    std::string text;
    if (!dump_influx_measurement(metric, &writer->head)) {
        vlm_report_error(refusal(
            option, vlm_message_text(vlm_msg(VLM_TR("Dump", "the metric %1 as a measurement", "%1 is a metric name"),
                                             {vlm_bytes_arg(metric.c_str())}))));
        return false;
    }
    writer->head += ",file=";
    if (!dump_influx_tag_value(user, &text)) {
        vlm_report_error(
            refusal(option, vlm_message_text(vlm_msg(VLM_TR("Dump", "the user name '%1' as a tag", "%1 is a user name"),
                                                     {vlm_bytes_arg(user.c_str())}))));
        return false;
    }
    writer->user_tag = ",user=" + text;
    if (files.count == 0) {
        vlm_report_error(
            refusal(option, vlm_translated(VLM_TR("Dump", "a store of no values: a point needs a field", ""))));
        return false;
    }
    for (int i = 0; i < files.count; ++i) {
        const std::string name = dump_value_name(labels, i);
        if (!dump_influx_field_key(name, &text)) {
            vlm_report_error(refusal(
                option,
                vlm_message_text(vlm_msg(VLM_TR("Dump", "the label %1 as a field name; name the values with --labels",
                                                "%1 is a label; do not translate --labels"),
                                         {vlm_bytes_arg(name.c_str())}))));
            return false;
        }
        writer->values.push_back(text + "=");
    }
    return true;
}

// Keeps the selected records in *writer, in store order. The records are
// held until each has its time stamp, which counts the earlier records of
// its series and second. --last may cut a second in two: its last K records
// are found first, then every record that the key and time tests keep from
// the earliest second among them on is read (the caller takes the last K
// once stamped, as a whole export stamps them). False after a reported
// failure to read.
bool keep_selected(const store_file_names &files, const vlm_record_selection &selection, export_writer *writer)
{
    vlm_record_selection from_first = selection;
    if (selection.has_last) {
        int64_t earliest = INT64_MAX;
        const vlm_record_visitor find_earliest = [](void *context, const int32_t *record) {
            int64_t *time = static_cast<int64_t *>(context);
            *time = std::min<int64_t>(*time, vlm_record_time(record));
        };
        if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, find_earliest, &earliest) != 0)
            return false;
        from_first.has_last = false;
        if (!from_first.has_since || from_first.since < earliest) {
            from_first.has_since = true;
            from_first.since = earliest;
        }
    }
    return vlm_for_each_record(files.db_name.c_str(), files.count, from_first, keep_one, writer) == 0;
}

// The records to write, by their index in writer.records: the last of
// --last's K (all without it), in store order, or for OpenMetrics by time
// when a series goes back in time (promtool drops a sample at or before the
// last one of its series).
std::vector<size_t> written_order(const export_writer &writer, const dump_export_stamps &stamps,
                                  const vlm_record_selection &selection)
{
    const size_t total = writer.records.size();
    const size_t first = selection.has_last && selection.last < total ? total - static_cast<size_t>(selection.last) : 0;
    std::vector<size_t> order;
    if (writer.format == DUMP_EXPORT_OPENMETRICS && !stamps.forward) {
        for (const size_t i : stamps.time_order)
            if (i >= first)
                order.push_back(i);
    } else {
        for (size_t i = first; i < total; ++i)
            order.push_back(i);
    }
    return order;
}

// The records left out (no millisecond left in their second) and those
// written at a second shared with an earlier one (second precision).
struct export_counts {
    dump_counted_records left_out, merged;
};

// Writes the lines of the records of order on the standard output stream
// (OpenMetrics: between the TYPE line and "# EOF"), counting into *counts.
// DUMP_FAILURE after a reported failure to write.
dump_status write_lines(const export_writer &writer, const dump_export_stamps &stamps,
                        const std::vector<size_t> &order, dump_influx_precision precision, export_counts *counts)
{
    const bool openmetrics = writer.format == DUMP_EXPORT_OPENMETRICS;
    const bool whole_seconds = !openmetrics && precision == DUMP_INFLUX_SECONDS;
    std::vector<dump_influx_series> points;  // InfluxDB: per series
    if (!openmetrics) {
        for (const std::string &file : writer.series_file)
            points.push_back({writer.head + file + writer.user_tag, writer.values});
    }
    output_buffer *out = output_open_standard();
    if (openmetrics) {
        const std::string type = "# TYPE " + writer.family + " gauge\n";
        output_bytes(out, type.data(), type.size());
    }
    std::string line;
    for (const size_t i : order) {
        const dump_stamp_record &record = writer.records[i];
        const int32_t *values = writer.record_values.data() + i * static_cast<size_t>(writer.count);
        const uint32_t millisecond = stamps.millisecond[i];
        // With second precision every record is written as before, its
        // second shared; else a record with no millisecond left is not.
        if (whole_seconds && millisecond > 0)
            counts->merged.add(record.second);
        if (!whole_seconds && millisecond >= DUMP_STAMPS_PER_SECOND) {
            counts->left_out.add(record.second);
            continue;
        }
        line.clear();
        if (openmetrics) {
            for (int v = 0; v < writer.count; ++v) {
                line += writer.head;
                line += writer.series_file[record.series];
                line += writer.values[static_cast<size_t>(v)];
                append_int(&line, values[v]);
                line += ' ';
                dump_append_openmetrics_time(&line, record.second, millisecond);
                line += '\n';
            }
        } else {
            dump_append_influx_point(&line, points[record.series], values, record.second,
                                     whole_seconds ? 0 : millisecond, precision);
        }
        output_bytes(out, line.data(), line.size());
    }
    if (openmetrics)
        output_text(out, "# EOF\n");
    return output_finish(out, DUMP_OK);
}

// Warns of the records that counts counts.
void report_counts(const export_counts &counts, bool openmetrics)
{
    if (counts.left_out.count > 0) {
        const std::string time = dump_iso_time_text(counts.left_out.first);
        print_to_stream(vlm_message_text(vlm_msg(
                            VLM_TR("Dump",
                                   "Warning: records left out of the %1 text: %2 (the first at %3), each beyond "
                                   "the %4th record of its file in one second, which has no millisecond left "
                                   "for it\n",
                                   "%1 is OpenMetrics or InfluxDB; %2 a number; %3 a time stamp; %4 is 1000"),
                            {vlm_bytes_arg(openmetrics ? "OpenMetrics" : "InfluxDB"),
                             vlm_number_arg(counts.left_out.count), vlm_bytes_arg(time.c_str()),
                             vlm_number_arg(DUMP_STAMPS_PER_SECOND)})),
                        stderr);
    }
    if (counts.merged.count > 0) {
        const std::string time = dump_iso_time_text(counts.merged.first);
        print_to_stream(vlm_message_text(vlm_msg(
                            VLM_TR("Dump",
                                   "Warning: records in the same second as an earlier record of their file: %1 "
                                   "(the first at %2); with second precision InfluxDB keeps only the last point "
                                   "of a file and second: give --precision=ms, and precision=ms to the write, "
                                   "to keep them all\n",
                                   "%1 is a number, %2 a time stamp; do not translate --precision=ms and "
                                   "precision=ms"),
                            {vlm_number_arg(counts.merged.count), vlm_bytes_arg(time.c_str())})),
                        stderr);
    }
}

}  // namespace

dump_status dump_export_records(const dump_export_request &request, const store_file_names &files,
                                const vlm_record_selection &selection, const vlm_names *names,
                                const dump_value_labels *labels)
{
    std::string metric, user;
    dump_store_metric_and_user(request.metric, request.user, files, &metric, &user);
    export_writer writer;
    writer.format = request.format;
    writer.count = files.count;
    writer.names = names != nullptr && names->used > 0 ? names : nullptr;
    const bool openmetrics = request.format == DUMP_EXPORT_OPENMETRICS;
    if (openmetrics ? !start_openmetrics(request, files, labels, &writer)
                    : !start_influx(metric, user, files, labels, &writer))
        return DUMP_FAILURE;
    if (!keep_selected(files, selection, &writer))
        return DUMP_FAILURE;
    dump_export_stamps stamps;
    dump_stamp_records(writer.records, &stamps);
    export_counts counts;
    const dump_status status =
        write_lines(writer, stamps, written_order(writer, stamps, selection), request.precision, &counts);
    report_counts(counts, openmetrics);
    return status;
}
