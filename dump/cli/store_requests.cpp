#include "dump/cli/store_requests.h"

#include "store/vlm_store.h"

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
    *selection = vlm_record_selection();
    if (options.file_name != nullptr) {
        selection->by_key = true;
        if (vlm_file_key(options.file_name, &selection->key) != 0)
            return DUMP_FAILURE;
    }
    selection->has_since = options.has_since;
    selection->since = options.since;
    selection->has_until = options.has_until;
    selection->until = options.until;
    selection->has_last = options.has_last;
    selection->last = options.last;
    return DUMP_OK;
}
