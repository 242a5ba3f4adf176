// vlm_dump --ship=URL --to=ENGINE with no store named: every store directly
// in OBRAN_VLM_ROOT, as --list finds them (dump_scan_stores: temporaries
// .vlm-XXXXXX and the .vlm-ship directory are no stores), shipped one after
// the other by dump_ship_store, in the order of --list. Each store keeps its
// own cursor under the same name as when it is shipped alone, so that runs
// of one store and runs of every store go on from each other.
//
// The run's status, from the stores' own (dump_status.h):
//   1  a store (or the root) could not be read or its cursor written; the
//      stores after it are still shipped
//   4  else, the engine refused a batch of a store; the others are shipped
//   5  else, the engine could not be reached: the run stops there, since
//      every store goes to the same URL; the stores after it are left for
//      the next run, with one line that says so
//   6  else, the engine refused records of a store for good (the others
//      shipped, the cursor past them)
//   0  else, records of a store were shipped
//   3  else: nothing new in any store (and a root without a store)
// A URL that --ship refuses is status 2 before any store is read.
#ifndef VLM_DUMP_SHIP_EVERY_STORE_H
#define VLM_DUMP_SHIP_EVERY_STORE_H

#include <cstddef>

#include "dump/ship/ship_request.h"
#include "dump/text/dump_status.h"

// Ships every store of OBRAN_VLM_ROOT under request as described above.
// Reports every failure and returns the run's status.
dump_status dump_ship_every_store(const dump_ship_request &request);

// The status of a run over several stores, from those of the stores shipped
// in turn: statuses[i] is the i-th store's.
dump_status dump_ship_combined_status(const dump_status *statuses, size_t count);

#endif
