// vlm_dump: lists, summarises, compares, charts, reports (HTML), exports,
// imports, ships, checks and repairs Velmora stores. The command line is
// read once into a command (command_of), and the table below says for each
// command the function that runs it and what it needs made first
// (dump_program.h): a store selected, its directories writable, its
// records, labels and names. --ship runs vlm_ship (ship_command.h).
#include <QCoreApplication>
#include <string>
#include <vector>

#include "dump/admin/check_store.h"
#include "dump/admin/list_stores.h"
#include "dump/chart/change_chart.h"
#include "dump/chart/chart_passes.h"
#include "dump/cli/command_requests.h"
#include "dump/cli/dump_options.h"
#include "dump/cli/export_request_of.h"
#include "dump/cli/import_request_of.h"
#include "dump/compare/build_listing.h"
#include "dump/compare/change_report.h"
#include "dump/compare/change_writers.h"
#include "dump/dump_program.h"
#include "dump/export/latest_exposition.h"
#include "dump/export/metric_export.h"
#include "dump/html/html_report.h"
#include "dump/import/import_csv.h"
#include "dump/read/key_names.h"
#include "dump/read/value_labels.h"
#include "dump/records/record_commands.h"
#include "dump/ship_command.h"
#include "dump/summary/record_summary.h"
#include "dump/summary/summary_sort.h"
#include "dump/text/dump_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "report/message_text.h"

