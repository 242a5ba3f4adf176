/*
 * Builds a dump_chart from a store's records in two passes over them. dump_compute_chart sets up a
 * store_pass that says which values become panels and which keys become file series, then makes
 * the panels. It runs measure over the records to count them, find their first and last times and
 * measure each series. Once dump_chart_set_times has fixed the time range, each series is started
 * with one column per plot pixel, and gather adds each record's value to the column of its time.
 * Records come from the store or, per period, from period records computed up front.
 */
#include "dump/chart/chart_passes.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <vector>

#include "dump/chart/chart_series.h"
#include "dump/chart/svg_writer.h"
#include "dump/read/key_names.h"
#include "dump/summary/name_prefix.h"
#include "dump/summary/record_summary.h"
#include "dump/text/dump_text.h"
#include "dump/text/say.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/store_format.h"

namespace {

// What both passes over a store's records share.
struct store_pass {
    bool values;                 // chart the values (one key), not the running totals
    std::vector<size_t> picked;  // the 0-based value of each panel
    // With file series (by_file): the series of each charted key; other
    // keys' records are passed over.
    bool by_file = false;
    std::unordered_map<uint32_t, size_t> series_of;
    // The chart being filled; measure and gather write into its panels' series.
    dump_chart *chart;
    // Counted in measure only; 0 after it means there is nothing to chart.
    uint64_t records = 0;
    // Start at the extremes so the first charted record sets both.
    int64_t first_time = INT64_MAX, last_time = INT64_MIN;
    // Set before gather to the plot's width in pixels, one column per pixel.
    int columns = 0;
};

// The record's value, or running total, at the panel's 0-based position, as pass.values chooses.
int32_t picked_value(const store_pass &pass, const int32_t *record, size_t panel)
{
    const size_t i = pass.picked[panel];
    return pass.values ? vlm_record_value(record, i) : vlm_record_total(record, i);
}

// The series of record in each panel: 0, or its file's; false when the
// record is not charted.
bool series_of_record(const store_pass &pass, const int32_t *record, size_t *series)
{
    *series = 0;
    // Without file series every record goes to the single series 0.
    if (!pass.by_file)
        return true;
    // Records whose key was not asked for are left out of both passes.
    const auto found = pass.series_of.find(vlm_record_key(record));
    if (found == pass.series_of.end())
        return false;
    *series = found->second;
    return true;
}

void measure(void *context, const int32_t *record)
{
    store_pass &pass = *static_cast<store_pass *>(context);
    size_t s = 0;
    if (!series_of_record(pass, record, &s))
        return;
    // Only charted records count towards records and the time range.
    ++pass.records;
    pass.first_time = std::min<int64_t>(pass.first_time, vlm_record_time(record));
    pass.last_time = std::max<int64_t>(pass.last_time, vlm_record_time(record));
    for (size_t p = 0; p < pass.picked.size(); ++p)
        chart_series_measure(&pass.chart->panels[p].series[s], picked_value(pass, record, p));
}

void gather(void *context, const int32_t *record)
{
    store_pass &pass = *static_cast<store_pass *>(context);
    size_t s = 0;
    if (!series_of_record(pass, record, &s))
        return;
    // The column depends on the time range set after measure, so gather must follow
    // dump_chart_set_times and chart_series_start.
    const int column = chart_column_of(vlm_record_time(record), pass.chart->time_from, pass.chart->time_span,
                                       pass.columns);
    for (size_t p = 0; p < pass.picked.size(); ++p)
        chart_series_add(&pass.chart->panels[p].series[s], column, picked_value(pass, record, p));
}

// The panel of value i (0-based): its series's name and its unit.
chart_panel value_panel(size_t i, bool values, const QStringList *names)
{
    chart_panel panel;
    // One series, until make_file_series replaces it with one per file.
    panel.series.resize(1);
    const QString label = names != nullptr && i < static_cast<size_t>(names->size())
                              ? names->at(static_cast<qsizetype>(i))
                              : QString();
    // A labelled value is named by its label; its running total is "total"
    // and the label.
    QString name = QString::number(i + 1);
    const bool labelled = !label.trimmed().isEmpty();
    // chart_split_label divides the label into the series name and the panel's unit.
    if (labelled)
        chart_split_label(label, &name, &panel.unit);
    if (values && labelled)
        panel.series[0].name = name;
    else if (values)
        panel.series[0].name = dump_say(VLM_TR("Dump", "value %1", "legend of a chart line; %1 is a number"), {name});
    else
        panel.series[0].name = dump_say(VLM_TR("Dump", "total %1", "legend of a chart line; %1 is a number"), {name});
    return panel;
}

// The directory every name of the files of keys lies below (name_prefix.h),
// said once in the chart's subtitle and left out of each legend.
std::string files_directory(const std::vector<uint32_t> &keys, const vlm_names *names)
{
    // A key may have several names, reached through vlm_names_next, and all of them count.
    std::vector<const char *> all;
    for (const uint32_t key : keys)
        for (const char *name = names != nullptr ? vlm_names_find(names, key) : nullptr; name != nullptr;
             name = vlm_names_next(names, name))
            all.push_back(name);
    return dump_common_directory(all);
}

// Turns a value's panel into one series per file of keys, in their order,
// each named by its file (names, may be null, else its key) without
// directory, and the value; a shared key's names are joined and marked
// after the value.
void make_file_series(chart_panel *panel, const std::vector<uint32_t> &keys, const vlm_names *names,
                      const std::string &directory)
{
    const QString value_name = panel->series[0].name;
    // Series s belongs to keys[s]; every series starts empty here.
    panel->series.assign(keys.size(), chart_series());
    for (size_t s = 0; s < keys.size(); ++s) {
        std::string shown;
        int count = 0;
        for (const char *name = names != nullptr ? vlm_names_find(names, keys[s]) : nullptr; name != nullptr;
             name = vlm_names_next(names, name))
            shown += (count++ > 0 ? " | " : "") + std::string(name + directory.size());
        panel->series[s].name = dump_say(
            VLM_TR("Dump", "%1 (%2)", "legend of a file's line; %1 is a file name, %2 a value's name"),
            {count > 0 ? dump_value(dump_name_text(shown.c_str())) : dump_value(vlm_key_arg(keys[s])), value_name});
        // A key with more than one name is marked as shared after the value's name.
        if (count > 1)
            panel->series[s].name += QLatin1Char(' ') + dump_shared_key_mark();
    }
}

// The chart's title: the one asked for, else one that says what is charted.
QString chart_title(const store_file_names &files, const char *file_name, const dump_chart_request &request)
{
    // An asked title wins; otherwise period charts come first (naming the file when there is one),
    // then file keys, one file, and last the running totals.
    if (request.title != nullptr)
        return vlm_local_text(request.title);
    const char *store = files.label.c_str();
    if (request.every != nullptr) {
        const QString period = QString::fromLatin1(dump_period_text(*request.every).c_str());
        if (file_name != nullptr)
            return dump_say(VLM_TR("Dump", "Means per %1 of %2 in %3",
                                   "chart title; %1 is a period (1d, 1w...), %2 a file name, %3 a store name"),
                            {period, vlm_bytes_arg(file_name), vlm_bytes_arg(store)});
        return dump_say(
            VLM_TR("Dump", "Means per %1 of %2", "chart title; %1 is a period (1d, 1w...), %2 a store name"),
            {period, vlm_bytes_arg(store)});
    }
    if (request.file_keys != nullptr)
        return vlm_message_text(
            vlm_msg(VLM_TR("Dump", "Values of the heaviest files in %1", "chart title; %1 is a store name"),
                    {vlm_bytes_arg(store)}));
    if (file_name != nullptr)
        return vlm_message_text(
            vlm_msg(VLM_TR("Dump", "Values of %1 in %2", "chart title; %1 is a file name, %2 a store name"),
                    {vlm_bytes_arg(file_name), vlm_bytes_arg(store)}));
    return vlm_message_text(
        vlm_msg(VLM_TR("Dump", "Running totals of %1", "chart title; %1 is a store name"), {vlm_bytes_arg(store)}));
}

// The chart's subtitle: how many records (or periods) from when to when,
// and the directory every charted file lies below, if there is one.
QString chart_subtitle(const store_pass &pass, bool periods, const std::string &directory)
{
    char first[DUMP_LOCAL_TIME_LENGTH], last[DUMP_LOCAL_TIME_LENGTH];
    // Times are narrowed to int32_t for dump_format_shown_time; only dump_shown_time_length()
    // characters of each buffer are used.
    dump_format_shown_time(static_cast<int32_t>(pass.first_time), first);
    dump_format_shown_time(static_cast<int32_t>(pass.last_time), last);
    const int length = dump_shown_time_length();
    QString subtitle = dump_say(
        periods ? VLM_TR("Dump", "periods: %1, from %2 to %3", "chart subtitle; %1 is a number, %2 and %3 time stamps")
                : VLM_TR("Dump", "records: %1, from %2 to %3", "chart subtitle; %1 is a number, %2 and %3 time stamps"),
        {vlm_number_arg(static_cast<int64_t>(pass.records)), QString::fromLatin1(first, length),
         QString::fromLatin1(last, length)});
    if (!directory.empty())
        subtitle += dump_say(VLM_TR("Dump", "; files in %1",
                                    "added to a chart's subtitle; %1 is the directory that "
                                    "every file charted lies below, left out of their names"),
                             {dump_name_text(directory.c_str())});
    return subtitle;
}

}  // namespace

