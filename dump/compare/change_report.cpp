/*
 * Compares two ranges of one store, key by key and value by value. dump_compare_ranges first
 * resolves each range, which is either a time span or a numbered build. It then reads the selected
 * records once through visit_range_record into range_pass and turns each key and value index into
 * a dump_change_row. Each row holds a median and a 90th percentile per side, and rows present in
 * both ranges also get a change, a percent and a rank-sum test. The rows are sorted for display,
 * and dump_most_changed then picks the indexes of the largest changes among the rows present in
 * both ranges.
 */
#include "dump/compare/change_report.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "dump/compare/sample_ranks.h"
#include "dump/read/key_names.h"
#include "dump/summary/value_percentiles.h"
#include "dump/text/dump_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "report/key_text.h"
#include "store/store_format.h"

namespace {

// The values of each key met in either range: slot by slot, count vectors
// per side.
struct range_pass {
    // The number of values per record (files.count) and the stride of the value vectors.
    int count = 0;
    // The report's sides, whose record and file counts grow as records arrive.
    dump_change_side *before = nullptr, *after = nullptr;
    // Maps each key to its slot; slots are given out in the order keys are first met.
    std::unordered_map<uint32_t, size_t> key_slots;
    std::vector<uint32_t> keys;                // per slot
    // Value i of slot s sits at s * count + i. With count 3, value 1 of slot 2 is vector 7.
    std::vector<std::vector<int32_t>> values[2];  // [side][slot * count + value]
    // One byte per slot, so that each side counts a key's file only once.
    std::vector<uint8_t> seen[2];              // [side][slot]: a record in the range
};

// A bound that is not set is open; a bound that is set is inclusive.
bool in_side(const dump_change_side &side, int64_t t)
{
    return (!side.has_from || t >= side.from) && (!side.has_to || t <= side.to);
}

void visit_range_record(void *context, const int32_t *record)
{
    range_pass &pass = *static_cast<range_pass *>(context);
    const int64_t t = vlm_record_time(record);
    // When the ranges overlap, a record can fall in both sides, and it then counts in each.
    const bool sides[2] = {in_side(*pass.before, t), in_side(*pass.after, t)};
    if (!sides[0] && !sides[1])
        return;
    const uint32_t key = vlm_record_key(record);
    // emplace leaves an existing slot as it is. A new key gets the next slot, plus count empty
    // vectors and an unseen mark on both sides, even when only one side holds the record.
    const auto found = pass.key_slots.emplace(key, pass.keys.size());
    const size_t slot = found.first->second;
    if (found.second) {
        pass.keys.push_back(key);
        for (int s = 0; s < 2; ++s) {
            pass.values[s].resize(pass.values[s].size() + static_cast<size_t>(pass.count));
            pass.seen[s].push_back(0);
        }
    }
    for (int s = 0; s < 2; ++s) {
        if (!sides[s])
            continue;
        dump_change_side &side = s == 0 ? *pass.before : *pass.after;
        ++side.records;
        if (!pass.seen[s][slot]) {
            pass.seen[s][slot] = 1;
            ++side.files;
        }
        // Each of the record's values is appended unsorted; dump_compare_ranges sorts the vectors
        // later.
        for (int i = 0; i < pass.count; ++i)
            pass.values[s][slot * static_cast<size_t>(pass.count) + static_cast<size_t>(i)].push_back(
                vlm_record_value(record, static_cast<size_t>(i)));
    }
}

// The count is always set. The median and the 90th percentile are filled only when there are
// values, and otherwise keep their defaults. The percentile routine is given a copy of the input.
dump_side_stats side_stats(const std::vector<int32_t> &sorted)
{
    dump_side_stats stats;
    stats.count = sorted.size();
    if (!sorted.empty()) {
        std::vector<int32_t> values(sorted);
        static const int ps[] = {50, 90};
        int64_t out[2];
        dump_percentiles_hundredths(values.data(), values.size(), ps, 2, out);
        stats.median = out[0];
        stats.p90 = out[1];
    }
    return stats;
}

// Fills the change, the test and the flag of a row present in both ranges.
void judge(dump_change_row *row, const std::vector<int32_t> &before, const std::vector<int32_t> &after)
{
    // The change is the after median minus the before median, and the percent is given in tenths
    // of |before median|, rounded half up on its magnitude. For example, before 200 and after 230
    // give a change of 30 and (30*1000+100)/200 = 150 tenths, which is 15.0%.
    row->change = row->after.median - row->before.median;
    const int64_t base = std::llabs(static_cast<long long>(row->before.median));
    // A before median of zero gives no percent; order_of ranks such rows by the sign of the change
    // instead.
    row->has_percent = base != 0;
    if (row->has_percent) {
        const int64_t magnitude = (std::llabs(static_cast<long long>(row->change)) * 1000 + base / 2) / base;
        row->percent_tenths = row->change < 0 ? -magnitude : magnitude;
    }
    // A row is tested only when each side holds at least dump_change_min_samples values; otherwise
    // it stays unflagged.
    row->tested = before.size() >= dump_change_min_samples && after.size() >= dump_change_min_samples;
    if (!row->tested)
        return;
    row->p_value = dump_rank_sum_p(before.data(), before.size(), after.data(), after.size());
    // A row is flagged only when the p-value is under dump_change_significance and |change| is at
    // least dump_change_min_effect times |before median|. A positive change reads as slower. With
    // a zero base, any nonzero change counts as large.
    const bool large = row->change != 0 && static_cast<double>(std::llabs(static_cast<long long>(row->change))) >=
                                               dump_change_min_effect * static_cast<double>(base);
    if (row->p_value < dump_change_significance && large)
        row->flag = row->change > 0 ? DUMP_CHANGE_SLOWER : DUMP_CHANGE_FASTER;
}

// The relative change as an order: a rise from 0 above every finite one.
struct change_order {
    int rank;         // 1: rise from 0, 0: finite, -1: fall from 0
    int64_t tenths;
};

// Rows with a percent get rank 0 and are ordered by their tenths. Rows with a zero base get 1 for
// a rise, -1 for a fall and 0 for no change.
change_order order_of(const dump_change_row &row)
{
    if (row.has_percent)
        return {0, row.percent_tenths};
    return {row.change > 0 ? 1 : row.change < 0 ? -1 : 0, 0};
}

// Uses the store's name for the key when there is one; otherwise the key is written out as key
// text.
std::string shown_name(const vlm_names *names, uint32_t key)
{
    std::string joined;
    if (const char *name = dump_shown_name(names, key, &joined))
        return name;
    char text[VLM_KEY_TEXT_LENGTH];
    return std::string(text, vlm_put_key_text(key, text));
}

// Resolves a range into side, reporting a build the store does not hold.
bool resolve(const dump_time_range &range, const std::vector<dump_build> &builds, const store_file_names &files,
             int64_t gap, dump_change_side *side)
{
    // A time range is copied into the side unchanged.
    if (!range.is_build) {
        side->has_from = range.has_from;
        side->from = range.from;
        side->has_to = range.has_to;
        side->to = range.to;
        return true;
    }
    // A build range takes the first and last record times of the named build as inclusive bounds,
    // and the side keeps the build's number.
    const dump_build *build = dump_named_build(builds, range);
    if (build == nullptr) {
        vlm_report_error(vlm_message_text(vlm_msg(VLM_TR("Dump",
                                                         "build:%1 names no build of %2, which holds %3 (runs of "
                                                         "records separated by more than %4 seconds)",
                                                         "%1 is a build number as given; %2 a store name; %3 a "
                                                         "number of builds; %4 a number of seconds; keep build:%1"),
                                                  {vlm_number_arg(range.build), vlm_bytes_arg(files.label.c_str()),
                                                   vlm_number_arg(builds.size()), vlm_number_arg(gap)})));
        return false;
    }
    side->build = build->number;
    side->has_from = side->has_to = true;
    side->from = build->start;
    side->to = build->end;
    return true;
}

}  // namespace

