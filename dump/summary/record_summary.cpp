/*
 * Writes per-period and per-file summaries of a store's records as a table, CSV or JSON on
 * standard output, and returns period figures and ranked file keys to other callers. Each public
 * function has summary_groups.h build a dump_summary, picks the order of its groups and, to print,
 * fills a summary_writer and passes it to write_summary. That writer is state shared by three
 * steps in a fixed order. begin_summary fixes the columns, their widths, the directory left out of
 * names and the spark ranges, and writes the header. write_group then writes each group in the
 * given order, and end_summary closes the JSON array. The widths that begin_summary appends are
 * read back cell by cell by write_group_table, so both must walk values and kinds in the same
 * order.
 */
#include "dump/summary/record_summary.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "dump/read/key_names.h"
#include "dump/records/record_formats.h"
#include "dump/summary/name_prefix.h"
#include "dump/summary/sparkline.h"
#include "dump/summary/summary_groups.h"
#include "dump/summary/value_percentiles.h"
#include "dump/text/dump_text.h"
#include "dump/text/output_buffer.h"
#include "dump/text/say.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "report/key_text.h"
#include "report/message_text.h"

namespace {

const char column_gap[] = "  ";
const int count_width = DUMP_NUMBER_WIDTH;
// Fifteen characters, the length of the lowest 32-bit integer with three decimals; a longer label
// still widens the column in begin_summary.
const int mean_width = 15;  // "-2147483648.000"
// The cells of a file's sparkline (--spark with --by=file).
const int file_spark_cells = 16;

// The enumerators index stat_suffixes and stat_json_names, so all three lists must keep one order;
// STAT_TOTAL comes last with an empty suffix because its column name comes from dump_total_name.
enum stat_kind {
    STAT_MIN, STAT_MEAN, STAT_MEDIAN, STAT_P90, STAT_P99, STAT_MAX, STAT_LAST, STAT_SUM, STAT_TOTAL
};
const char *const stat_suffixes[] = {"_min", "_mean", "_median", "_p90", "_p99", "_max", "_last", "_sum", ""};
const char *const stat_json_names[] = {"min", "mean", "median", "p90", "p99", "max", "last", "sum", "total"};

// State for one call of write_summary; widths and spark_widths are appended to, never reset, so a
// writer serves a single summary.
struct summary_writer {
    output_buffer *out = nullptr;
    dump_format format = DUMP_FORMAT_TABLE;
    int count = 0;
    bool periods = false;  // groups are periods, else keys
    const dump_value_labels *labels = nullptr;
    const vlm_names *names = nullptr;
    bool spark = false;             // table: a sparkline column per value
    bool unicode = false;           // the sparklines' characters: blocks, else ASCII
    std::string prefix;             // table of keys: the directory left out of every name
    int file_width = 0;             // table of keys with names: the file column
    std::vector<stat_kind> kinds;   // the columns of each value, in order
    std::vector<int> widths;        // table: the columns' widths, value by value
    std::vector<int> spark_widths;  // table: each value's sparkline column
    std::vector<double> spark_low, spark_high;  // periods: each value's range of means
    // Groups written so far; JSON uses it to put a comma before every object but the first and to
    // pick its closing text.
    uint64_t written = 0;
    QByteArray shared_mark;         // table of keys: after a shared key's names
};

// For example, value name "value1" with STAT_P90 gives "value1_p90"; the total column of value i
// is named by dump_total_name instead.
std::string column_name(const summary_writer &w, int i, stat_kind kind)
{
    return kind == STAT_TOTAL ? dump_total_name(w.labels, i) : dump_value_name(w.labels, i) + stat_suffixes[kind];
}

// Pads on the left only; a text longer than width is written whole and pushes the later columns
// right rather than being cut.
void write_right(output_buffer *out, const char *text, size_t length, int width)
{
    for (int i = static_cast<int>(length); i < width; ++i)
        output_char(out, ' ');
    output_bytes(out, text, length);
}

// Each name of every shown key, for the directory they share.
std::vector<const char *> shown_names(const vlm_names *names, const dump_summary &summary,
                                      const std::vector<size_t> &order)
{
    // With no names the inner loop starts at null and adds nothing; a key with several names
    // contributes each of them.
    std::vector<const char *> all;
    for (const size_t g : order)
        for (const char *name = names != nullptr ? vlm_names_find(names, static_cast<uint32_t>(summary.groups[g].id))
                                                 : nullptr;
             name != nullptr; name = vlm_names_next(names, name))
            all.push_back(name);
    return all;
}

// The width of the file column when the shown names lose w.prefix.
int prefixed_column_width(const summary_writer &w, const dump_summary &summary, const std::vector<size_t> &order)
{
    // The column is never narrower than a bare key.
    int width = DUMP_KEY_WIDTH;
    for (const size_t g : order) {
        const uint32_t key = static_cast<uint32_t>(summary.groups[g].id);
        int shown = 0, names = 0;
        // Mirrors write_prefixed_file_column: each name past the prefix, 3 columns for " | "
        // between names, then a space and the shared mark when a key has more than one. Names
        // src/lib/a.c and src/lib/b.c under prefix src/lib/ give 3 + 3 + 3 = 9, plus 1 and the
        // mark's width.
        for (const char *name = vlm_names_find(w.names, key); name != nullptr; name = vlm_names_next(w.names, name)) {
            shown += (names++ > 0 ? 3 : 0) + dump_table_width(name + w.prefix.size());
        }
        if (names > 1)
            shown += 1 + dump_table_width(w.shared_mark.constData());
        width = std::max(width, shown);
    }
    return width;
}

// A period's sparkline mark is its mean's height among the means of all
// the periods shown: their lowest and highest mean of each value.
void spark_ranges(summary_writer *w, const dump_summary &summary, const std::vector<size_t> &order)
{
    w->spark_low.assign(static_cast<size_t>(w->count), 0);
    w->spark_high.assign(static_cast<size_t>(w->count), 0);
    for (size_t i = 0; i < static_cast<size_t>(w->count); ++i) {
        for (size_t k = 0; k < order.size(); ++k) {
            const dump_summary_group &group = summary.groups[order[k]];
            // The mean of value i over the period's records; the first group shown seeds both
            // bounds, so they span the shown groups only.
            const double mean = static_cast<double>(group.values[i].sum) / static_cast<double>(group.records);
            w->spark_low[i] = k == 0 ? mean : std::min(w->spark_low[i], mean);
            w->spark_high[i] = k == 0 ? mean : std::max(w->spark_high[i], mean);
        }
    }
}

void begin_summary(summary_writer *w, const dump_summary &summary, const std::vector<size_t> &order)
{
    // Eight columns per value in every format; periods add the running total as a ninth.
    w->kinds = {STAT_MIN, STAT_MEAN, STAT_MEDIAN, STAT_P90, STAT_P99, STAT_MAX, STAT_LAST, STAT_SUM};
    if (w->periods)
        w->kinds.push_back(STAT_TOTAL);
    // Sparklines exist only in tables; CSV and JSON ignore the request.
    w->spark = w->spark && w->format == DUMP_FORMAT_TABLE;
    // Only a table of keys shortens names; CSV and JSON keep full names, and period lines have
    // none.
    if (!w->periods && w->format == DUMP_FORMAT_TABLE) {
        w->shared_mark = vlm_local_bytes(dump_shared_key_mark());
        w->prefix = dump_common_directory(shown_names(w->names, summary, order));
    }
    // With a common directory the file column is measured on the shortened names; otherwise key
    // tables size it with dump_file_column_width, and periods leave it 0.
    if (!w->prefix.empty())
        w->file_width = prefixed_column_width(*w, summary, order);
    else
        w->file_width =
            !w->periods && w->format == DUMP_FORMAT_TABLE ? dump_file_column_width(w->names, w->shared_mark) : 0;
    if (w->spark && w->periods)
        spark_ranges(w, summary, order);
    output_buffer *out = w->out;
    switch (w->format) {
    case DUMP_FORMAT_TABLE:
        if (!w->prefix.empty())
            output_local(out, dump_say(VLM_TR("Dump", "Files in %1:\n",
                                              "above the per-file summary; %1 is the directory that "
                                              "every file shown lies below, left out of their names"),
                                       {dump_name_text(w->prefix.c_str())}));
        if (w->periods)
            output_padded(out, "period", 6, dump_shown_time_length());
        else if (w->file_width > 0)
            output_padded(out, "file", 4, w->file_width);
        else
            output_padded(out, "key", 3, DUMP_KEY_WIDTH);
        output_text(out, column_gap);
        write_right(out, "count", 5, count_width);
        for (int i = 0; i < w->count; ++i) {
            for (stat_kind kind : w->kinds) {
                const std::string name = column_name(*w, i, kind);
                const bool decimal = kind == STAT_MEAN || kind == STAT_MEDIAN || kind == STAT_P90 || kind == STAT_P99;
                // Each column takes the wider of its default and its label: 20 for the sum (the
                // length of the lowest 64-bit integer), mean_width for the four decimal
                // statistics, DUMP_NUMBER_WIDTH for the rest. A label such as "value1_median", 13
                // characters, keeps the width 15.
                const int width = std::max(kind == STAT_SUM ? 20 : decimal ? mean_width : DUMP_NUMBER_WIDTH,
                                           dump_label_width(name));
                w->widths.push_back(width);
                output_text(out, column_gap);
                dump_write_right_aligned(out, name, width);
            }
        }
        for (int i = 0; w->spark && i < w->count; ++i) {
            const std::string name = dump_value_name(w->labels, i) + "_spark";
            // A period's sparkline is one mark per line and a file's up to file_spark_cells marks,
            // unless the label is wider.
            w->spark_widths.push_back(std::max(w->periods ? 1 : file_spark_cells, dump_label_width(name)));
            output_text(out, column_gap);
            output_text(out, name.c_str());
            // The last value's column is not padded, so the header line ends at its text.
            for (int pad = dump_label_width(name); i + 1 < w->count && pad < w->spark_widths.back(); ++pad)
                output_char(out, ' ');
        }
        output_char(out, '\n');
        break;
    case DUMP_FORMAT_CSV:
        output_text(out, w->periods ? "period,count" : "key,name,count");
        for (int i = 0; i < w->count; ++i) {
            for (stat_kind kind : w->kinds) {
                output_char(out, ',');
                dump_write_csv_bytes(out, column_name(*w, i, kind).c_str());
            }
        }
        output_char(out, '\n');
        break;
    case DUMP_FORMAT_JSON:
        // Only the bracket opens here; each group's object brings its own separator and
        // end_summary closes the array.
        output_char(out, '[');
        break;
    }
}

void write_period_time(output_buffer *out, int64_t seconds)
{
    // Local times use the fixed-length local format; otherwise the start is written in UTC, so 0
    // gives 1970-01-01T00:00:00Z.
    if (dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH) {
        // A period holds 32-bit times; only the first may start before them.
        char text[DUMP_LOCAL_TIME_LENGTH];
        dump_format_local_time(static_cast<int32_t>(std::max<int64_t>(seconds, INT32_MIN)), text);
        // The column has a fixed width: all DUMP_LOCAL_TIME_LENGTH bytes of the buffer are
        // written.
        output_bytes(out, text, sizeof text);
        return;
    }
    const dump_civil_time c = dump_civil_from_seconds(seconds);
    // 48 bytes leave room for a year of more than four digits from a far 64-bit time; %04lld pads
    // smaller years to four digits.
    char text[48];
    const int length = snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(c.year),
                                c.month, c.day, c.hour, c.minute, c.second);
    output_bytes(out, text, static_cast<size_t>(length));
}

