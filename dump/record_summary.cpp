/*
 * Summarizes a store's records per period or per key. vlm_for_each_record streams each record into
 * visit_period or visit_key, which files it into a summary_table group that tracks, for each value
 * position, the sum, lowest, highest and last value and the last total. The show functions write
 * the groups through a summary_writer as a table, CSV or JSON: begin_summary fixes the columns and
 * header, write_group writes each group, and end_summary closes the output. Period groups come out
 * in ascending start order from a std::map, and key groups in the order heaviest_groups gives.
 * dump_period_records and dump_heaviest_files return data instead of text.
 */
#include "dump/record_summary.h"
#include "dump/dump_options.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "printer/console_output.h"
#include "dump/dump_text.h"
#include "dump/key_names.h"
#include "dump/output_buffer.h"
#include "dump/record_formats.h"
#include "dump/time_text.h"
#include "report/key_text.h"
#include "store/store_format.h"

namespace {

// What the records of one group (a period or a key) hold at one value
// position.
struct value_stats {
    // The sum is 64-bit so adding many 32-bit values does not overflow; the fields are seeded from
    // a group's first record.
    int64_t sum;
    int32_t low, high, last, last_total;
};

// The groups met so far, in the order met: an id (a period's first second
// or a key), a record count, and count value_stats each.
struct summary_table {
    // Values per record; stats holds this many entries per group.
    int count = 0;
    std::vector<int64_t> ids;
    std::vector<uint64_t> records;
    std::vector<value_stats> stats;  // group by group
};

// Appends a group with no records and count zeroed stats, and returns its index, which the pass
// maps store.
size_t add_group(summary_table *table, int64_t id)
{
    table->ids.push_back(id);
    table->records.push_back(0);
    table->stats.resize(table->stats.size() + static_cast<size_t>(table->count));
    return table->ids.size() - 1;
}

void add_record(summary_table *table, size_t group, const int32_t *record)
{
    value_stats *stats = table->stats.data() + group * static_cast<size_t>(table->count);
    // The post-increment makes first true only for a group's first record, which seeds sum, low
    // and high instead of combining with zeros.
    const bool first = table->records[group]++ == 0;
    for (size_t i = 0; i < static_cast<size_t>(table->count); ++i) {
        value_stats &s = stats[i];
        const int32_t v = vlm_record_value(record, i);
        if (first) {
            s.sum = v;
            s.low = s.high = v;
        } else {
            s.sum += v;
            s.low = std::min(s.low, v);
            s.high = std::max(s.high, v);
        }
        // last and last_total are always overwritten, so they come from the group's latest record
        // in visit order.
        s.last = v;
        s.last_total = vlm_record_total(record, i);
    }
}

// Records of one pass go to the group of the previous record while they
// fall in it (records come mostly in time order, and one file's runs
// often follow each other), else to the group looked up.
struct period_pass {
    summary_table table;
    dump_period period;
    // Set by the callers when the shown time is local.
    bool local = false;                // periods of the local calendar
    std::map<int64_t, size_t> groups;  // period start -> group
    bool cached = false;
    // The cached period is [cached_start, cached_next).
    int64_t cached_start = 0, cached_next = 0;
    size_t cached_group = 0;
};

void visit_period(void *context, const int32_t *record)
{
    period_pass &pass = *static_cast<period_pass *>(context);
    const int64_t t = vlm_record_time(record);
    // A record outside the cached period finds its period bounds and its group; one inside it
    // skips the map lookup.
    if (!pass.cached || t < pass.cached_start || t >= pass.cached_next) {
        dump_period_bounds(pass.period, t, pass.local, &pass.cached_start, &pass.cached_next);
        const auto found = pass.groups.find(pass.cached_start);
        // Groups are keyed by period start, so a later record in an earlier period rejoins that
        // period's group.
        pass.cached_group = found != pass.groups.end() ? found->second
                                                       : (pass.groups[pass.cached_start] =
                                                              add_group(&pass.table, pass.cached_start));
        pass.cached = true;
    }
    add_record(&pass.table, pass.cached_group, record);
}

struct key_pass {
    summary_table table;
    // Unordered, so key groups keep the order first met until heaviest_groups sorts them.
    std::unordered_map<uint32_t, size_t> groups;  // key -> group
    bool cached = false;
    uint32_t cached_key = 0;
    size_t cached_group = 0;
};

void visit_key(void *context, const int32_t *record)
{
    key_pass &pass = *static_cast<key_pass *>(context);
    const uint32_t key = vlm_record_key(record);
    // Consecutive records of one key reuse the cached group without a hash lookup.
    if (!pass.cached || key != pass.cached_key) {
        const auto found = pass.groups.find(key);
        pass.cached_group = found != pass.groups.end() ? found->second
                                                       : (pass.groups[key] = add_group(&pass.table, key));
        pass.cached_key = key;
        pass.cached = true;
    }
    add_record(&pass.table, pass.cached_group, record);
}

// --- Writing ---------------------------------------------------------------

const char column_gap[] = "  ";
const int count_width = DUMP_NUMBER_WIDTH;
// The mean column is at least this wide, or wider when its label is longer.
const int mean_width = 15;  // "-2147483648.000"

// Indexes both arrays below, so their order must match this enum.
enum stat_kind { STAT_MIN, STAT_MEAN, STAT_MAX, STAT_LAST, STAT_SUM, STAT_TOTAL };
// The total column's name comes from dump_total_name, so its suffix is empty.
const char *const stat_suffixes[] = {"_min", "_mean", "_max", "_last", "_sum", ""};
const char *const stat_json_names[] = {"min", "mean", "max", "last", "sum", "total"};

struct summary_writer {
    output_buffer *out;
    dump_format format;
    int count;
    bool periods;  // groups are periods, else keys
    const dump_value_labels *labels;
    const vlm_names *names;
    // 0 when the key column is used instead.
    int file_width;                 // table of keys with names: the file column
    std::vector<stat_kind> kinds;   // the columns of each value, in order
    // Filled by begin_summary in the same value-then-kind order in which write_group consumes
    // them.
    std::vector<int> widths;        // table: the columns' widths, value by value
    // Groups written so far; JSON uses it to place commas.
    uint64_t written = 0;
    QByteArray shared_mark;         // table of keys: after a shared key's names
};

std::string column_name(const summary_writer &w, int i, stat_kind kind)
{
    return kind == STAT_TOTAL ? dump_total_name(w.labels, i) : dump_value_name(w.labels, i) + stat_suffixes[kind];
}

// Pads on the left up to width; text longer than width is written whole.
void write_right(output_buffer *out, const char *text, size_t length, int width)
{
    for (int i = static_cast<int>(length); i < width; ++i)
        output_char(out, ' ');
    output_bytes(out, text, length);
}

void begin_summary(summary_writer *w)
{
    // Every format has min, mean, max and last; sum is added outside tables, and total only for
    // periods.
    w->kinds = {STAT_MIN, STAT_MEAN, STAT_MAX, STAT_LAST};
    if (w->format != DUMP_FORMAT_TABLE)
        w->kinds.push_back(STAT_SUM);
    if (w->periods)
        w->kinds.push_back(STAT_TOTAL);
    // The shared-key mark and the file column width are needed only in key tables.
    if (!w->periods && w->format == DUMP_FORMAT_TABLE)
        w->shared_mark = vlm_local_bytes(dump_shared_key_mark());
    w->file_width = !w->periods && w->format == DUMP_FORMAT_TABLE ? dump_file_column_width(w->names, w->shared_mark) : 0;
    output_buffer *out = w->out;
    switch (w->format) {
    case DUMP_FORMAT_TABLE:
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
                // Each column is as wide as its default or its label, whichever is wider; for
                // example, the mean takes at least 15.
                const int width = std::max(kind == STAT_MEAN ? mean_width : DUMP_NUMBER_WIDTH, dump_label_width(name));
                w->widths.push_back(width);
                output_text(out, column_gap);
                dump_write_right_aligned(out, name, width);
            }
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
        // Only the array opens here; each group writes its own separator.
        output_char(out, '[');
        break;
    }
}