namespace {

// The files --by=file --svg draws without --top.
const uint64_t dump_chart_default_files = 10;

// What a command line asks vlm_dump to do: one row of the table each.
enum dump_command {
    COMMAND_LIST,                // --list
    COMMAND_IMPORT,              // --import
    COMMAND_KEY_OF_NAME,         // --key-of without a store
    COMMAND_KEY_OF_STORE,        // --key-of with a store: and the names that share the key
    COMMAND_HTML_EVERY_STORE,    // --html without a store
    COMMAND_HTML,                // --html with a store
    COMMAND_SHIP,                // --ship
    COMMAND_CHECK,               // --check
    COMMAND_REPAIR,              // --repair [--names]
    COMMAND_SET_LABELS,          // --set-labels
    COMMAND_BUILDS,              // --builds
    COMMAND_CHANGES,             // --before --after
    COMMAND_CHANGE_CHART,        // --before --after --svg
    COMMAND_LATEST_EXPOSITION,   // --latest --openmetrics
    COMMAND_LATEST,              // --latest
    COMMAND_CHART,               // --svg
    COMMAND_PERIODS,             // --every
    COMMAND_EXPORT,              // --openmetrics, --influx
    COMMAND_FILE_SUMMARY,        // --by=file
    COMMAND_RECORDS,             // the records (the default)
};

// The command of options (not --help nor --version, answered before).
// Options that other commands would take as well (--before with --latest,
// say) go to the first command below that takes them.
dump_command command_of(const dump_options &options)
{
    const bool store_named = options.metric != nullptr || options.store_path != nullptr;
    switch (options.mode) {
    case DUMP_MODE_LIST: return COMMAND_LIST;
    case DUMP_MODE_IMPORT: return COMMAND_IMPORT;
    case DUMP_MODE_KEY_OF: return store_named ? COMMAND_KEY_OF_STORE : COMMAND_KEY_OF_NAME;
    case DUMP_MODE_HTML: return store_named ? COMMAND_HTML : COMMAND_HTML_EVERY_STORE;
    case DUMP_MODE_SHIP: return COMMAND_SHIP;
    case DUMP_MODE_CHECK: return COMMAND_CHECK;
    case DUMP_MODE_REPAIR: return COMMAND_REPAIR;
    case DUMP_MODE_SET_LABELS: return COMMAND_SET_LABELS;
    case DUMP_MODE_BUILDS: return COMMAND_BUILDS;
    default: break;
    }
    if (options.has_before)
        return options.mode == DUMP_MODE_SVG ? COMMAND_CHANGE_CHART : COMMAND_CHANGES;
    if (options.mode == DUMP_MODE_LATEST)
        return options.export_format == DUMP_EXPORT_OPENMETRICS ? COMMAND_LATEST_EXPOSITION : COMMAND_LATEST;
    if (options.mode == DUMP_MODE_SVG)
        return COMMAND_CHART;
    if (options.has_every)
        return COMMAND_PERIODS;
    if (options.export_format != DUMP_EXPORT_NONE)
        return COMMAND_EXPORT;
    if (options.by_file)
        return COMMAND_FILE_SUMMARY;
    return COMMAND_RECORDS;
}

// The order of --by=file: --sort's statistic of the value it names. A
// value the store does not have is reported (DUMP_USAGE).
dump_status file_order(const dump_summary_request &summary, int count, const dump_value_labels &labels,
                       dump_file_order *order)
{
    order->sort = summary.sort;
    order->position = dump_sort_value_position(summary.sort_value, count, &labels);
    if (order->position >= 0)
        return DUMP_OK;
    std::string names;
    for (int i = 0; i < count; ++i)
        names += (i > 0 ? ", " : "") + dump_value_name(&labels, i);
    const vlm_message message =
        count == 0 ? vlm_msg(VLM_TR("Dump", "Error: --sort names value %1, but the store holds no values\n",
                                    "%1 is what the user gave; do not translate --sort"),
                             {vlm_bytes_arg(summary.sort_value)})
                   : vlm_msg(VLM_TR("Dump",
                                    "Error: --sort names value %1, which the store does not have: give a number "
                                    "from 1 to %2 or one of %3\n",
                                    "%1 is what the user gave, %2 the number of values, %3 the value names "
                                    "joined by commas; do not translate --sort"),
                             {vlm_bytes_arg(summary.sort_value), vlm_number_arg(count), vlm_bytes_arg(names.c_str())});
    print_to_stream(vlm_message_text(message), stderr);
    dump_print_help_hint();
    return DUMP_USAGE;
}

// The commands without a store of their own.

dump_status list_command(const dump_command_input &in)
{
    return dump_list_stores(in.options->format);
}

dump_status import_command(const dump_command_input &in)
{
    return dump_import_store(dump_import_request_of(*in.options));
}

// With a store or without (in.files null).
dump_status key_of_command(const dump_command_input &in)
{
    return dump_show_key_of(in.files, in.options->key_of);
}

dump_status html_every_store_command(const dump_command_input &in)
{
    return dump_html_every_store(dump_html_request_of(*in.options));
}

dump_status ship_command(const dump_command_input &in)
{
    return dump_ship_command(*in.options, in.argv);
}

// The commands on a store's files.

dump_status check_command(const dump_command_input &in)
{
    return dump_check_store(*in.files);
}

dump_status repair_command(const dump_command_input &in)
{
    const dump_options &options = *in.options;
    dump_status status = dump_repair_store(*in.files, options.wait, options.recompute_totals, options.break_lock);
    if (status == DUMP_OK && options.names_list != nullptr)
        status = dump_repair_names(*in.files, options.names_list);
    return status;
}

dump_status set_labels_command(const dump_command_input &in)
{
    return dump_store_labels(*in.files, in.options->set_labels);
}

// The commands on a store's records.

dump_status builds_command(const dump_command_input &in)
{
    std::vector<dump_build> builds;
    const dump_status found = dump_find_builds(*in.files, *in.selection, in.options->build_gap, &builds);
    return found != DUMP_OK ? found : dump_show_builds(builds, in.options->format);
}

dump_status html_command(const dump_command_input &in)
{
    const dump_html_request request = dump_html_request_of(*in.options);
    std::string section;
    const dump_status built =
        dump_html_store_section(&section, request, *in.files, *in.selection, *in.names, *in.labels);
    if (built != DUMP_OK)
        return built;
    return dump_html_write_page(request, section, 1);
}

// Two ranges compared: a table, CSV or JSON.
dump_status changes_command(const dump_command_input &in)
{
    const dump_compare_request compare = dump_compare_request_of(*in.options);
    dump_change_report report;
    const dump_status compared = dump_compare_ranges(*in.files, *in.selection, compare.before, compare.after,
                                                     compare.build_gap, in.names, &report);
    if (compared != DUMP_OK)
        return compared;
    return dump_show_changes(report, compare.has_top ? compare.top : 0, in.options->format, in.names, in.labels);
}

// Two ranges compared: the chart of the most changed files.
dump_status change_chart_command(const dump_command_input &in)
{
    const dump_options &options = *in.options;
    const dump_compare_request compare = dump_compare_request_of(options);
    dump_change_report report;
    const dump_status compared = dump_compare_ranges(*in.files, *in.selection, compare.before, compare.after,
                                                     compare.build_gap, in.names, &report);
    if (compared != DUMP_OK)
        return compared;
    dump_change_chart_request request;
    request.svg_name = options.svg_name;
    if (options.chart_title != nullptr)
        request.title = QString::fromLocal8Bit(options.chart_title);
    request.store = dump_local_text(in.files->label);
    request.width = options.chart_width;
    request.height = options.chart_height;
    request.top = compare.has_top ? static_cast<size_t>(compare.top) : dump_chart_default_files;
    request.names = in.names;
    request.labels = in.labels;
    return dump_write_change_chart(report, request);
}

dump_status latest_exposition_command(const dump_command_input &in)
{
    return dump_export_latest(dump_export_request_of(*in.options), *in.files, *in.selection, in.names, in.labels);
}

dump_status latest_command(const dump_command_input &in)
{
    return dump_show_latest(*in.files, *in.selection, in.options->format, in.names, in.labels);
}

// The chart of the running totals or, with --by=file, of the heaviest
// files' values, a line each.
dump_status chart_command(const dump_command_input &in)
{
    const dump_options &options = *in.options;
    QStringList value_names;
    for (const std::string &label : in.labels->labels)
        value_names.append(QString::fromUtf8(label.c_str()));
    dump_chart_request request;
    request.svg_name = options.svg_name;
    request.title = options.chart_title;
    request.width = options.chart_width;
    request.height = options.chart_height;
    request.values = options.chart_values;
    request.value_names = &value_names;
    request.every = options.has_every ? &options.every : nullptr;
    std::vector<uint32_t> file_keys;
    if (options.by_file) {
        const dump_summary_request summary = dump_summary_request_of(options);
        dump_file_order order;
        const dump_status known = file_order(summary, in.files->count, *in.labels, &order);
        if (known != DUMP_OK)
            return known;
        const dump_status found = dump_heaviest_files(*in.files, *in.selection, order,
                                                      summary.has_top ? summary.top : dump_chart_default_files,
                                                      in.names, &file_keys);
        if (found != DUMP_OK)
            return found;
        request.file_keys = &file_keys;
        request.names = in.names;
    }
    return dump_write_svg(*in.files, *in.selection, options.file_name, request);
}

dump_status periods_command(const dump_command_input &in)
{
    const dump_summary_request summary = dump_summary_request_of(*in.options);
    return dump_show_periods(*in.files, *in.selection, summary.every, summary.format, in.labels, summary.spark);
}

dump_status export_command(const dump_command_input &in)
{
    return dump_export_records(dump_export_request_of(*in.options), *in.files, *in.selection, in.names, in.labels);
}

dump_status file_summary_command(const dump_command_input &in)
{
    const dump_summary_request summary = dump_summary_request_of(*in.options);
    dump_file_order order;
    const dump_status known = file_order(summary, in.files->count, *in.labels, &order);
    if (known != DUMP_OK)
        return known;
    return dump_show_file_summary(*in.files, *in.selection, order, summary.has_top ? summary.top : 0, summary.format,
                                  in.names, in.labels, summary.spark);
}

dump_status records_command(const dump_command_input &in)
{
    return dump_show_records(*in.files, *in.selection, in.options->format, in.names, in.labels);
}

struct command_row {
    dump_command command;
    dump_command_function function;
    unsigned needs;  // dump_command_needs
};

const unsigned reads_records = DUMP_NEEDS_STORE | DUMP_NEEDS_RECORDS;

const command_row commands[] = {
    {COMMAND_LIST, list_command, DUMP_NEEDS_NOTHING},
    {COMMAND_IMPORT, import_command, DUMP_NEEDS_NOTHING},
    {COMMAND_KEY_OF_NAME, key_of_command, DUMP_NEEDS_NOTHING},
    {COMMAND_KEY_OF_STORE, key_of_command, DUMP_NEEDS_STORE},
    {COMMAND_HTML_EVERY_STORE, html_every_store_command, DUMP_NEEDS_NOTHING},
    {COMMAND_HTML, html_command, reads_records},
    {COMMAND_SHIP, ship_command, DUMP_NEEDS_NOTHING},  // its own store, in vlm_ship
    {COMMAND_CHECK, check_command, DUMP_NEEDS_STORE},
    {COMMAND_REPAIR, repair_command, DUMP_NEEDS_STORE | DUMP_NEEDS_WRITABLE},
    {COMMAND_SET_LABELS, set_labels_command, DUMP_NEEDS_STORE | DUMP_NEEDS_WRITABLE},
    {COMMAND_BUILDS, builds_command, reads_records},
    {COMMAND_CHANGES, changes_command, reads_records},
    {COMMAND_CHANGE_CHART, change_chart_command, reads_records},
    {COMMAND_LATEST_EXPOSITION, latest_exposition_command, reads_records},
    {COMMAND_LATEST, latest_command, reads_records},
    {COMMAND_CHART, chart_command, reads_records},
    {COMMAND_PERIODS, periods_command, reads_records},
    {COMMAND_EXPORT, export_command, reads_records},
    {COMMAND_FILE_SUMMARY, file_summary_command, reads_records},
    {COMMAND_RECORDS, records_command, reads_records | DUMP_NEEDS_BACKUP_NAMES},
};

dump_status run_command_line(const dump_options &options, char **argv)
{
    const dump_command command = command_of(options);
    for (const command_row &row : commands)
        if (row.command == command)
            return dump_run_command(options, argv, row.needs, row.function);
    return DUMP_FAILURE;  // every command has its row
}

}  // namespace

int main(int argc, char **argv)
{
    return dump_program_main(argc, argv, run_command_line);
}