// The text of one statistic, into text (at least 32 bytes).
size_t stat_text(const dump_value_summary &s, uint64_t records, stat_kind kind, char *text)
{
    // Means and percentiles return their own decimal text; the integer statistics share the %lld
    // at the end, at most 20 characters plus the terminator within 32 bytes.
    int64_t v = 0;
    switch (kind) {
    case STAT_MEAN:
        return dump_mean_text(s.sum, records, 3, text);
    case STAT_MEDIAN:
        return dump_hundredths_text(s.median, text);
    case STAT_P90:
        return dump_hundredths_text(s.p90, text);
    case STAT_P99:
        return dump_hundredths_text(s.p99, text);
    case STAT_MIN: v = s.low; break;
    case STAT_MAX: v = s.high; break;
    case STAT_LAST: v = s.last; break;
    case STAT_SUM: v = s.sum; break;
    case STAT_TOTAL: v = s.last_total; break;
    }
    return static_cast<size_t>(snprintf(text, 32, "%lld", static_cast<long long>(v)));
}

// The table's file column without the shared directory: each name of key
// past it, joined as dump_shown_name joins them, then padded.
void write_prefixed_file_column(const summary_writer &w, uint32_t key)
{
    // A key without a name is passed to dump_write_file_column with no names, as the unshortened
    // table does.
    const char *first = vlm_names_find(w.names, key);
    if (first == nullptr) {
        dump_write_file_column(w.out, nullptr, key, w.file_width, true);
        return;
    }
    std::string text;
    int names = 0;
    for (const char *name = first; name != nullptr; name = vlm_names_next(w.names, name), ++names)
        text += (names > 0 ? " | " : "") + std::string(name + w.prefix.size());
    // The names joined are escaped as one name in a table (escape.h).
    int width = dump_write_table_name(w.out, text.c_str());
    // A key with several names gets the shared mark, as prefixed_column_width counted it.
    if (names > 1) {
        output_char(w.out, ' ');
        output_bytes(w.out, w.shared_mark.constData(), static_cast<size_t>(w.shared_mark.size()));
        width += 1 + dump_table_width(w.shared_mark.constData());
    }
    // Pads to the column's width; a wider text is left as it is.
    for (; width < w.file_width; ++width)
        output_char(w.out, ' ');
}

