// The --ship request (dump/ship/ship_request.h) that a command line makes,
// so that the ship room takes it without the options.
#ifndef VLM_DUMP_CLI_SHIP_REQUEST_OF_H
#define VLM_DUMP_CLI_SHIP_REQUEST_OF_H

#include "dump/cli/dump_options.h"
#include "dump/ship/ship_request.h"

// The ship request of options: --ship, --to, -metric, -user, --state,
// --batch, --timeout, --since and --quiet. Its texts stay the options'.
dump_ship_request dump_ship_request_of(const dump_options &options);

#endif
