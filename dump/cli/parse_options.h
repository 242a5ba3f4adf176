// Reading vlm_dump's command line into its options (dump_options.h),
// through the option table and its rules (option_table.h).
#ifndef VLM_DUMP_CLI_PARSE_OPTIONS_H
#define VLM_DUMP_CLI_PARSE_OPTIONS_H

#include <QString>

#include "dump/cli/dump_options.h"

// Reads argv[1..argc-1]. Returns true with *out filled, or false with a
// translated one-line description of the first problem in *error (ending in
// a line break); unknown options are described in Qt's words. --help
// anywhere gives DUMP_MODE_HELP, else --version DUMP_MODE_VERSION, whatever
// else is there.
bool dump_parse_options(int argc, char **argv, dump_options *out, QString *error);

#endif