// A group's line of the table; text (length bytes) is its count.
void write_group_table(summary_writer *w, const dump_summary_group &group, const char *text, size_t length)
{
    output_buffer *out = w->out;
    // A group's id is a period's first second for periods and a file key otherwise; as a key only
    // its low 32 bits are used.
    const int64_t id = group.id;
    const uint64_t records = group.records;
    const dump_value_summary *stats = group.values.data();
    const uint32_t key = static_cast<uint32_t>(id);
    if (w->periods)
        write_period_time(out, id);
    else if (!w->prefix.empty())
        write_prefixed_file_column(*w, key);
    else
        dump_write_file_column(out, w->names, key, w->file_width > 0 ? w->file_width : DUMP_KEY_WIDTH, true,
                               w->shared_mark);
    output_text(out, column_gap);
    write_right(out, text, length, count_width);
    char figure[32];
    // column runs over values and then kinds, the order in which begin_summary pushed the widths,
    // so widths[column] is this cell's width.
    size_t column = 0;
    for (int i = 0; i < w->count; ++i) {
        for (stat_kind kind : w->kinds) {
            const size_t figure_length = stat_text(stats[i], records, kind, figure);
            output_text(out, column_gap);
            write_right(out, figure, figure_length, w->widths[column++]);
        }
    }
    for (size_t i = 0; w->spark && i < static_cast<size_t>(w->count); ++i) {
        output_text(out, column_gap);
        int width = 0;
        if (w->periods) {
            // The same mean as in spark_ranges, so the lowest period gets level 0, the highest
            // level 7, and equal means all get 3.
            const double mean = static_cast<double>(stats[i].sum) / static_cast<double>(records);
            output_text(out, dump_spark_char(dump_spark_level(mean, w->spark_low[i], w->spark_high[i]), w->unicode));
            width = 1;
        } else {
            // A file's cells were computed while summarising and are scaled between that file's
            // own lowest and highest cell.
            output_text(out, dump_spark_text(stats[i].spark, w->unicode).c_str());
            width = static_cast<int>(stats[i].spark.size());
        }
        // Padding stops before the last value's column so lines end without trailing spaces.
        for (; i + 1 < static_cast<size_t>(w->count) && width < w->spark_widths[i]; ++width)
            output_char(out, ' ');
    }
    output_char(out, '\n');
}

