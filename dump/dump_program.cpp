/*
 * Starts the dump programs and prepares what a command needs before it runs. dump_program_main
 * opens the standard streams and creates the Qt application. It installs the printer, answers
 * --help and --version, sets up translation and parses the options. It then hands the options and
 * an untouched copy of argv to the program. dump_run_command fills a dump_command_input step by
 * step: the store files, a writability check, then (through run_with_records) the selection,
 * labels and names. The first failing step ends the run. The input's pointers refer to locals of
 * these functions, so they are valid only during the command call.
 */
#include "dump/dump_program.h"

#include <QCoreApplication>
#include <vector>

#include "dump/cli/default_kestaldir.h"
#include "dump/cli/parse_options.h"
#include "dump/cli/store_requests.h"
#include "dump/cli/usage_text.h"
#include "dump/read/key_names.h"
#include "dump/records/record_commands.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "printer/qt_printer.h"
#include "printer/translation_setup.h"
#include "report/standard_streams.h"

namespace {

// The records' part of dump_run_command: selection, database, labels,
// names, --file known; then the command.
dump_status run_with_records(const dump_options &options, unsigned needs, dump_command_input *input,
                             dump_command_function command)
{
    // Never null here: dump_run_command sets input->files before calling this function.
    const store_file_names &files = *input->files;
    vlm_record_selection selection;
    // Reading is prepared only when the selection was made; either failure returns before anything
    // is allocated.
    dump_status status = dump_make_selection(options, &selection);
    if (status == DUMP_OK)
        status = dump_prepare_reading(files);
    if (status != DUMP_OK)
        return status;
    dump_value_labels labels;
    status = dump_resolve_labels(files, options.labels, &labels);
    if (status != DUMP_OK)
        return status;
    vlm_names names;
    // Set before dump_load_names so that the loading sees it; true only when backup names are
    // asked for and the format is CSV.
    names.with_empty_name = (needs & DUMP_NEEDS_BACKUP_NAMES) != 0 && options.format == DUMP_FORMAT_CSV;
    status = dump_load_names(files, options.names_list, &names);
    // The --file check runs only for a selection by key, and it needs the names just loaded.
    if (status == DUMP_OK && selection.by_key)
        status = dump_check_file_known(files, options.file_name, selection.key, names);
    if (status == DUMP_OK) {
        // These point at this function's locals, so the command must not keep them past its
        // return.
        input->selection = &selection;
        input->labels = &labels;
        input->names = &names;
        status = command(*input);
    }
    // The names are freed whichever way the load, the check and the command went.
    vlm_names_free(&names);
    return status;
}

}  // namespace

dump_status dump_run_command(const dump_options &options, char **argv, unsigned needs, dump_command_function command)
{
    dump_command_input input;
    input.options = &options;
    input.argv = argv;
    // Without a store the command sees only options and argv; the other pointers keep their null
    // defaults.
    if ((needs & DUMP_NEEDS_STORE) == 0)
        return command(input);
    store_file_names files;
    const dump_status status = dump_select_store(dump_store_name_of(options), &files);
    if (status != DUMP_OK)
        return status;
    input.files = &files;
    // The writability check's own status is not passed on: any failure becomes DUMP_FAILURE.
    if ((needs & DUMP_NEEDS_WRITABLE) != 0 && dump_check_store_directories(dump_store_name_of(options)) != DUMP_OK)
        return DUMP_FAILURE;
    if ((needs & DUMP_NEEDS_RECORDS) == 0)
        return command(input);
    return run_with_records(options, needs, &input, command);
}

void dump_print_help_hint()
{
    print_to_stream(
        vlm_translated(VLM_TR("Dump", "Run vlm_dump --help for the options.\n", "do not translate vlm_dump --help")),
        stderr);
}

int dump_program_main(int argc, char **argv, dump_program_run program)
{
    // Before anything opens a file: a closed descriptor 1 or 2 would make a
    // store file the output or error stream (--repair writes to stores).
    if (vlm_open_standard_streams() != 0)
        return DUMP_FAILURE;
    // The command line before Qt takes its own options out of it: what
    // vlm_ship is given.
    std::vector<char *> original_args(argv, argv + argc + 1);
    // QCoreApplication takes argc by reference and can remove its own options from argv, which is
    // why the copy above comes first.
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

    // Parsed again after setup_translation, so that a refusal's message comes out translated;
    // options are overwritten.
    if (!dump_parse_options(argc, argv, &options, &error)) {
        print_to_stream(error, stderr);
        dump_print_help_hint();
        return DUMP_USAGE;
    }
    if (options.mode == DUMP_MODE_HELP || options.mode == DUMP_MODE_VERSION) {
        print_to_stream(options.mode == DUMP_MODE_HELP ? dump_usage_text() : dump_version_text(), stdout);
        return DUMP_OK;
    }
    // Set before the program runs, so that every time it prints follows --local-times.
    dump_show_local_times(options.local_times);
    // The copy took argc + 1 pointers, so it keeps argv's terminating null.
    return program(options, original_args.data());
}
