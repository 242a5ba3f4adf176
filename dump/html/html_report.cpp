/*
 * Builds vlm_dump's HTML report from the stores' records. dump_html_every_store scans the stores
 * under the root and has dump_html_store_section write one section for each; dump_html_write_page
 * wraps the sections in the page's frame and writes the result to a file or to the standard
 * output. Each section reads the records twice. dump_heaviest_files first picks the keys to show.
 * Then one pass through keep_record counts the selected records and keeps every value of those
 * keys in a section_pass. The facts, the comparison, the charts and the heaviest files' table with
 * its sparklines are then appended to one string, and each text goes through dump_html_text.
 */
#include "dump/html/html_report.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dump/chart/change_chart.h"
#include "dump/chart/chart_passes.h"
#include "dump/compare/change_report.h"
#include "dump/compare/change_writers.h"
#include "dump/html/html_page.h"
#include "dump/read/key_names.h"
#include "dump/records/record_commands.h"
#include "dump/summary/record_summary.h"
#include "dump/summary/value_percentiles.h"
#include "dump/text/dump_text.h"
#include "dump/text/output_file.h"
#include "dump/text/say.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "printer/qt_printer.h"
#include "store/store_format.h"
#include "store/store_paths.h"

namespace {

// What the section keeps of one shown file: every value of its records
// (for the exact statistics) and the records its sparkline shows.
struct shown_file {
    // The file's key. The row shows the key's name when the names know it, and otherwise the key
    // as 0x followed by eight hex digits.
    uint32_t key = 0;
    // Each value position's vector is filled in record order. percentiles reorders it in place, so
    // anything that depends on record order must be read before that call.
    std::vector<std::vector<int32_t>> values;  // [value position][record]
    // Holds one int64_t running sum per value position, so the mean is taken without reading the
    // values again.
    std::vector<int64_t> sums;
    // One sparkline record: its time, its first value and its first running total, all written
    // exactly into the tooltip's data.
    struct point {
        int32_t time;
        int32_t value;
        int32_t total;
    };
    std::vector<point> records;  // the first value's records, oldest first
};

// The state that one pass over a section's records fills, shared with keep_record through its void
// pointer. It holds the count and times of all selected records, their distinct keys, and the
// values of the shown files.
struct section_pass {
    // The number of values per record, copied from files.count before the pass starts.
    int count = 0;
    uint64_t records = 0;
    // The times of the first and last records in the order the pass visits them. They mean
    // something only when records is above zero.
    int32_t first_time = 0, last_time = 0;
    std::unordered_set<uint32_t> keys;
    // Maps each shown key to its position in shown, so each record costs a single hash lookup.
    std::unordered_map<uint32_t, size_t> shown_index;
    std::vector<shown_file> shown;
};

// Called once for each selected record by vlm_for_each_record. Every record counts toward the
// facts, but only a record of a shown key adds its values.
void keep_record(void *context, const int32_t *record)
{
    section_pass *pass = static_cast<section_pass *>(context);
    const int32_t time = vlm_record_time(record);
    // Only the first call sets first_time, while every call overwrites last_time, so after the
    // pass last_time holds the last record's time.
    if (pass->records == 0)
        pass->first_time = time;
    pass->last_time = time;
    ++pass->records;
    const uint32_t key = vlm_record_key(record);
    pass->keys.insert(key);
    const auto found = pass->shown_index.find(key);
    // A record whose key is not shown has already been counted in records and keys above.
    if (found == pass->shown_index.end())
        return;
    shown_file &file = pass->shown[found->second];
    for (int i = 0; i < pass->count; ++i) {
        const int32_t value = vlm_record_value(record, static_cast<size_t>(i));
        file.values[static_cast<size_t>(i)].push_back(value);
        file.sums[static_cast<size_t>(i)] += value;
    }
    // The sparkline follows only the first value, so a store with no values gets no sparkline
    // records.
    if (pass->count > 0)
        file.records.push_back({time, vlm_record_value(record, 0), vlm_record_total(record, 0)});
}

// The percentiles of values (not empty, reordered) as the summaries give
// them (value_percentiles.h): the median, p90 and p99, in hundredths.
void percentiles(std::vector<int32_t> *values, int64_t out[3])
{
    // The ranks asked of the summaries, in this order: out[0] is the median, out[1] the p90 and
    // out[2] the p99.
    static const int ps[] = {50, 90, 99};
    dump_percentiles_hundredths(values->data(), values->size(), ps, 3, out);
}

std::string hundredths_text(int64_t hundredths)
{
    // dump_hundredths_text writes into text and returns the length it used, so the string needs no
    // terminator.
    char text[32];
    return std::string(text, dump_hundredths_text(hundredths, text));
}

std::string number_text(int64_t value)
{
    return std::to_string(value);
}

std::string time_text(int32_t seconds)
{
    // The buffer is one byte longer than the shown time, for the terminating zero that the
    // std::string is built from.
    std::vector<char> text(static_cast<size_t>(dump_shown_time_length()) + 1, '\0');
    dump_format_shown_time(seconds, text.data());
    return std::string(text.data());
}

// A cell with a number to sort by and the text shown.
void number_cell(std::string *out, const std::string &sort_value, const std::string &shown)
{
    *out += "<td data-v=\"";
    *out += sort_value;
    *out += "\">";
    dump_html_text(out, shown);
    *out += "</td>";
}

// The sparkline of a file's first value: at most dump_html_spark_points of
// its records, the highest of each stretch, each kept exactly for the
// tooltip.
void sparkline(std::string *out, const shown_file &file, const std::string &value_name, const std::string &total_name)
{
    std::vector<shown_file::point> points;
    const size_t n = file.records.size();
    // When there are no more records than points, every record is drawn as it is.
    if (n <= dump_html_spark_points) {
        points = file.records;
    } else {
        // Otherwise the records are split into dump_html_spark_points stretches of nearly equal
        // length. For example, 300 records give the stretches 0–2, 2–5, 5–7 and so on, each of two
        // or three records. The highest value of each stretch is kept, and on a tie the earliest
        // wins, because only a strictly greater value replaces best.
        for (size_t b = 0; b < dump_html_spark_points; ++b) {
            const size_t from = b * n / dump_html_spark_points, to = (b + 1) * n / dump_html_spark_points;
            size_t best = from;
            for (size_t i = from + 1; i < to; ++i)
                if (file.records[i].value > file.records[best].value)
                    best = i;
            points.push_back(file.records[best]);
        }
    }
    // low and high span the kept points. With no points, both stay 0 and the loop below draws
    // nothing.
    int32_t low = points.empty() ? 0 : points[0].value, high = low;
    for (const shown_file::point &p : points) {
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    std::string data = "[", coordinates;
    char xy[64];
    for (size_t i = 0; i < points.size(); ++i) {
        // x spreads the points from 2 to 118 across the view box, which is 120 wide. For example,
        // with 120 points, point i sits at 2 + 116·i/119. A single point is centred at 60.
        const double x = points.size() == 1 ? 60.0 : 2.0 + 116.0 * static_cast<double>(i) / (points.size() - 1);
        // y maps the lowest value to 26 and the highest to 2 in the view box, which is 28 tall,
        // because SVG's y grows downward. A flat series is drawn at 14.
        const double y = high == low ? 14.0
                                     : 26.0 - 24.0 * (static_cast<double>(points[i].value) - low) /
                                                  (static_cast<double>(high) - low);
        // The coordinate pairs are separated by spaces, as a polyline's points list takes them,
        // with one decimal each.
        snprintf(xy, sizeof xy, "%s%.1f,%.1f", i == 0 ? "" : " ", x, y);
        coordinates += xy;
        // data builds a JSON array with one [time text, value, total] per kept point, the form the
        // page's script reads from data-points.
        data += i == 0 ? "[\"" : ",[\"";
        data += time_text(points[i].time);
        data += "\"," + number_text(points[i].value) + "," + number_text(points[i].total) + "]";
    }
    data += "]";
    *out += "<td class=\"trend\"><svg class=\"spark\" viewBox=\"0 0 120 28\" role=\"img\" data-value=\"";
    dump_html_text(out, value_name);
    *out += "\" data-total=\"";
    dump_html_text(out, total_name);
    *out += "\" data-points=\"";
    // The JSON goes through dump_html_text, so its double quotes stay inside the quoted attribute.
    dump_html_text(out, data);
    *out += "\"><polyline points=\"" + coordinates + "\"/><circle r=\"0\"/></svg></td>";
}

// An SVG that draw draws into the buffer it is given, kept as a string and
// appended to *out without its XML declaration.
void embed_svg(std::string *out, const std::function<void(output_buffer *)> &draw)
{
    // The sink writes into svg, and the unique_ptr frees the sink on every return.
    std::string svg;
    const std::unique_ptr<output_buffer> sink = std::make_unique<output_buffer>();
    output_open_string(sink.get(), &svg);
    draw(sink.get());
    output_flush(sink.get());  // a string takes every byte
    // Everything before "<svg" is dropped, which includes the XML declaration; that declaration
    // belongs only at the start of an XML file. If no "<svg" is found, the whole output is kept.
    const size_t start = svg.find("<svg");
    *out += "<div class=\"chart\">";
    out->append(svg, start == std::string::npos ? 0 : start, std::string::npos);
    *out += "</div>\n";
}

// The chart of a request, as --svg draws it.
dump_status inline_chart(std::string *out, const store_file_names &files, const vlm_record_selection &selection,
                         const dump_chart_request &request)
{
    // The chart is computed whole before anything is drawn, so a failure leaves *out untouched.
    dump_chart chart;
    if (dump_compute_chart(files, selection, nullptr, request, &chart) != DUMP_OK)
        return DUMP_FAILURE;
    // The lambda captures chart by reference, which is valid because embed_svg calls it before
    // returning.
    embed_svg(out, [&](output_buffer *sink) { dump_draw_chart(chart, sink); });
    return DUMP_OK;
}

// The comparison of --before and --after: its most changed rows in a
// sortable table (slowest first, as --before/--after lists them), the
// flagged ones marked, and its chart.
dump_status comparison(std::string *out, const dump_compare_request &compare, const store_file_names &files,
                       const vlm_record_selection &selection, const vlm_names &names,
                       const dump_value_labels &labels)
{
    dump_change_report report;
    // A failure here returns before anything is appended to *out.
    if (dump_compare_ranges(files, selection, compare.before, compare.after, compare.build_gap, &names, &report) !=
        DUMP_OK)
        return DUMP_FAILURE;
    *out += "<h3>";
    dump_html_text(out, vlm_translated(VLM_TR("Dump", "What changed", "")));
    *out += "</h3>\n<p class=\"note\">";
    dump_html_text(
        out,
        dump_say(
            VLM_TR("Dump", "Before: %1 records from %2 to %3. After: %4 records from %5 to %6.",
                   "%1 and %4 are numbers; %2, %3, %5 and %6 times"),
            {vlm_number_arg(report.before.records),
             QString::fromStdString(report.before.has_from ? time_text(static_cast<int32_t>(report.before.from)) : "-"),
             QString::fromStdString(report.before.has_to ? time_text(static_cast<int32_t>(report.before.to)) : "-"),
             vlm_number_arg(report.after.records),
             QString::fromStdString(report.after.has_from ? time_text(static_cast<int32_t>(report.after.from)) : "-"),
             QString::fromStdString(report.after.has_to ? time_text(static_cast<int32_t>(report.after.to)) : "-")}));
    *out += "</p>\n<div class=\"scroll\"><table class=\"sortable changes\">\n<thead><tr>";
    // These are fixed ASCII headings, appended without escaping because they hold no character
    // that HTML treats specially.
    for (const char *heading : {"file", "value", "before_count", "before_median", "before_p90", "after_count",
                                "after_median", "after_p90", "change", "change_%", "flag"}) {
        *out += "<th>";
        *out += heading;
        *out += "</th>";
    }
    *out += "</tr></thead>\n<tbody>\n";
    // The number of rows shown is --top when it is given, and dump_html_default_files (20)
    // otherwise, but never more than the report holds.
    const size_t shown =
        std::min<size_t>(report.rows.size(), compare.has_top ? static_cast<size_t>(compare.top) : dump_html_default_files);
    for (size_t r = 0; r < shown; ++r) {
        const dump_change_row &row = report.rows[r];
        // A row's flag value indexes flags and its presence value indexes presences. A flagged row
        // takes its flag's word as its class.
        static const char *const flags[] = {"", "slower", "faster"};
        static const char *const presences[] = {"", "new", "gone"};
        *out += row.flag != DUMP_CHANGE_NONE ? std::string("<tr class=\"") + flags[row.flag] + "\">" : "<tr>";
        std::string joined;
        // dump_shown_name is given joined as its working string. It returns null when the names do
        // not know the key, and the hex key is shown in that case.
        const char *name = dump_shown_name(&names, row.key, &joined);
        char key_text[16];
        // "0x%08x" takes 10 characters plus the terminator, which fits in the 16 bytes.
        snprintf(key_text, sizeof key_text, "0x%08x", row.key);
        *out += "<td>";
        dump_html_text(out, name != nullptr ? dump_name_text(name) : QString::fromLatin1(key_text));
        *out += "</td><td>";
        dump_html_text(out, dump_value_name(&labels, row.value));
        *out += "</td>";
        for (const dump_side_stats *side : {&row.before, &row.after}) {
            number_cell(out, number_text(static_cast<int64_t>(side->count)), number_text(static_cast<int64_t>(side->count)));
            // A side with no records keeps its count cell and leaves its median and p90 cells
            // empty, so the row keeps its eleven columns.
            if (side->count == 0) {
                *out += "<td></td><td></td>";
                continue;
            }
            number_cell(out, hundredths_text(side->median), hundredths_text(side->median));
            number_cell(out, hundredths_text(side->p90), hundredths_text(side->p90));
        }
        const bool both = row.presence == DUMP_PRESENT_BOTH;
        // The sort value is the plain hundredths, and the shown text adds "+" when the change is
        // positive, so the column still sorts by number.
        if (both)
            number_cell(out, hundredths_text(row.change), (row.change > 0 ? "+" : "") + hundredths_text(row.change));
        else
            *out += "<td></td>";
        if (both && row.has_percent)
            number_cell(out, std::to_string(static_cast<double>(row.percent_tenths) / 10), dump_change_percent_text(row));
        else
            *out += "<td></td>";
        *out += "<td>";
        *out += both ? flags[row.flag] : presences[row.presence];
        *out += "</td></tr>\n";
    }
    *out += "</tbody>\n</table></div>\n";
    dump_change_chart_request request;
    request.store = dump_local_text(files.label);
    // The change chart takes at most ten of the rows shown.
    request.top = shown < 10 ? shown : 10;
    request.names = &names;
    request.labels = &labels;
    embed_svg(out, [&](output_buffer *sink) { dump_draw_change_chart(report, request, sink); });
    return DUMP_OK;
}

// One fact, written as a term and description pair in its own div inside the facts list.
void fact(std::string *out, const QString &name, const std::string &value)
{
    *out += "<div><dt>";
    dump_html_text(out, name);
    *out += "</dt><dd>";
    dump_html_text(out, value);
    *out += "</dd></div>";
}

// One pass over the selected records: their count, times and keys, and
// every value of the files keys names.
dump_status read_section(const store_file_names &files, const vlm_record_selection &selection,
                         const std::vector<uint32_t> &keys, section_pass *pass)
{
    // The entries for the shown keys are made before the pass, so keep_record finds each of them
    // by key.
    pass->count = files.count;
    for (const uint32_t key : keys) {
        pass->shown_index[key] = pass->shown.size();
        shown_file file;
        file.key = key;
        // values and sums are sized to files.count, which matches the positions keep_record writes
        // to.
        file.values.resize(static_cast<size_t>(files.count));
        file.sums.assign(static_cast<size_t>(files.count), 0);
        pass->shown.push_back(std::move(file));
    }
    // A nonzero return from the record reader fails the section. The pass then holds whatever
    // records were read up to that point.
    return vlm_for_each_record(files.db_name.c_str(), files.count, selection, keep_record, pass) != 0 ? DUMP_FAILURE
                                                                                                        : DUMP_OK;
}

// The section's heading and its facts.
void section_facts(std::string *out, const store_file_names &files, const section_pass &pass,
                   const dump_value_labels &labels)
{
    *out += "<section class=\"store\">\n<h2>";
    dump_html_text(out, dump_local_text(files.label));
    *out += "</h2>\n<dl class=\"facts\">";
    fact(out, vlm_translated(VLM_TR("Dump", "Records", "")), number_text(static_cast<int64_t>(pass.records)));
    // "Files" counts the distinct keys of all selected records, not only the files shown.
    fact(out, vlm_translated(VLM_TR("Dump", "Files", "")), number_text(static_cast<int64_t>(pass.keys.size())));
    // The times are shown only when there are records, because first_time and last_time otherwise
    // stay 0.
    if (pass.records > 0) {
        fact(out, vlm_translated(VLM_TR("Dump", "First record", "")), time_text(pass.first_time));
        fact(out, vlm_translated(VLM_TR("Dump", "Last record", "")), time_text(pass.last_time));
    }
    std::string value_names;
    // The value names are joined with commas, in position order.
    for (int i = 0; i < files.count; ++i)
        value_names += (i == 0 ? "" : ", ") + dump_value_name(&labels, i);
    fact(out, vlm_translated(VLM_TR("Dump", "Values", "")), value_names);
    *out += "</dl>\n";
}

// The heading row of the heaviest files' table.
void files_heading(std::string *out, int count, const dump_value_labels &labels)
{
    *out += "<h3>";
    dump_html_text(out, vlm_translated(VLM_TR("Dump", "Heaviest files", "")));
    *out += "</h3>\n<div class=\"scroll\"><table class=\"sortable\">\n<thead><tr><th>";
    dump_html_text(out, vlm_translated(VLM_TR("Dump", "File", "")));
    *out += "</th><th>";
    dump_html_text(out, vlm_translated(VLM_TR("Dump", "Records", "")));
    *out += "</th>";
    // Each value gets six headings, in the order file_row writes its cells: mean, median, p90,
    // p99, max and last.
    for (int i = 0; i < count; ++i) {
        const std::string name = dump_value_name(&labels, i);
        for (const char *stat : {"mean", "median", "p90", "p99", "max", "last"}) {
            *out += "<th>";
            dump_html_text(out, name + " " + stat);
            *out += "</th>";
        }
    }
    // The trend column exists only when there is at least one value, since file_row draws a
    // sparkline only in that case.
    if (count > 0) {
        *out += "<th>";
        // A label is UTF-8 (checked when the labels are read) and is shown
        // decoded as UTF-8, not through a bytes argument's local decoding.
        dump_html_text(out, dump_say(VLM_TR("Dump", "Trend of %1", "%1 is a value's name"),
                                     {QString::fromStdString(dump_value_name(&labels, 0))}));
        *out += "</th>";
    }
    *out += "</tr></thead>\n<tbody>\n";
}

// One file's row of the heaviest files' table (its values reordered).
void file_row(std::string *out, shown_file *file, int count, const vlm_names &names, const dump_value_labels &labels)
{
    char mean[32];
    std::string joined;
    const char *name = dump_shown_name(&names, file->key, &joined);
    char key_text[16];
    snprintf(key_text, sizeof key_text, "0x%08x", file->key);
    // With no values, the record count falls back to records. That vector is then empty too, which
    // gives 0.
    const size_t records = file->values.empty() ? file->records.size() : file->values[0].size();
    *out += "<tr><td title=\"";
    *out += key_text;
    *out += "\">";
    dump_html_text(out, name != nullptr ? dump_name_text(name) : QString::fromLatin1(key_text));
    *out += "</td>";
    number_cell(out, number_text(static_cast<int64_t>(records)), number_text(static_cast<int64_t>(records)));
    // Each value position adds six cells. An empty position adds six empty cells, so the columns
    // stay aligned with their headings.
    for (size_t i = 0; i < file->values.size(); ++i) {
        std::vector<int32_t> &values = file->values[i];
        if (values.empty()) {
            *out += "<td></td><td></td><td></td><td></td><td></td><td></td>";
            continue;
        }
        // last is read before percentiles reorders values, so it is the last record's value.
        const int32_t last = values.back();
        // The mean comes from the running sum and the count and is written into mean. The returned
        // length bounds its text.
        const size_t length = dump_mean_text(file->sums[i], values.size(), 3, mean);
        const std::string mean_text(mean, length);
        number_cell(out, mean_text, mean_text);
        // max_element does not depend on the order, so its result is the same whether it runs
        // before or after the reordering.
        const std::string max = number_text(*std::max_element(values.begin(), values.end()));
        int64_t figures[3];
        // This call reorders values in place.
        percentiles(&values, figures);
        for (const int64_t figure : figures) {
            const std::string text = hundredths_text(figure);
            number_cell(out, text, text);
        }
        number_cell(out, max, max);
        number_cell(out, number_text(last), number_text(last));
    }
    if (count > 0)
        sparkline(out, *file, dump_value_name(&labels, 0), dump_total_name(&labels, 0));
    *out += "</tr>\n";
}

// The charts and tables of a section with records: the comparison, the
// running totals, the heaviest files and their values.
dump_status section_body(std::string *out, const dump_html_request &request, const store_file_names &files,
                         const vlm_record_selection &selection, const vlm_names &names,
                         const dump_value_labels &labels, const std::vector<uint32_t> &keys, section_pass *pass)
{
    // The comparison is drawn only when --before is given, and its failure ends the section.
    if (request.compare.has_before &&
        comparison(out, request.compare, files, selection, names, labels) != DUMP_OK)
        return DUMP_FAILURE;

    // The labels are decoded as UTF-8 to become the charts' value names. This list must outlive
    // both chart requests that point at it.
    QStringList chart_value_names;
    for (const std::string &label : labels.labels)
        chart_value_names.append(QString::fromUtf8(label.c_str()));
    *out += "<h3>";
    dump_html_text(out, vlm_translated(VLM_TR("Dump", "Running totals", "")));
    *out += "</h3>\n";
    // A request with only value_names set draws the running totals chart, the same chart --svg
    // draws.
    dump_chart_request totals;
    totals.value_names = &chart_value_names;
    if (inline_chart(out, files, selection, totals) != DUMP_OK)
        return DUMP_FAILURE;

    files_heading(out, files.count, labels);
    // The rows come in keys order, because read_section fills shown from keys.
    for (shown_file &file : pass->shown)
        file_row(out, &file, files.count, names, labels);
    *out += "</tbody>\n</table></div>\n";

    // The values chart needs at least one value and at least one shown key.
    if (files.count > 0 && !keys.empty()) {
        *out += "<h3>";
        dump_html_text(out, vlm_translated(VLM_TR("Dump", "Values of the heaviest files", "")));
        *out += "</h3>\n";
        // At most the first ten keys are charted, in the table's order.
        std::vector<uint32_t> charted(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(keys.size(), 10)));
        dump_chart_request by_file;
        by_file.value_names = &chart_value_names;
        by_file.file_keys = &charted;
        by_file.names = &names;
        if (inline_chart(out, files, selection, by_file) != DUMP_OK)
            return DUMP_FAILURE;
    }
    return DUMP_OK;
}

}  // namespace

