// --check and --repair: the store checker and repairs of the store library,
// with what they find and change written on the standard output stream.
#ifndef VLM_DUMP_STORE_VERIFICATION_H
#define VLM_DUMP_STORE_VERIFICATION_H

#include "dump/dump_status.h"
#include "dump/store_selection.h"

// Prints each violation of the store, one line each, then a summary line.
// Takes no lock. DUMP_OK when the store is sound, DUMP_FAILURE when it is not
// or cannot be read (reported). A missing database file beside an index is a
// violation of its own.
dump_status dump_check_store(const store_files &files);

// Under the store's lock (taken as vlm_add takes it, waiting while another
// process holds it): creates a missing database file empty, cuts a partial
// record off the end of the database, and rebuilds the index from the
// database when the index does not match it. Never removes a whole record:
// a database whose first records do not add up as records of the store's
// count is left untouched. Prints each change, or that nothing needed one,
// then any violation that remains (records are never rewritten).
// DUMP_OK when the store is sound afterwards, else DUMP_FAILURE.
dump_status dump_repair_store(const store_files &files);

#endif