void write_period_time(output_buffer *out, int64_t seconds)
{
    if (dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH) {
        // A period holds 32-bit times; only the first may start before them.
        char text[DUMP_LOCAL_TIME_LENGTH];
        // The clamp keeps the cast to 32 bits in range for a period starting before INT32_MIN.
        dump_format_local_time(static_cast<int32_t>(std::max<int64_t>(seconds, INT32_MIN)), text);
        output_bytes(out, text, sizeof text);
        return;
    }
    // Otherwise the start is written as UTC calendar text ending in Z; the 48-byte buffer leaves
    // room for a wide year.
    const dump_civil_time c = dump_civil_from_seconds(seconds);
    char text[48];
    const int length = snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(c.year),
                                c.month, c.day, c.hour, c.minute, c.second);
    output_bytes(out, text, static_cast<size_t>(length));
}

// The text of one statistic.
size_t stat_text(const value_stats &s, uint64_t records, stat_kind kind, char *text)
{
    int64_t v = 0;
    switch (kind) {
    case STAT_MEAN:
        return dump_mean_text(s.sum, records, 3, text);
    case STAT_MIN: v = s.low; break;
    case STAT_MAX: v = s.high; break;
    case STAT_LAST: v = s.last; break;
    case STAT_SUM: v = s.sum; break;
    case STAT_TOTAL: v = s.last_total; break;
    }
    return static_cast<size_t>(snprintf(text, 32, "%lld", static_cast<long long>(v)));
}