dump_status dump_html_store_section(std::string *page, const dump_html_request &request, const store_file_names &files,
                                    const vlm_record_selection &selection, const vlm_names &names,
                                    const dump_value_labels &labels)
{
    // The number of files shown is --top when it is given, and 20 otherwise.
    const uint64_t top = request.summary.has_top ? request.summary.top : dump_html_default_files;
    std::vector<uint32_t> keys;
    // This first read picks the keys. The pass in read_section is the second read.
    if (dump_heaviest_files(files, selection, request.summary.sort, top, &names, &keys) != DUMP_OK)
        return DUMP_FAILURE;
    section_pass pass;
    if (read_section(files, selection, keys, &pass) != DUMP_OK)
        return DUMP_FAILURE;
    section_facts(page, files, pass, labels);
    // When no record is selected, the section ends with a note after its facts, without charts or
    // tables.
    if (pass.records == 0) {
        *page += "<p class=\"note\">";
        dump_html_text(page, vlm_translated(VLM_TR("Dump", "No record to show.", "")));
        *page += "</p>\n</section>\n";
        return DUMP_OK;
    }
    // On failure the section stays unclosed in *page.
    if (section_body(page, request, files, selection, names, labels, keys, &pass) != DUMP_OK)
        return DUMP_FAILURE;
    *page += "</section>\n";
    return DUMP_OK;
}

