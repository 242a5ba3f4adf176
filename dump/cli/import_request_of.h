// What the command line asks of --import, taken from the options, so that
// the import (dump/import/import_csv.h) takes it without the options.
#ifndef VLM_DUMP_CLI_IMPORT_REQUEST_OF_H
#define VLM_DUMP_CLI_IMPORT_REQUEST_OF_H

#include "dump/cli/dump_options.h"
#include "dump/import/import_csv.h"

// The import request of options: --import's file, -metric=, -user= and
// -count= (-1 when absent). Its texts stay the options'.
dump_import_request dump_import_request_of(const dump_options &options);

#endif
