/*
 * Turns parsed options into what the store-reading commands take: a dump_store_name copied field
 * by field, and a record selection built from the options' record filter.
 */
#include "dump/cli/store_requests.h"

#include "dump/cli/command_requests.h"

dump_store_name dump_store_name_of(const dump_options &options)
{
    dump_store_name name;
    name.store_path = options.store_path;
    name.metric = options.metric;
    name.user = options.user;
    name.count = options.count;
    return name;
}

dump_status dump_make_selection(const dump_options &options, vlm_record_selection *selection)
{
    return dump_select_records(dump_record_filter_of(options), selection);
}