dump_status dump_html_write_page(const dump_html_request &request, const std::string &sections, size_t stores)
{
    std::string page;
    // A given title is decoded with the local 8-bit encoding. Without one, the page uses the
    // translated default title.
    const QString title = request.title != nullptr ? QString::fromLocal8Bit(request.title)
                                                   : vlm_translated(VLM_TR("Dump", "Velmora report", ""));
    // The subtitle names the number of stores only when that number is not exactly one, so a page
    // with zero stores says it too.
    const QString subtitle = stores == 1 ? QString()
                                         : dump_say(VLM_TR("Dump", "%1 stores", "%1 is a number"),
                                                    {vlm_number_arg(static_cast<int64_t>(stores))});
    dump_html_begin(&page, title, subtitle);
    page += sections;
    dump_html_end(&page);

    // "-" sends the page to the standard output.
    const bool standard = strcmp(request.html_name, "-") == 0;
    if (standard) {
        // Both the write and the flush are checked, so an error that appears only when the
        // buffered output is flushed is still reported.
        if (fwrite(page.data(), 1, page.size(), stdout) != page.size() || fflush(stdout) != 0) {
            vlm_report_error(vlm_message_text(
                vlm_msg(VLM_TR("Dump", "Unable to write the report %1: %2", "%1 is a file name; %2 the system's reason"),
                        {vlm_bytes_arg("-"), vlm_errno_arg(errno)})));
            return DUMP_FAILURE;
        }
        return DUMP_OK;
    }
    // dump_output_write returns 0 on success, or a reason code that dump_output_reason turns into
    // text.
    const int reason = dump_output_write(request.html_name, page, DUMP_OUTPUT_DOCUMENT);
    if (reason != 0) {
        vlm_report_error(
            dump_say(VLM_TR("Dump", "Unable to write the report %1: %2", "%1 is a file name; %2 the system's reason"),
                     {vlm_bytes_arg(request.html_name), dump_output_reason(reason)}));
        return DUMP_FAILURE;
    }
    return DUMP_OK;
}

