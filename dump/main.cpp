// vlm_dump: lists, summarises, compares, charts, reports (HTML), exports,
// imports, ships, checks and repairs Velmora stores; show() and run() below
// choose the mode from the options. Built a second time with
// VLM_DUMP_SHIPS as vlm_ship, the program that --ship runs
// (shipper_program.h), which holds the senders.
#include <QCoreApplication>
#include <vector>

#include "printer/console_output.h"
#include "report/standard_streams.h"
#include "printer/translation_setup.h"
#include "dump/compare/build_listing.h"
#include "dump/compare/change_report.h"
#include "dump/compare/change_writers.h"
#include "dump/chart/change_chart.h"
#include "dump/cli/default_kestaldir.h"
#include "dump/cli/dump_options.h"
#include "dump/cli/export_request.h"
#include "dump/cli/store_requests.h"
#include "dump/text/dump_status.h"
#include "dump/read/key_names.h"
#include "dump/html/html_report.h"
#include "dump/export/latest_exposition.h"
#include "dump/export/metric_export.h"
#include "dump/records/record_commands.h"
#include "dump/summary/record_summary.h"
#include "dump/import/import_csv.h"
#include "dump/admin/list_stores.h"
#ifdef VLM_DUMP_SHIPS
#include "dump/ship/ship_every_store.h"
#include "dump/ship/ship_store.h"
#else
#include "dump/ship/shipper_program.h"
#endif
#include "dump/read/find_stores.h"
#include "dump/admin/check_store.h"
#include "dump/chart/chart_passes.h"
#include "dump/text/time_text.h"
#include "dump/text/dump_text.h"
#include "dump/read/value_labels.h"
#include "printer/qt_printer.h"
#include "printer/message_qt.h"
#include "report/message_text.h"
#include "dump/summary/summary_sort.h"
#include <string>

