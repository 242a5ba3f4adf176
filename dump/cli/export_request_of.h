// What a command line names for the export commands (--openmetrics,
// --influx, --latest --openmetrics [--textfile]), taken from the options so
// that dump/export/ takes it without them.
#ifndef VLM_DUMP_CLI_EXPORT_REQUEST_OF_H
#define VLM_DUMP_CLI_EXPORT_REQUEST_OF_H

#include "dump/cli/dump_options.h"
#include "dump/export/export_request.h"

// The export request of options (its texts stay the options'); its format
// is options.export_format, which the caller has checked is not
// DUMP_EXPORT_NONE.
dump_export_request dump_export_request_of(const dump_options &options);

#endif