dump_status dump_html_every_store(const dump_html_request &request)
{
    // Without a root, nothing is read and no page is written.
    const char *root = vlm_store_root();
    if (root == nullptr)
        return DUMP_FAILURE;
    std::vector<store_entry> stores;
    if (!dump_scan_stores(root, std::string(), &stores)) {
        vlm_report_error(vlm_message_text(
            vlm_msg(VLM_TR("Dump", "Unable to read %1: %2", "%1 is a file name; %2 the system's reason"),
                    {vlm_bytes_arg(root), vlm_errno_arg(errno)})));
        return DUMP_FAILURE;
    }
    vlm_record_selection selection;
    // The selection is made once from request.records and is used for every store.
    if (dump_select_records(request.records, &selection) != DUMP_OK)
        return DUMP_FAILURE;
    std::string sections;
    dump_status status = DUMP_OK;
    size_t shown = 0;
    for (const store_entry &entry : stores) {
        const store_file_names files = dump_store_files(entry);
        // A store that cannot be prepared marks the overall status as a failure, and the loop goes
        // on to the next store.
        if (dump_prepare_reading(files) != DUMP_OK) {
            status = DUMP_FAILURE;
            continue;
        }
        dump_value_labels labels;
        vlm_names names;
        if (dump_resolve_labels(files, nullptr, &labels) != DUMP_OK ||
            dump_load_names(files, nullptr, &names) != DUMP_OK) {
            status = DUMP_FAILURE;
            continue;
        }
        std::string section;
        // Only a complete section joins the page. A failing section's partial text is dropped
        // along with section.
        if (dump_html_store_section(&section, request, files, selection, names, labels) == DUMP_OK) {
            sections += section;
            ++shown;
        } else {
            status = DUMP_FAILURE;
        }
        // The names loaded for this store are released before the next store is read.
        vlm_names_free(&names);
    }
    // When the root holds no store, the page says so instead of being left empty.
    if (shown == 0 && stores.empty()) {
        sections += "<p class=\"note\">";
        dump_html_text(&sections, vlm_message_text(vlm_msg(VLM_TR("Dump", "No store in %1", "%1 is a directory name"),
                                                           {vlm_bytes_arg(root)})));
        sections += "</p>\n";
    }
    const dump_status written = dump_html_write_page(request, sections, shown);
    // A write failure is returned first. Otherwise, status says whether any store failed.
    return written != DUMP_OK ? written : status;
}