void write_group(summary_writer *w, const summary_table &table, size_t group)
{
    output_buffer *out = w->out;
    const int64_t id = table.ids[group];
    const uint64_t records = table.records[group];
    const value_stats *stats = table.stats.data() + group * static_cast<size_t>(table.count);
    // Truncating the id to 32 bits gives the key; it is used only when groups are keys.
    const uint32_t key = static_cast<uint32_t>(id);
    std::string joined;
    const char *name = !w->periods ? dump_shown_name(w->names, key, &joined) : nullptr;
    char text[32];
    // The record count text is kept for the count column; text is then reused for each statistic.
    size_t length = static_cast<size_t>(snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(records)));
    switch (w->format) {
    case DUMP_FORMAT_TABLE: {
        if (w->periods)
            write_period_time(out, id);
        else
            dump_write_file_column(out, w->names, key, w->file_width > 0 ? w->file_width : DUMP_KEY_WIDTH, true,
                                   w->shared_mark);
        output_text(out, column_gap);
        write_right(out, text, length, count_width);
        size_t column = 0;
        for (int i = 0; i < w->count; ++i) {
            for (stat_kind kind : w->kinds) {
                length = stat_text(stats[i], records, kind, text);
                output_text(out, column_gap);
                // column advances through widths in the order begin_summary pushed them.
                write_right(out, text, length, w->widths[column++]);
            }
        }
        output_char(out, '\n');
        break;
    }
    case DUMP_FORMAT_CSV:
        if (w->periods) {
            write_period_time(out, id);
        } else {
            dump_write_key(out, key);
            output_char(out, ',');
            // A key with no name leaves the CSV name field empty.
            if (name != nullptr)
                dump_write_csv_bytes(out, name);
        }
        output_char(out, ',');
        output_bytes(out, text, length);
        for (int i = 0; i < w->count; ++i) {
            for (stat_kind kind : w->kinds) {
                output_char(out, ',');
                output_bytes(out, text, stat_text(stats[i], records, kind, text));
            }
        }
        output_char(out, '\n');
        break;
    case DUMP_FORMAT_JSON:
        // The first group has no leading comma; every later one does.
        output_text(out, w->written == 0 ? "\n{" : ",\n{");
        if (w->periods) {
            output_text(out, "\"period\":\"");
            write_period_time(out, id);
            output_char(out, '"');
        } else {
            output_text(out, "\"key\":\"");
            dump_write_key(out, key);
            output_text(out, "\",\"name\":");
            // The name is the first one found for the key, or null when there are no names or none
            // match.
            if (const char *first = w->names != nullptr ? vlm_names_find(w->names, key) : nullptr)
                dump_write_json_string(out, vlm_local_text(first));
            else
                output_text(out, "null");
            dump_write_json_names(out, w->names, key);
        }
        output_text(out, ",\"count\":");
        output_bytes(out, text, length);
        // With labels, values is an object keyed by value name; otherwise it is an array in value
        // order.
        output_text(out, dump_has_labels(w->labels) ? ",\"values\":{" : ",\"values\":[");
        for (int i = 0; i < w->count; ++i) {
            if (i > 0)
                output_char(out, ',');
            if (dump_has_labels(w->labels)) {
                dump_write_json_string(out, vlm_local_text(dump_value_name(w->labels, i).c_str()));
                output_char(out, ':');
            }
            for (size_t k = 0; k < w->kinds.size(); ++k) {
                output_text(out, k == 0 ? "{\"" : ",\"");
                output_text(out, stat_json_names[w->kinds[k]]);
                output_text(out, "\":");
                output_bytes(out, text, stat_text(stats[i], records, w->kinds[k], text));
            }
            output_char(out, '}');
        }
        output_text(out, dump_has_labels(w->labels) ? "}}" : "]}");
        break;
    }
    ++w->written;
}

