// --ship in this process, with the senders (ship_command.h).
#include "dump/ship_command.h"

#include "dump/cli/ship_request_of.h"
#include "dump/dump_program.h"
#include "dump/ship/ship_every_store.h"
#include "dump/ship/ship_store.h"

namespace {

dump_status ship_one_store(const dump_command_input &input)
{
    // The options, files, names and labels come from dump_run_command's preparation of the named
    // store.
    return dump_ship_store(dump_ship_request_of(*input.options), *input.files, input.names, input.labels);
}

}  // namespace

dump_status dump_ship_command(const dump_options &options, char **argv)
{
    // When neither a metric nor a store path is given, every store of the root is shipped, with no
    // store preparation.
    if (options.metric == nullptr && options.store_path == nullptr)
        return dump_ship_every_store(dump_ship_request_of(options));
    return dump_run_command(options, argv, DUMP_NEEDS_STORE | DUMP_NEEDS_RECORDS, ship_one_store);
}
