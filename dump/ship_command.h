// --ship in the program it is linked into. vlm_dump hands the whole run to
// vlm_ship (ship_by_program.cpp, through shipper_program.h), so that only
// vlm_ship links the senders; vlm_ship, and the test build of vlm_dump that
// ships in its own process, ship themselves (ship_in_process.cpp). Each
// program links exactly one of the two files.
#ifndef VLM_DUMP_SHIP_COMMAND_H
#define VLM_DUMP_SHIP_COMMAND_H

#include "dump/cli/dump_options.h"
#include "dump/text/dump_status.h"

// Runs --ship for options (argv: the command line as main got it,
// null-terminated). In process: every store of the root when no store is
// named (ship_every_store.h), else the named store's new records after
// the reading commands' preparation (dump_program.h; ship_store.h).
// Handed to vlm_ship: returns only when that failed (reported): DUMP_FAILURE.
dump_status dump_ship_command(const dump_options &options, char **argv);

#endif