// A group's CSV line; text (length bytes) is its count.
void write_group_csv(summary_writer *w, const dump_summary_group &group, const char *text, size_t length)
{
    output_buffer *out = w->out;
    const uint32_t key = static_cast<uint32_t>(group.id);
    if (w->periods) {
        write_period_time(out, group.id);
    } else {
        // The CSV row holds the key, then the name shown (several names joined into joined), the
        // field left empty when the key has none.
        dump_write_key(out, key);
        output_char(out, ',');
        std::string joined;
        if (const char *name = dump_shown_name(w->names, key, &joined))
            dump_write_csv_bytes(out, name);
    }
    output_char(out, ',');
    output_bytes(out, text, length);
    char figure[32];
    for (int i = 0; i < w->count; ++i) {
        for (stat_kind kind : w->kinds) {
            output_char(out, ',');
            output_bytes(out, figure, stat_text(group.values[static_cast<size_t>(i)], group.records, kind, figure));
        }
    }
    output_char(out, '\n');
}

// A group's JSON object; text (length bytes) is its count.
void write_group_json(summary_writer *w, const dump_summary_group &group, const char *text, size_t length)
{
    output_buffer *out = w->out;
    const uint32_t key = static_cast<uint32_t>(group.id);
    // The separator comes before each object, so the array never ends in a comma.
    output_text(out, w->written == 0 ? "\n{" : ",\n{");
    if (w->periods) {
        output_text(out, "\"period\":\"");
        write_period_time(out, group.id);
        output_char(out, '"');
    } else {
        output_text(out, "\"key\":\"");
        dump_write_key(out, key);
        output_text(out, "\",\"name\":");
        // "name" is the key's first name or null when there are no names or the key has none.
        if (const char *first = w->names != nullptr ? vlm_names_find(w->names, key) : nullptr)
            dump_write_json_name(out, first);
        else
            output_text(out, "null");
        dump_write_json_names(out, w->names, key);
    }
    output_text(out, ",\"count\":");
    output_bytes(out, text, length);
    output_text(out, dump_has_labels(w->labels) ? ",\"values\":{" : ",\"values\":[");
    char figure[32];
    for (int i = 0; i < w->count; ++i) {
        if (i > 0)
            output_char(out, ',');
        if (dump_has_labels(w->labels)) {
            dump_write_json_name(out, dump_value_name(w->labels, i).c_str());
            output_char(out, ':');
        }
        for (size_t k = 0; k < w->kinds.size(); ++k) {
            // Each value's statistics form one object keyed by stat_json_names, e.g.
            // {"min":1,"mean":4.333,...}.
            output_text(out, k == 0 ? "{\"" : ",\"");
            output_text(out, stat_json_names[w->kinds[k]]);
            output_text(out, "\":");
            output_bytes(out, figure,
                         stat_text(group.values[static_cast<size_t>(i)], group.records, w->kinds[k], figure));
        }
        output_char(out, '}');
    }
    // Closes the values container and then the group's object.
    output_text(out, dump_has_labels(w->labels) ? "}}" : "]}");
}