namespace {

#ifndef VLM_DUMP_SHIPS
// The command line as main got it, before Qt took its own options out of
// it: what vlm_ship is given.
std::vector<char *> original_args;
char **original_argv = nullptr;
#endif

// The files --by=file --svg draws without --top.
const uint64_t dump_chart_default_files = 10;

// The order of --by=file: --sort's statistic of the value it names. A
// value the store does not have is reported (DUMP_USAGE).
dump_status file_order(const dump_options &options, int count, const dump_value_labels &labels,
                       dump_file_order *order)
{
    order->sort = options.sort;
    order->position = dump_sort_value_position(options.sort_value, count, &labels);
    if (order->position >= 0)
        return DUMP_OK;
    std::string names;
    for (int i = 0; i < count; ++i)
        names += (i > 0 ? ", " : "") + dump_value_name(&labels, i);
    const vlm_message message =
        count == 0 ? vlm_msg(VLM_TR("Dump", "Error: --sort names value %1, but the store holds no values\n",
                                    "%1 is what the user gave; do not translate --sort"),
                             {vlm_bytes_arg(options.sort_value)})
                   : vlm_msg(VLM_TR("Dump",
                                    "Error: --sort names value %1, which the store does not have: give a number "
                                    "from 1 to %2 or one of %3\n",
                                    "%1 is what the user gave, %2 the number of values, %3 the value names "
                                    "joined by commas; do not translate --sort"),
                             {vlm_bytes_arg(options.sort_value), vlm_number_arg(count), vlm_bytes_arg(names.c_str())});
    print_to_stream(vlm_message_text(message), stderr);
    print_to_stream(QCoreApplication::translate("Dump", "Run vlm_dump --help for the options.\n",
                                                "do not translate vlm_dump --help"),
                    stderr);
    return DUMP_USAGE;
}

// The listings, summaries and the chart of a store, with the names of its
// keys and values.
dump_status show(const dump_options &options, const store_file_names &files, const vlm_record_selection &selection,
                 const vlm_names &names, const dump_value_labels &labels)
{
    if (selection.by_key) {
        const dump_status known = dump_check_file_known(files, options.file_name, selection.key, names);
        if (known != DUMP_OK)
            return known;
    }
#ifdef VLM_DUMP_SHIPS
    if (options.mode == DUMP_MODE_SHIP)
        return dump_ship_store(options, files, &names, &labels);
#endif
    if (options.mode == DUMP_MODE_BUILDS) {
        std::vector<dump_build> builds;
        const dump_status found = dump_find_builds(files, selection, options.build_gap, &builds);
        return found != DUMP_OK ? found : dump_show_builds(builds, options.format);
    }
    if (options.mode == DUMP_MODE_HTML) {
        std::string section;
        const dump_status built = dump_html_store_section(&section, options, files, selection, names, labels);
        if (built != DUMP_OK)
            return built;
        return dump_html_write_page(options, section, 1);
    }
    if (options.has_before) {
        // Two ranges compared: a table, CSV, JSON or the chart of the most
        // changed files.
        dump_change_report report;
        const dump_status compared = dump_compare_ranges(files, selection, options.before, options.after,
                                                         options.build_gap, &names, &report);
        if (compared != DUMP_OK)
            return compared;
        if (options.mode != DUMP_MODE_SVG)
            return dump_show_changes(report, options.has_top ? options.top : 0, options.format, &names, &labels);
        dump_change_chart_request request;
        request.svg_name = options.svg_name;
        if (options.chart_title != nullptr)
            request.title = QString::fromLocal8Bit(options.chart_title);
        request.store = dump_local_text(files.label);
        request.width = options.chart_width;
        request.height = options.chart_height;
        request.top = options.has_top ? static_cast<size_t>(options.top) : dump_chart_default_files;
        request.names = &names;
        request.labels = &labels;
        return dump_write_change_chart(report, request);
    }
    if (options.mode == DUMP_MODE_LATEST && options.export_format == DUMP_EXPORT_OPENMETRICS)
        return dump_export_latest(dump_export_request_of(options), files, selection, &names, &labels);
    if (options.mode == DUMP_MODE_LATEST)
        return dump_show_latest(files, selection, options.format, &names, &labels);
    if (options.mode == DUMP_MODE_SVG) {
        QStringList value_names;
        for (const std::string &label : labels.labels)
            value_names.append(QString::fromUtf8(label.c_str()));
        dump_chart_request request;
        request.svg_name = options.svg_name;
        request.title = options.chart_title;
        request.width = options.chart_width;
        request.height = options.chart_height;
        request.values = options.chart_values;
        request.value_names = &value_names;
        request.every = options.has_every ? &options.every : nullptr;
        // --by=file: the heaviest files' values, a line each.
        std::vector<uint32_t> file_keys;
        if (options.by_file) {
            dump_file_order order;
            const dump_status known = file_order(options, files.count, labels, &order);
            if (known != DUMP_OK)
                return known;
            const dump_status found = dump_heaviest_files(files, selection, order,
                                                          options.has_top ? options.top : dump_chart_default_files,
                                                          &names, &file_keys);
            if (found != DUMP_OK)
                return found;
            request.file_keys = &file_keys;
            request.names = &names;
        }
        return dump_write_svg(files, selection, options.file_name, request);
    }
    if (options.has_every)
        return dump_show_periods(files, selection, options.every, options.format, &labels, options.spark);
    if (options.export_format != DUMP_EXPORT_NONE)
        return dump_export_records(dump_export_request_of(options), files, selection, &names, &labels);
    if (options.by_file) {
        dump_file_order order;
        const dump_status known = file_order(options, files.count, labels, &order);
        if (known != DUMP_OK)
            return known;
        return dump_show_file_summary(files, selection, order, options.has_top ? options.top : 0, options.format,
                                      &names, &labels, options.spark);
    }
    return dump_show_records(files, selection, options.format, &names, &labels);
}

dump_status run(const dump_options &options)
{
    if (options.mode == DUMP_MODE_LIST)
        return dump_list_stores(options.format);
    if (options.mode == DUMP_MODE_IMPORT)
        return dump_import_store(options);
    if (options.mode == DUMP_MODE_KEY_OF && options.metric == nullptr && options.store_path == nullptr)
        return dump_show_key_of(nullptr, options.key_of);
    if (options.mode == DUMP_MODE_HTML && options.metric == nullptr && options.store_path == nullptr)
        return dump_html_every_store(options);
#ifdef VLM_DUMP_SHIPS
    if (options.mode == DUMP_MODE_SHIP && options.metric == nullptr && options.store_path == nullptr)
        return dump_ship_every_store(options);
#else
    if (options.mode == DUMP_MODE_SHIP)
        return dump_run_shipper(original_argv);
#endif

    store_file_names files;
    dump_status status = dump_select_store(dump_store_name_of(options), &files);
    if (status != DUMP_OK)
        return status;
    if (options.mode == DUMP_MODE_CHECK)
        return dump_check_store(files);
    if (options.mode == DUMP_MODE_KEY_OF)
        return dump_show_key_of(&files, options.key_of);
    if ((options.mode == DUMP_MODE_REPAIR || options.mode == DUMP_MODE_SET_LABELS) &&
        dump_check_store_directories(dump_store_name_of(options)) != DUMP_OK)
        return DUMP_FAILURE;
    if (options.mode == DUMP_MODE_REPAIR) {
        status = dump_repair_store(files, options.wait, options.recompute_totals, options.break_lock);
        if (status == DUMP_OK && options.names_list != nullptr)
            status = dump_repair_names(files, options.names_list);
        return status;
    }
    if (options.mode == DUMP_MODE_SET_LABELS)
        return dump_store_labels(files, options.set_labels);

    vlm_record_selection selection;
    status = dump_make_selection(options, &selection);
    if (status == DUMP_OK)
        status = dump_prepare_reading(files);
    if (status != DUMP_OK)
        return status;
    dump_value_labels labels;
    status = dump_resolve_labels(files, options.labels, &labels);
    if (status != DUMP_OK)
        return status;
    vlm_names names;
    // The records' CSV is a backup (--import): it carries the empty file
    // name's line too, which no other output shows.
    names.with_empty_name = options.mode == DUMP_MODE_RECORDS && options.format == DUMP_FORMAT_CSV &&
                            options.export_format == DUMP_EXPORT_NONE && !options.has_every && !options.by_file &&
                            !options.has_before;
    status = dump_load_names(files, options.names_list, &names);
    if (status == DUMP_OK)
        status = show(options, files, selection, names, labels);
    vlm_names_free(&names);
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    // Before anything opens a file: a closed descriptor 1 or 2 would make a
    // store file the output or error stream (--repair writes to stores).
    if (vlm_open_standard_streams() != 0)
        return DUMP_FAILURE;
#ifndef VLM_DUMP_SHIPS
    original_args.assign(argv, argv + argc + 1);
    original_argv = original_args.data();
#endif
    QCoreApplication app(argc, argv);
    vlm_set_printer(&vlm_qt_printer);
    static dump_options options;
    QString error;
    if (!dump_default_installation()) {
        // No installation to translate from: --help and --version still
        // answer, untranslated; anything else stops at the set-up below.
        if (dump_parse_options(argc, argv, &options, &error) &&
            (options.mode == DUMP_MODE_HELP || options.mode == DUMP_MODE_VERSION)) {
            print_to_stream(options.mode == DUMP_MODE_HELP ? dump_usage_text() : dump_version_text(), stdout);
            return DUMP_OK;
        }
    }
    setup_translation(app);

    if (!dump_parse_options(argc, argv, &options, &error)) {
        print_to_stream(error, stderr);
        print_to_stream(QCoreApplication::translate("Dump", "Run vlm_dump --help for the options.\n",
                                                    "do not translate vlm_dump --help"),
                        stderr);
        return DUMP_USAGE;
    }
    if (options.mode == DUMP_MODE_HELP || options.mode == DUMP_MODE_VERSION) {
        print_to_stream(options.mode == DUMP_MODE_HELP ? dump_usage_text() : dump_version_text(), stdout);
        return DUMP_OK;
    }
    dump_show_local_times(options.local_times);
    return run(options);
}
