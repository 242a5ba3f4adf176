/*
 * Turns the command line's record filter into the store's record selection, keying the file name
 * when one is given and copying the time range and last-K count as they stand.
 */
#include "dump/records/record_filter.h"

#include "store/vlm_store.h"

dump_status dump_select_records(const dump_record_filter &filter, vlm_record_selection *selection)
{
    *selection = vlm_record_selection();
    // A null file name leaves the reset selection's by_key false, so the records of every file are
    // read.
    if (filter.file_name != nullptr) {
        selection->by_key = true;
        if (vlm_file_key(filter.file_name, &selection->key) != 0)
            return DUMP_FAILURE;
    }
    selection->has_since = filter.has_since;
    selection->since = filter.since;
    selection->has_until = filter.has_until;
    selection->until = filter.until;
    selection->has_last = filter.has_last;
    selection->last = filter.last;
    return DUMP_OK;
}