void end_summary(summary_writer *w)
{
    if (w->format == DUMP_FORMAT_JSON)
        output_text(w->out, w->written > 0 ? "\n]\n" : "]\n");
}

// Whether group a comes before group b in a per-file summary.
struct heavier_first {
    const summary_table *table;
    const vlm_names *names;
    dump_sort_key sort;

    // The sort value's order: negative when a is lighter.
    int compare_weight(size_t a, size_t b) const
    {
        const uint64_t ra = table->records[a], rb = table->records[b];
        // Sorting by count, or having no values, compares record counts; the other sorts use value
        // position 0's statistics.
        if (sort == DUMP_SORT_COUNT || table->count == 0)
            return ra < rb ? -1 : ra > rb;
        const value_stats &sa = table->stats[a * static_cast<size_t>(table->count)];
        const value_stats &sb = table->stats[b * static_cast<size_t>(table->count)];
        switch (sort) {
        case DUMP_SORT_MAX:
            return sa.high < sb.high ? -1 : sa.high > sb.high;
        case DUMP_SORT_LAST:
            return sa.last < sb.last ? -1 : sa.last > sb.last;
        case DUMP_SORT_MEAN: {
            // sa.sum / ra against sb.sum / rb, exactly.
            const __int128 left = static_cast<__int128>(sa.sum) * rb, right = static_cast<__int128>(sb.sum) * ra;
            return left < right ? -1 : left > right;
        }
        case DUMP_SORT_COUNT:
            break;
        }
        return 0;
    }

    std::string shown(size_t group) const
    {
        const uint32_t key = static_cast<uint32_t>(table->ids[group]);
        std::string joined;
        // Falls back to the key's text when no name is shown, so ties still order by what the
        // reader sees.
        if (const char *name = dump_shown_name(names, key, &joined))
            return name;
        char text[VLM_KEY_TEXT_LENGTH];
        return std::string(text, vlm_put_key_text(key, text));
    }

    bool operator()(size_t a, size_t b) const
    {
        const int weight = compare_weight(a, b);
        // A positive weight means a is heavier, so it goes first.
        if (weight != 0)
            return weight > 0;
        const int by_name = shown(a).compare(shown(b));
        if (by_name != 0)
            return by_name < 0;
        // The last tie-break on the key value makes the order total and the sort repeatable.
        return static_cast<uint32_t>(table->ids[a]) < static_cast<uint32_t>(table->ids[b]);
    }
};

// The groups of table (keys), heaviest first, at most top of them (0: all).
std::vector<size_t> heaviest_groups(const summary_table &table, const vlm_names *known, dump_sort_key sort,
                                    uint64_t top)
{
    std::vector<size_t> order(table.ids.size());
    for (size_t g = 0; g < order.size(); ++g)
        order[g] = g;
    const heavier_first before{&table, known, sort};
    // When top is smaller than the number of groups, only the first top places are sorted and the
    // rest are dropped.
    if (top != 0 && top < order.size()) {
        std::partial_sort(order.begin(), order.begin() + static_cast<ptrdiff_t>(top), order.end(), before);
        order.resize(static_cast<size_t>(top));
    } else {
        std::sort(order.begin(), order.end(), before);
    }
    return order;
}

}  // namespace

