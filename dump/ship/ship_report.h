// What a --ship run of one store says (ship_store.h): each of its messages
// in one place, made from what the plan (ship_plan.h) and the send loop
// (ship_batches.h) found, in the order the run meets them. Errors and
// warnings go to the standard error stream, the run's outcome to the
// standard output; --quiet leaves out the notices and the outcome.
#ifndef VLM_DUMP_SHIP_REPORT_H
#define VLM_DUMP_SHIP_REPORT_H

#include <string>

#include "dump/read/find_stores.h"
#include "dump/ship/ship_batches.h"
#include "dump/ship/ship_plan.h"
#include "dump/ship/ship_request.h"
#include "dump/text/dump_status.h"

// Says what the plan of request to url for the store of files found, under
// status (dump_plan_ship's): the cursor not followed, the failure that
// stopped the plan, nothing new, or --since playing no part.
void dump_ship_say_plan(const dump_ship_request &request, const std::string &url, const store_file_names &files,
                        const dump_ship_plan &plan, dump_status status);

// Says what the send loop of plan did (result): the failure or the answer
// that stopped it, the records left out, held or refused, and what was
// shipped. A loop that failed says its failure alone.
void dump_ship_say_result(const dump_ship_request &request, const std::string &url, const store_file_names &files,
                          const dump_ship_plan &plan, const dump_ship_result &result);

#endif