dump_status dump_compute_chart(const store_file_names &files, const vlm_record_selection &selection,
                               const char *file_name, const dump_chart_request &request, dump_chart *out)
{
    dump_chart &chart = *out;
    // Resets every field, so an out that is reused starts empty.
    chart = dump_chart();
    chart.width = request.width;
    chart.height = request.height;
    chart.title = chart_title(files, file_name, request);

    store_pass pass;
    // One file, a period or file keys chart values; otherwise the running totals of every value
    // are charted.
    pass.values = file_name != nullptr || request.every != nullptr || request.file_keys != nullptr;
    pass.chart = &chart;
    pass.by_file = request.file_keys != nullptr;
    // Each key gets the next series index, in the order of the list.
    if (pass.by_file)
        for (const uint32_t key : *request.file_keys)
            pass.series_of.emplace(key, pass.series_of.size());
    // Per period, the chart's records are the periods' (few: held in memory).
    std::vector<int32_t> period_records;
    // The period records are computed before either pass, and a failure there ends the chart.
    if (request.every != nullptr && dump_period_records(files, selection, *request.every, &period_records) != DUMP_OK)
        return DUMP_FAILURE;
    const size_t record_words = vlm_record_words(files.count);
    // Runs visit over the store's records, or over the period records one record_words stride at a
    // time; both passes go through it, so they see the same records. vlm_for_each_record returning
    // 0 counts as success.
    const auto each_record = [&](vlm_record_visitor visit) {
        if (request.every == nullptr)
            return vlm_for_each_record(files.db_name.c_str(), files.count, selection, visit, &pass) == 0;
        for (size_t at = 0; at < period_records.size(); at += record_words)
            visit(&pass, period_records.data() + at);
        return true;
    };
    for (const int position : request.values) {
        // Positions are 1-based, from 1 to files.count; one outside that range reports an error
        // and returns DUMP_FAILURE before any record is read.
        if (position < 1 || position > files.count) {
            vlm_report_error(vlm_message_text(
                vlm_msg(VLM_TR("Dump", "The chart cannot show value %1: store %2 has %3 values",
                               "%1 and %3 are numbers; %2 is a store name"),
                        {vlm_number_arg(position), vlm_bytes_arg(files.label.c_str()), vlm_number_arg(files.count)})));
            return DUMP_FAILURE;
        }
        pass.picked.push_back(static_cast<size_t>(position - 1));
    }
    // No values asked: every value, in order.
    if (request.values.empty())
        for (int i = 0; i < files.count; ++i)
            pass.picked.push_back(static_cast<size_t>(i));
    // Beyond DUMP_CHART_MOST_PANELS (24) the rest are dropped and the footer tells how many: 30
    // values give "6 more values not shown".
    if (pass.picked.size() > DUMP_CHART_MOST_PANELS) {
        chart.footer = vlm_message_text(
            vlm_msg(VLM_TR("Dump", "%1 more values not shown: pick them with --values",
                           "under a chart; %1 is a number; do not translate --values"),
                    {vlm_number_arg(static_cast<int64_t>(pass.picked.size() - DUMP_CHART_MOST_PANELS))}));
        pass.picked.resize(DUMP_CHART_MOST_PANELS);
    }
    // Computed once, for both the legends and the subtitle.
    const std::string directory =
        request.file_keys != nullptr ? files_directory(*request.file_keys, request.names) : std::string();
    for (const size_t i : pass.picked) {
        chart.panels.push_back(value_panel(i, pass.values, request.value_names));
        if (request.file_keys != nullptr)
            make_file_series(&chart.panels.back(), *request.file_keys, request.names, directory);
    }

    // The first pass yields the count and the time range, both needed before columns can be
    // placed.
    if (!each_record(measure))
        return DUMP_FAILURE;
    // With no records only a note is set: no subtitle, no times and no second pass.
    if (pass.records == 0) {
        chart.note = vlm_translated(VLM_TR("Dump", "No records to chart", "shown in place of an empty chart"));
    } else {
        chart.subtitle = chart_subtitle(pass, request.every != nullptr, directory);
        dump_chart_set_times(&chart, pass.first_time, pass.last_time);
        // Panels are empty only when the store has no values, since asked positions need
        // files.count of at least 1.
        if (chart.panels.empty()) {
            chart.note = vlm_translated(VLM_TR("Dump", "No values to chart: the store's records hold none",
                                               "shown in place of an empty chart"));
        } else {
            // The columns and chart_series_start must come before gather adds to any series.
            pass.columns = dump_chart_plot_width(chart.width);
            for (chart_panel &panel : chart.panels)
                for (chart_series &series : panel.series)
                    chart_series_start(&series, pass.columns);
            if (!each_record(gather))
                return DUMP_FAILURE;
        }
    }
    return DUMP_OK;
}

dump_status dump_write_svg(const store_file_names &files, const vlm_record_selection &selection, const char *file_name,
                           const dump_chart_request &request)
{
    dump_chart chart;
    if (dump_compute_chart(files, selection, file_name, request, &chart) != DUMP_OK)
        return DUMP_FAILURE;
    // The chart is written only when computing it succeeded.
    return dump_write_chart(chart, request.svg_name);
}
