// What a command line names for the commands that read a store: the store
// (find_stores.h) and the records (store/record_reader.h's selection), taken
// from the options, so that the rooms below take them without the options.
#ifndef VLM_DUMP_CLI_STORE_REQUESTS_H
#define VLM_DUMP_CLI_STORE_REQUESTS_H

#include "dump/cli/dump_options.h"
#include "dump/read/find_stores.h"
#include "dump/text/dump_status.h"
#include "store/record_reader.h"

// The store that options name (its texts stay the options').
dump_store_name dump_store_name_of(const dump_options &options);

// The record selection of the options: --file's key (computed as vlm_add
// computes it), --since, --until, --last. DUMP_FAILURE after a reported
// failure to compute the key.
dump_status dump_make_selection(const dump_options &options, vlm_record_selection *selection);

#endif