dump_status dump_show_periods(const store_file_names &files, const vlm_record_selection &selection,
                              const dump_period &period, dump_format format, const dump_value_labels *labels)
{
    period_pass pass;
    pass.table.count = files.count;
    pass.period = period;
    pass.local = dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH;
    if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit_period, &pass) != 0)
        return DUMP_FAILURE;
    output_buffer *const standard_output = output_open_standard();
    summary_writer writer{standard_output, format, files.count, true, labels, nullptr, 0, {}, {}, 0, {}};
    begin_summary(&writer);
    // The map iterates period starts in ascending order, whatever order the records came in.
    for (const auto &group : pass.groups)
        write_group(&writer, pass.table, group.second);
    end_summary(&writer);
    return output_finish(standard_output, DUMP_OK);
}

dump_status dump_period_records(const store_file_names &files, const vlm_record_selection &selection,
                                const dump_period &period, std::vector<int32_t> *records)
{
    period_pass pass;
    pass.table.count = files.count;
    pass.period = period;
    pass.local = dump_shown_time_length() == DUMP_LOCAL_TIME_LENGTH;
    // Cleared before the read, so it stays empty when the read fails.
    records->clear();
    if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit_period, &pass) != 0)
        return DUMP_FAILURE;
    for (const auto &group : pass.groups) {
        const size_t g = group.second;
        const uint64_t n = pass.table.records[g];
        // Each period becomes a record-shaped row: its start as the time word (clamped to 32
        // bits), a zero key word, then each value's rounded mean and last total.
        records->push_back(static_cast<int32_t>(std::max<int64_t>(group.first, INT32_MIN)));
        records->push_back(0);
        for (size_t i = 0; i < static_cast<size_t>(files.count); ++i) {
            const value_stats &s = pass.table.stats[g * static_cast<size_t>(files.count) + i];
            // The mean lies between the lowest and highest value: it fits.
            const int64_t sum = s.sum, half = static_cast<int64_t>(n / 2);
            // Rounds half away from zero; n is at least 1 because a group exists only once it has
            // a record. Example: sum 7 over 2 gives (7 + 1) / 2 = 4, and sum -7 gives -4.
            const int64_t mean = sum >= 0 ? (sum + half) / static_cast<int64_t>(n)
                                          : -((-sum + half) / static_cast<int64_t>(n));
            records->push_back(static_cast<int32_t>(mean));
            records->push_back(s.last_total);
        }
    }
    return DUMP_OK;
}

dump_status dump_heaviest_files(const store_file_names &files, const vlm_record_selection &selection, dump_sort_key sort,
                                uint64_t top, const vlm_names *names, std::vector<uint32_t> *keys)
{
    key_pass pass;
    pass.table.count = files.count;
    if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit_key, &pass) != 0)
        return DUMP_FAILURE;
    keys->clear();
    // An empty name list is treated as none, so ties and labels fall back to key text.
    for (const size_t group : heaviest_groups(pass.table, names != nullptr && names->used > 0 ? names : nullptr,
                                              sort, top))
        keys->push_back(static_cast<uint32_t>(pass.table.ids[group]));
    return DUMP_OK;
}

dump_status dump_show_file_summary(const store_file_names &files, const vlm_record_selection &selection,
                                   dump_sort_key sort, uint64_t top, dump_format format, const vlm_names *names,
                                   const dump_value_labels *labels)
{
    key_pass pass;
    pass.table.count = files.count;
    if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit_key, &pass) != 0)
        return DUMP_FAILURE;
    // As above: an empty name list counts as no names, for both sorting and writing.
    const vlm_names *known = names != nullptr && names->used > 0 ? names : nullptr;
    const std::vector<size_t> order = heaviest_groups(pass.table, known, sort, top);

    output_buffer *const standard_output = output_open_standard();
    summary_writer writer{standard_output, format, files.count, false, labels, known, 0, {}, {}, 0, {}};
    begin_summary(&writer);
    for (size_t group : order)
        write_group(&writer, pass.table, group);
    end_summary(&writer);
    return output_finish(standard_output, DUMP_OK);
}
