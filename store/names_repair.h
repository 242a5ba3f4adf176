// The repair of a store's names catalogue (names_catalogue.h) from a list of
// names: the lines the store's writers did not append, added afterwards.
#ifndef VLM_STORE_NAMES_REPAIR_H
#define VLM_STORE_NAMES_REPAIR_H

#include "store/names_catalogue.h"

// Takes the store's lock (lock_name; vlm_lock_store, which waits and reports
// as for an add), reads the catalogue catalogue_name and appends to it, as
// vlm_add appends, one line for each key of the index index_name (a
// symbolic link is not followed) that listed names and the catalogue does
// not; lines already there are kept. Then releases the lock.
// *lines_added counts the lines appended, also after a failure. 0; 1 when
// the lock was not taken or released, or after a reported failure (the
// catalogue or the index unreadable, a write, memory).
int vlm_repair_names(const char *catalogue_name, const char *index_name, const char *lock_name,
                     const vlm_names *listed, long *lines_added);

#endif