dump_status dump_compare_ranges(const store_file_names &files, const vlm_record_selection &selection,
                                const dump_time_range &before, const dump_time_range &after, int64_t gap,
                                const vlm_names *names, dump_change_report *report)
{
    *report = dump_change_report();
    report->count = files.count;
    std::vector<dump_build> builds;
    if (before.is_build || after.is_build) {
        // Builds are runs of the whole store, whatever file is asked for.
        if (dump_find_builds(files, vlm_record_selection(), gap, &builds) != DUMP_OK)
            return DUMP_FAILURE;
    }
    // The before range is resolved first, so when both ranges name missing builds, only the before
    // one is reported.
    if (!resolve(before, builds, files, gap, &report->before) || !resolve(after, builds, files, gap, &report->after))
        return DUMP_FAILURE;

    range_pass pass;
    pass.count = files.count;
    pass.before = &report->before;
    pass.after = &report->after;
    // A single read of the store fills both sides.
    if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit_range_record, &pass) != 0)
        return DUMP_FAILURE;

    // Gives one row per slot and value index. A key that only one side holds is marked NEW (absent
    // before) or GONE (absent after), and no change is judged for it.
    const size_t count = static_cast<size_t>(files.count);
    for (size_t slot = 0; slot < pass.keys.size(); ++slot) {
        for (size_t i = 0; i < count; ++i) {
            std::vector<int32_t> &b = pass.values[0][slot * count + i];
            std::vector<int32_t> &a = pass.values[1][slot * count + i];
            std::sort(b.begin(), b.end());
            std::sort(a.begin(), a.end());
            dump_change_row row;
            row.key = pass.keys[slot];
            row.value = static_cast<int>(i);
            row.presence = !pass.seen[0][slot] ? DUMP_PRESENT_NEW : !pass.seen[1][slot] ? DUMP_PRESENT_GONE
                                                                                        : DUMP_PRESENT_BOTH;
            row.before = side_stats(b);
            row.after = side_stats(a);
            if (row.presence == DUMP_PRESENT_BOTH)
                judge(&row, b, a);
            report->rows.push_back(row);
            // The values are no longer needed: free them as the rows grow.
            std::vector<int32_t>().swap(b);
            std::vector<int32_t>().swap(a);
        }
    }

    // Names are looked up once per key for the order.
    std::unordered_map<uint32_t, std::string> shown;
    for (const uint32_t key : pass.keys)
        shown.emplace(key, shown_name(names != nullptr && names->used > 0 ? names : nullptr, key));
    // Rows are ordered first by their presence value. Among rows present in both ranges, tested
    // rows come first, then rises from zero, then larger percents, then larger raw changes. Ties
    // fall back to the shown name, then the key, then the value index.
    std::stable_sort(report->rows.begin(), report->rows.end(),
                     [&shown](const dump_change_row &x, const dump_change_row &y) {
                         if (x.presence != y.presence)
                             return x.presence < y.presence;
                         if (x.presence == DUMP_PRESENT_BOTH) {
                             if (x.tested != y.tested)
                                 return x.tested;
                             const change_order ox = order_of(x), oy = order_of(y);
                             if (ox.rank != oy.rank)
                                 return ox.rank > oy.rank;
                             if (ox.tenths != oy.tenths)
                                 return ox.tenths > oy.tenths;
                             if (x.change != y.change)
                                 return x.change > y.change;
                         }
                         const int by_name = shown.at(x.key).compare(shown.at(y.key));
                         if (by_name != 0)
                             return by_name < 0;
                         if (x.key != y.key)
                             return x.key < y.key;
                         return x.value < y.value;
                     });
    return DUMP_OK;
}