void write_group(summary_writer *w, const dump_summary_group &group)
{
    // The count is formatted once here and handed as text to the format's writer.
    char text[32];
    const size_t length =
        static_cast<size_t>(snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(group.records)));
    switch (w->format) {
    case DUMP_FORMAT_TABLE:
        write_group_table(w, group, text, length);
        break;
    case DUMP_FORMAT_CSV:
        write_group_csv(w, group, text, length);
        break;
    case DUMP_FORMAT_JSON:
        write_group_json(w, group, text, length);
        break;
    }
    // Counted after writing, so write_group_json sees 0 for the first group.
    ++w->written;
}

void end_summary(summary_writer *w)
{
    // An empty summary gives "[]" and a newline; otherwise the last object is followed by the
    // bracket on its own line.
    if (w->format == DUMP_FORMAT_JSON)
        output_text(w->out, w->written > 0 ? "\n]\n" : "]\n");
}

// Writes the groups of summary in order to the standard output.
dump_status write_summary(summary_writer *w, const dump_summary &summary, const std::vector<size_t> &order)
{
    output_buffer *const standard_output = output_open_standard();
    w->out = standard_output;
    // count and unicode must be set before begin_summary, which sizes the header by them; the
    // locale is asked for Unicode only when sparklines were requested.
    w->count = summary.count;
    w->unicode = w->spark && dump_spark_unicode();
    begin_summary(w, summary, order);
    for (const size_t g : order)
        write_group(w, summary.groups[g]);
    end_summary(w);
    // output_finish gives the final status, starting from DUMP_OK.
    return output_finish(standard_output, DUMP_OK);
}

}  // namespace

