// The plan of a --ship run of one store (ship_store.h, steps 1 to 4 and 7):
// the store named as the engine names it, the database opened, the cursor
// read and judged, the new records read with the earlier ones their stamps
// need, stamped, and those left out counted. What is left is what the send
// loop (ship_batches.h) sends. Nothing is reported here: ship_report.h says
// what the plan found, failures included, from the plan alone.
#ifndef VLM_DUMP_SHIP_PLAN_H
#define VLM_DUMP_SHIP_PLAN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dump/export/export_stamps.h"
#include "dump/read/find_stores.h"
#include "dump/read/value_labels.h"
#include "dump/ship/engine_batch.h"
#include "dump/ship/ship_cursor.h"
#include "dump/ship/ship_request.h"
#include "dump/text/dump_status.h"
#include "report/message_text.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// What stopped a plan, for the report.
enum dump_ship_plan_failure {
    DUMP_SHIP_PLAN_OK,
    DUMP_SHIP_PLAN_CANNOT_NAME,    // the engine cannot carry the metric, the user or a value label
    DUMP_SHIP_PLAN_REPORTED,       // the database could not be opened; the reader said why
    DUMP_SHIP_PLAN_CANNOT_READ,    // failure_name (the database or the cursor) could not be read
    DUMP_SHIP_PLAN_CANNOT_MAKE_STATE,  // the state directory failure_name could not be created
};

struct dump_ship_plan {
    dump_engine_store store;  // the store's points as the engine names them
    vlm_record_file db;       // open from the plan on; the caller closes it (vlm_close_records)
    std::string cursor_name;
    // The cursor as read, and why it is not followed (source null: it is).
    dump_cursor_read read = DUMP_CURSOR_MISSING;
    vlm_text dropped = {nullptr, nullptr, nullptr};
    bool started_over = false;  // dropped: the cursor starts over from the first record
    // The cursor this run starts from, for this destination and database.
    dump_ship_cursor cursor;
    uint64_t record_size = 0;
    uint64_t start = 0;          // the cursor's position: the first new record's offset
    uint64_t end = 0;            // the end of the whole records, as the database was opened
    uint64_t start_pending = 0;  // the cursor's pending mark as this run starts
    // The new records [start, end): their seconds, whether the store went
    // forward in time up to start, and up to and with each of them.
    std::vector<int64_t> fresh_seconds;
    bool ordered_before = true;
    std::vector<uint8_t> ordered_after;
    // The records to send, in store order, and each one's index among the
    // new records.
    dump_engine_records sending;
    std::vector<size_t> fresh_index;
    // The new records left out (steps 4 and 7).
    dump_counted_records no_millisecond, out_of_order;
    int64_t before_since = 0;
    bool since_ignored = false;  // --since given, but the cursor goes on from its position
    // What stopped the plan (DUMP_SHIP_PLAN_OK: nothing), on which file,
    // and the system's reason.
    dump_ship_plan_failure failure = DUMP_SHIP_PLAN_OK;
    std::string failure_name;
    int failure_errno = 0;
};

// The cursor file of the store of files for engine and url (as
// dump_engine_url gives it) in state_dir.
std::string dump_ship_cursor_name(const std::string &state_dir, const store_file_names &files, dump_engine engine,
                                  const std::string &url);

// Plans the run of request to url (as dump_engine_url gives it) for the
// store of files into *plan (fresh): names (may be null) names the files,
// labels (may be null) the values. DUMP_OK with records to send (perhaps
// none, all left out), DUMP_NOTHING_NEW when the cursor stands at the end,
// DUMP_FAILURE with plan->failure set. Reports nothing but what the record
// reader reports when it cannot open the database. The state directory is
// made when missing.
dump_status dump_plan_ship(const dump_ship_request &request, const std::string &url, const store_file_names &files,
                           const vlm_names *names, const dump_value_labels *labels, dump_ship_plan *plan);

#endif
