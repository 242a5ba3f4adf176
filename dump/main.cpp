// vlm_dump: reads, checks, repairs and charts a Velmora store.
#include <QCoreApplication>

#include "app/console_output.h"
#include "app/standard_streams.h"
#include "app/translation_setup.h"
#include "dump/dump_options.h"
#include "dump/dump_status.h"
#include "dump/record_commands.h"
#include "dump/store_listing.h"
#include "dump/store_selection.h"
#include "dump/store_verification.h"
#include "dump/svg_chart.h"

namespace {

dump_status run(const dump_options &options)
{
    if (options.mode == DUMP_MODE_LIST)
        return dump_list_stores(options.format);

    store_files files;
    dump_status status = dump_select_store(options, &files);
    if (status != DUMP_OK)
        return status;
    if (options.mode == DUMP_MODE_CHECK)
        return dump_check_store(files);
    if (options.mode == DUMP_MODE_REPAIR)
        return dump_repair_store(files, options.wait, options.recompute_totals);

    vlm_record_selection selection;
    status = dump_make_selection(options, &selection);
    if (status == DUMP_OK)
        status = dump_prepare_reading(files);
    if (status != DUMP_OK)
        return status;
    if (options.mode == DUMP_MODE_LATEST)
        return dump_show_latest(files, selection, options.format);
    if (options.mode == DUMP_MODE_SVG)
        return dump_write_svg(files, selection, options.file_name, options.svg_name);
    return dump_show_records(files, selection, options.format);
}

}  // namespace

int main(int argc, char **argv)
{
    // Before anything opens a file: a closed descriptor 1 or 2 would make a
    // store file the output or error stream (--repair writes to stores).
    if (vlm_open_standard_streams() != 0)
        return DUMP_FAILURE;
    QCoreApplication app(argc, argv);
    setup_translation(app);

    static dump_options options;
    QString error;
    if (!dump_parse_options(argc, argv, &options, &error)) {
        print_to_stream(error, stderr);
        print_to_stream(QCoreApplication::translate("Dump", "Run vlm_dump --help for the options.\n",
                                                    "do not translate vlm_dump --help"),
                        stderr);
        return DUMP_USAGE;
    }
    if (options.mode == DUMP_MODE_HELP) {
        print_to_stream(dump_usage_text(), stdout);
        return DUMP_OK;
    }
    return run(options);
}
