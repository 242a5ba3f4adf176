#include "dump/summary/summary_groups.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "dump/read/key_names.h"
#include "dump/summary/value_percentiles.h"
#include "report/key_text.h"
#include "store/store_format.h"

namespace {

// What a pass keeps of one group at one value position while the records
// stream by: small and in one array, group by group, so that a record
// touches one place per value.
struct running_stats {
    int64_t sum;
    int32_t low, high, last, last_total;
};

// The groups met so far, in the order met: an id, a record count, count
// running_stats each and, with percentiles or spark cells, every value of
// their records, group by group and value by value.
struct group_table {
    size_t count = 0;
    bool keep_values = false;
    std::vector<int64_t> ids;
    std::vector<uint64_t> records;
    std::vector<running_stats> stats;         // group * count + position
    std::vector<std::vector<int32_t>> lists;  // group * count + position
};

size_t add_group(group_table *table, int64_t id)
{
    table->ids.push_back(id);
    table->records.push_back(0);
    table->stats.resize(table->stats.size() + table->count);
    if (table->keep_values)
        table->lists.resize(table->lists.size() + table->count);
    return table->ids.size() - 1;
}

void add_record(group_table *table, size_t g, const int32_t *record)
{
    running_stats *stats = table->stats.data() + g * table->count;
    const bool first = table->records[g]++ == 0;
    for (size_t i = 0; i < table->count; ++i) {
        running_stats &s = stats[i];
        const int32_t v = vlm_record_value(record, i);
        if (first) {
            s.sum = v;
            s.low = s.high = v;
        } else {
            s.sum += v;
            s.low = std::min(s.low, v);
            s.high = std::max(s.high, v);
        }
        s.last = v;
        s.last_total = vlm_record_total(record, i);
        if (table->keep_values)
            table->lists[g * table->count + i].push_back(v);
    }
}

// The summary of the groups of table, in the order of groups (indexes
// into table), with their spark cells and percentiles from the kept
// values, which are freed as they are used.
void finish(group_table *table, const std::vector<size_t> &groups, const dump_summary_request &request,
            dump_summary *out)
{
    out->groups.resize(groups.size());
    for (size_t k = 0; k < groups.size(); ++k) {
        const size_t g = groups[k];
        dump_summary_group &group = out->groups[k];
        group.id = table->ids[g];
        group.records = table->records[g];
        group.values.resize(table->count);
        for (size_t i = 0; i < table->count; ++i) {
            const running_stats &r = table->stats[g * table->count + i];
            dump_value_summary &s = group.values[i];
            s.sum = r.sum;
            s.low = r.low;
            s.high = r.high;
            s.last = r.last;
            s.last_total = r.last_total;
            if (!table->keep_values)
                continue;
            std::vector<int32_t> &list = table->lists[g * table->count + i];
            const size_t n = list.size();
            if (request.spark_cells > 0) {
                const size_t cells = std::min(n, static_cast<size_t>(request.spark_cells));
                for (size_t j = 0; j < cells; ++j) {
                    const size_t from = j * n / cells, to = (j + 1) * n / cells;
                    int64_t sum = 0;
                    for (size_t x = from; x < to; ++x)
                        sum += list[x];
                    s.spark.push_back(static_cast<double>(sum) / static_cast<double>(to - from));
                }
            }
            if (request.percentiles) {
                static const int ps[] = {50, 90, 99};
                int64_t found[3];
                dump_percentiles_hundredths(list.data(), n, ps, 3, found);
                s.median = found[0];
                s.p90 = found[1];
                s.p99 = found[2];
            }
            std::vector<int32_t>().swap(list);
        }
    }
}

// Records of one pass go to the group of the previous record while they
// fall in it (records come mostly in time order, and one file's runs
// often follow each other), else to the group looked up.
struct period_pass {
    group_table table;
    dump_period period;
    bool local = false;                // periods of the local calendar
    std::map<int64_t, size_t> groups;  // period start -> group
    bool cached = false;
    int64_t cached_start = 0, cached_next = 0;
    size_t cached_group = 0;
};

void visit_period(void *context, const int32_t *record)
{
    period_pass &pass = *static_cast<period_pass *>(context);
    const int64_t t = vlm_record_time(record);
    if (!pass.cached || t < pass.cached_start || t >= pass.cached_next) {
        dump_period_bounds(pass.period, t, pass.local, &pass.cached_start, &pass.cached_next);
        const auto found = pass.groups.find(pass.cached_start);
        pass.cached_group = found != pass.groups.end() ? found->second
                                                       : (pass.groups[pass.cached_start] =
                                                              add_group(&pass.table, pass.cached_start));
        pass.cached = true;
    }
    add_record(&pass.table, pass.cached_group, record);
}

struct key_pass {
    group_table table;
    std::unordered_map<uint32_t, size_t> groups;  // key -> group
    bool cached = false;
    uint32_t cached_key = 0;
    size_t cached_group = 0;
};

void visit_key(void *context, const int32_t *record)
{
    key_pass &pass = *static_cast<key_pass *>(context);
    const uint32_t key = vlm_record_key(record);
    if (!pass.cached || key != pass.cached_key) {
        const auto found = pass.groups.find(key);
        pass.cached_group = found != pass.groups.end() ? found->second
                                                       : (pass.groups[key] = add_group(&pass.table, key));
        pass.cached_key = key;
        pass.cached = true;
    }
    add_record(&pass.table, pass.cached_group, record);
}

// Whether group a comes before group b in a per-file summary.
struct heavier_first {
    const dump_summary *summary;
    const vlm_names *names;
    dump_sort_key sort;
    size_t position;

