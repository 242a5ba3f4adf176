// --check and --repair: the store checker and repair of the store library,
// with what they find and change written on the standard output stream.
#ifndef VLM_DUMP_STORE_VERIFICATION_H
#define VLM_DUMP_STORE_VERIFICATION_H

#include "dump/read/find_stores.h"
#include "dump/text/dump_status.h"

// Prints each violation of the store, one line each, then a summary line.
// Takes no lock. A lock file left by a run that has ended counts as a
// violation; one that may be live gives a warning line only. DUMP_OK when the store is sound, DUMP_FAILURE when it is not
// or cannot be read (reported). A missing database file beside an index is a
// violation of its own. A key table that does not agree with the index
// (key_table_judge.h) gives a warning line only: the next add rebuilds it.
dump_status dump_check_store(const store_file_names &files);

// Repairs the store (vlm_repair_store of store/store_repair.h: under its
// lock, never removing a whole record; with recompute_totals, rewriting the
// running totals that differ from a replay) and prints each change, or that
// nothing needed one, then any violation that remains. A lock left by an ended
// run is taken over; any other lock is waited for when wait is set, else
// the repair is refused with an error naming the holder. DUMP_OK when the
// store is sound afterwards, else DUMP_FAILURE.
dump_status dump_repair_store(const store_file_names &files, bool wait, bool recompute_totals, bool break_lock);

#endif