dump_status dump_show_periods(const store_file_names &files, const vlm_record_selection &selection,
                              const dump_period &period, dump_format format, const dump_value_labels *labels,
                              bool spark)
{
    dump_summary summary;
    // Periods follow the local calendar exactly when times are shown in local time, so each line's
    // start is shown in the calendar it was cut in.
    const bool local = dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH;
    if (dump_summarise_periods(files, selection, period, local, dump_summary_request(), &summary) != DUMP_OK)
        return DUMP_FAILURE;
    // Periods are written in the order the summary holds them, without ranking.
    std::vector<size_t> order(summary.groups.size());
    for (size_t g = 0; g < order.size(); ++g)
        order[g] = g;
    summary_writer writer;
    writer.format = format;
    writer.periods = true;
    writer.labels = labels;
    writer.spark = spark;
    return write_summary(&writer, summary, order);
}

dump_status dump_period_records(const store_file_names &files, const vlm_record_selection &selection,
                                const dump_period &period, std::vector<int32_t> *records)
{
    dump_summary summary;
    dump_summary_request request;
    // Percentiles are skipped; only the mean and the total are used.
    request.percentiles = false;
    // Cleared first, so a failed read leaves no partial records.
    records->clear();
    if (dump_summarise_periods(files, selection, period, dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH,
                               request, &summary) != DUMP_OK)
        return DUMP_FAILURE;
    for (const dump_summary_group &group : summary.groups) {
        const uint64_t n = group.records;
        // Each period gives 2 + 2 × count words: its start clamped to the earliest 32-bit time,
        // key 0, then a mean and a total per value.
        records->push_back(static_cast<int32_t>(std::max<int64_t>(group.id, INT32_MIN)));
        records->push_back(0);
        for (const dump_value_summary &s : group.values) {
            // The mean lies between the lowest and highest value: it fits.
            const int64_t sum = s.sum, half = static_cast<int64_t>(n / 2);
            // Rounds half away from zero by adding half the count to the magnitude: sum 7 over 2
            // records gives (7 + 1) / 2 = 4, sum -7 gives -4, sum 4 over 3 gives (4 + 1) / 3 = 1.
            const int64_t mean = sum >= 0 ? (sum + half) / static_cast<int64_t>(n)
                                          : -((-sum + half) / static_cast<int64_t>(n));
            records->push_back(static_cast<int32_t>(mean));
            records->push_back(s.last_total);
        }
    }
    return DUMP_OK;
}

dump_status dump_heaviest_files(const store_file_names &files, const vlm_record_selection &selection,
                                const dump_file_order &order, uint64_t top, const vlm_names *names,
                                std::vector<uint32_t> *keys)
{
    dump_summary summary;
    dump_summary_request request;
    // Percentiles are computed only when the ranking statistic needs them.
    request.percentiles = order.sort == DUMP_SORT_MEDIAN || order.sort == DUMP_SORT_P90 || order.sort == DUMP_SORT_P99;
    if (dump_summarise_files(files, selection, request, &summary) != DUMP_OK)
        return DUMP_FAILURE;
    keys->clear();
    // A names catalogue with no entries counts as none, as in dump_show_file_summary, so both rank
    // the files alike.
    for (const size_t g : dump_rank_files(summary, names != nullptr && names->used > 0 ? names : nullptr, order.sort,
                                          order.position, top))
        keys->push_back(static_cast<uint32_t>(summary.groups[g].id));
    return DUMP_OK;
}

dump_status dump_show_file_summary(const store_file_names &files, const vlm_record_selection &selection,
                                   const dump_file_order &order, uint64_t top, dump_format format,
                                   const vlm_names *names, const dump_value_labels *labels, bool spark)
{
    dump_summary summary;
    dump_summary_request request;
    // Cells are gathered only for tables, since begin_summary drops sparklines in other formats.
    request.spark_cells = spark && format == DUMP_FORMAT_TABLE ? file_spark_cells : 0;
    if (dump_summarise_files(files, selection, request, &summary) != DUMP_OK)
        return DUMP_FAILURE;
    // The same rule as dump_heaviest_files, so both functions give the same order.
    const vlm_names *known = names != nullptr && names->used > 0 ? names : nullptr;
    const std::vector<size_t> ranked = dump_rank_files(summary, known, order.sort, order.position, top);
    summary_writer writer;
    writer.format = format;
    writer.periods = false;
    writer.labels = labels;
    writer.names = known;
    writer.spark = spark;
    return write_summary(&writer, summary, ranked);
}