    template <typename T>
    static int order(T a, T b)
    {
        return a < b ? -1 : a > b;
    }

    // The sort value's order: negative when a is lighter.
    int compare_weight(const dump_summary_group &a, const dump_summary_group &b) const
    {
        if (sort == DUMP_SORT_COUNT || summary->count == 0)
            return order(a.records, b.records);
        const dump_value_summary &sa = a.values[position], &sb = b.values[position];
        switch (sort) {
        case DUMP_SORT_MAX: return order(sa.high, sb.high);
        case DUMP_SORT_MIN: return order(sa.low, sb.low);
        case DUMP_SORT_LAST: return order(sa.last, sb.last);
        case DUMP_SORT_SUM: return order(sa.sum, sb.sum);
        case DUMP_SORT_MEDIAN: return order(sa.median, sb.median);
        case DUMP_SORT_P90: return order(sa.p90, sb.p90);
        case DUMP_SORT_P99: return order(sa.p99, sb.p99);
        case DUMP_SORT_MEAN:
            // sa.sum / a.records against sb.sum / b.records, exactly.
            return order(static_cast<__int128>(sa.sum) * b.records, static_cast<__int128>(sb.sum) * a.records);
        case DUMP_SORT_COUNT:
            break;
        }
        return 0;
    }

    std::string shown(const dump_summary_group &group) const
    {
        const uint32_t key = static_cast<uint32_t>(group.id);
        std::string joined;
        if (const char *name = dump_shown_name(names, key, &joined))
            return name;
        char text[VLM_KEY_TEXT_LENGTH];
        return std::string(text, vlm_put_key_text(key, text));
    }

    bool operator()(size_t ia, size_t ib) const
    {
        const dump_summary_group &a = summary->groups[ia], &b = summary->groups[ib];
        const int weight = compare_weight(a, b);
        if (weight != 0)
            return weight > 0;
        const int by_name = shown(a).compare(shown(b));
        if (by_name != 0)
            return by_name < 0;
        return static_cast<uint32_t>(a.id) < static_cast<uint32_t>(b.id);
    }
};

}  // namespace

dump_status dump_summarise_periods(const store_file_names &files, const vlm_record_selection &selection,
                                   const dump_period &period, bool local, const dump_summary_request &request,
                                   dump_summary *out)
{
    *out = dump_summary();
    out->count = files.count;
    period_pass pass;
    pass.table.count = static_cast<size_t>(files.count);
    pass.table.keep_values = request.percentiles || request.spark_cells > 0;
    pass.period = period;
    pass.local = local;
    if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit_period, &pass) != 0)
        return DUMP_FAILURE;
    // Oldest first: the groups in the order of their periods' starts.
    std::vector<size_t> groups;
    groups.reserve(pass.groups.size());
    for (const auto &group : pass.groups)
        groups.push_back(group.second);
    finish(&pass.table, groups, request, out);
    return DUMP_OK;
}

dump_status dump_summarise_files(const store_file_names &files, const vlm_record_selection &selection,
                                 const dump_summary_request &request, dump_summary *out)
{
    *out = dump_summary();
    out->count = files.count;
    key_pass pass;
    pass.table.count = static_cast<size_t>(files.count);
    pass.table.keep_values = request.percentiles || request.spark_cells > 0;
    if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit_key, &pass) != 0)
        return DUMP_FAILURE;
    std::vector<size_t> groups(pass.table.ids.size());
    for (size_t g = 0; g < groups.size(); ++g)
        groups[g] = g;
    finish(&pass.table, groups, request, out);
    return DUMP_OK;
}

std::vector<size_t> dump_rank_files(const dump_summary &summary, const vlm_names *names, dump_sort_key sort,
                                    int position, uint64_t top)
{
    std::vector<size_t> order(summary.groups.size());
    for (size_t g = 0; g < order.size(); ++g)
        order[g] = g;
    const heavier_first before{&summary, names, sort, static_cast<size_t>(std::max(position, 0))};
    if (top != 0 && top < order.size()) {
        std::partial_sort(order.begin(), order.begin() + static_cast<ptrdiff_t>(top), order.end(), before);
        order.resize(static_cast<size_t>(top));
    } else {
        std::sort(order.begin(), order.end(), before);
    }
    return order;
}