// Returns the indexes of rows present in both ranges, with flagged rows first and then by the size
// of the change in either direction, cut to top. A top of zero gives an empty list, and the stable
// sort keeps the report's order among ties.
std::vector<size_t> dump_most_changed(const dump_change_report &report, size_t top)
{
    std::vector<size_t> order;
    for (size_t r = 0; r < report.rows.size(); ++r)
        if (report.rows[r].presence == DUMP_PRESENT_BOTH)
            order.push_back(r);
    auto size_of = [&report](size_t r) {
        const dump_change_row &row = report.rows[r];
        const change_order o = order_of(row);
        // Sizes ignore the direction of the change. For example, -25.0% (-250 tenths) outranks
        // +10.0%, and any change from a zero base outranks every finite percent.
        return change_order{std::abs(o.rank), o.tenths < 0 ? -o.tenths : o.tenths};
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const bool fx = report.rows[x].flag != DUMP_CHANGE_NONE, fy = report.rows[y].flag != DUMP_CHANGE_NONE;
        if (fx != fy)
            return fx;
        const change_order ox = size_of(x), oy = size_of(y);
        if (ox.rank != oy.rank)
            return ox.rank > oy.rank;
        return ox.tenths > oy.tenths;
    });
    if (order.size() > top)
        order.resize(top);
    return order;
}
