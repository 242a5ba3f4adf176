// The send loop of a --ship run (ship_store.h, steps 5 and 6): the planned
// records (ship_plan.h) in batches, each sent after the cursor marked it
// pending, each verdict judged, the cursor moved past what the engine
// accepted or refused for good. Nothing is reported here: ship_report.h
// says what the loop did, from its result alone.
#ifndef VLM_DUMP_SHIP_BATCHES_H
#define VLM_DUMP_SHIP_BATCHES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "dump/ship/engine_send.h"
#include "dump/ship/ship_plan.h"
#include "dump/ship/ship_request.h"
#include "dump/text/dump_status.h"

// The records of one kind that the engine refused for good.
struct dump_ship_refused {
    int64_t records = 0;
    int64_t first = 0;   // the earliest second among the records they were refused with
    std::string words;   // the engine's words of the first refusal
};

// What stopped the loop before its end.
enum dump_ship_stop {
    DUMP_SHIP_SENT,              // every batch was sent and the cursor stands past them
    DUMP_SHIP_STOPPED,           // the engine refused a batch, not for good, or could not be reached
    DUMP_SHIP_CANNOT_ENCODE,     // a batch could not be encoded
    DUMP_SHIP_CURSOR_UNWRITTEN,  // the cursor could not be written (cursor_errno)
};

struct dump_ship_result {
    // DUMP_OK, DUMP_SHIPPED_SOME_REFUSED, DUMP_ENGINE_REFUSED,
    // DUMP_ENGINE_UNREACHABLE, or DUMP_FAILURE (stop says why).
    dump_status status = DUMP_OK;
    dump_ship_stop stop = DUMP_SHIP_SENT;
    dump_send_verdict stop_verdict;  // DUMP_SHIP_STOPPED: the answer that stopped the run
    int cursor_errno = 0;
    int64_t requests = 0;
    int64_t records_sent = 0;  // accepted, or held by the engine already
    int64_t points_sent = 0;
    int64_t held_before = 0;   // refused as held already (step 6)
    std::map<dump_refusal_kind, dump_ship_refused> refused;
};

// The default batch size for engine, in points.
size_t dump_ship_default_points(dump_engine engine);

// Sends the records of plan (DUMP_OK from dump_plan_ship) to url (as
// dump_engine_url gives it) under request's engine, --batch and --timeout,
// writing the plan's cursor file before and after each batch, as
// ship_store.h says; what happened in *out (fresh).
void dump_ship_send_plan(const dump_ship_request &request, const std::string &url, const dump_ship_plan &plan,
                         dump_ship_result *out);

#endif
