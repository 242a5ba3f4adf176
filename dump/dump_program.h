// What vlm_dump (main.cpp) and vlm_ship (ship_main.cpp) share: the
// start-up (standard streams, Qt, the printer, the translation, the
// command line, --help and --version) and what a command needs made before
// it runs (a store selected, its directories checked for writing, its
// records selected, its labels and names loaded), in the order every run
// makes them.
#ifndef VLM_DUMP_PROGRAM_H
#define VLM_DUMP_PROGRAM_H

#include "dump/cli/dump_options.h"
#include "dump/read/find_stores.h"
#include "dump/read/value_labels.h"
#include "dump/text/dump_status.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// What a command is given. The pointers below options are null unless the
// command's needs asked for them, and valid while it runs.
struct dump_command_input {
    const dump_options *options = nullptr;
    char **argv = nullptr;  // the command line as main got it, before Qt took its own options out
    const store_file_names *files = nullptr;          // DUMP_NEEDS_STORE
    const vlm_record_selection *selection = nullptr;  // DUMP_NEEDS_RECORDS, and the three below
    const dump_value_labels *labels = nullptr;
    const vlm_names *names = nullptr;
};

typedef dump_status (*dump_command_function)(const dump_command_input &input);

// What a command needs before it runs (bits).
enum dump_command_needs : unsigned {
    DUMP_NEEDS_NOTHING = 0,
    DUMP_NEEDS_STORE = 1u,     // the store the options name, selected (find_stores.h)
    DUMP_NEEDS_WRITABLE = 2u,  // with a store: its directories checked for writing
    // With a store: the record selection, the database checked, the
    // labels resolved (--labels), the names loaded (--names), and --file's
    // name known to the store (key_names.h).
    DUMP_NEEDS_RECORDS = 4u,
    // With the records: the names keep the empty file name's line when the
    // format is CSV (the records' CSV is a backup that --import reads).
    DUMP_NEEDS_BACKUP_NAMES = 8u,
};

// Makes what needs asks for, in the order above, then runs command. A step
// that fails (reported) ends the run with its status (DUMP_FAILURE for
// directories that cannot be written); else command's status.
dump_status dump_run_command(const dump_options &options, char **argv, unsigned needs, dump_command_function command);

// Prints, translated, the hint that follows a refused command line on the
// standard error stream: "Run vlm_dump --help for the options."
void dump_print_help_hint();

// What a program does with a command line that parsed (not --help nor
// --version), and argv as main got it (null-terminated). Its status is
// the program's exit status.
typedef dump_status (*dump_program_run)(const dump_options &options, char **argv);

// The whole of a main: opens the standard streams before anything opens a
// file, sets up Qt, the printer and the translation, reads the command
// line (a refusal is reported with the hint: DUMP_USAGE), answers --help
// and --version (DUMP_OK; untranslated when no installation is found), and
// otherwise returns program's status.
int dump_program_main(int argc, char **argv, dump_program_run program);

#endif
