// vlm_dump --ship=URL --to=prometheus|influxdb: sends the records of one
// store that its cursor (ship_cursor.h) has not seen to a time-series
// engine, batch by batch (engine_batch.h, engine_send.h), and moves the
// cursor after each batch the engine accepted. Kill it at any moment: every
// record is sent at least once, and stored once, since a record sent again
// carries the same stamp and values and lands on the same point.
//
// A run, in order:
//   1. Opens the database without the store's lock, as every reader does
//      (record_reader.h): its size is taken once, and a record being
//      written at the end is left for the next run. No writer ever waits.
//   2. Reads the cursor of this store and destination from the state
//      directory (--state=DIR; default .vlm-ship beside the store's files,
//      so that it moves with the store root and --list, which looks for
//      store files, passes it by): <metric>.<user>.<count>.<engine>-<16 hex
//      digits of the URL's digest>.cursor. A cursor that is damaged, of
//      another destination, or of another database (another file, shorter
//      than its position, or a first record that differs) is dropped with
//      one line that says why, and shipping starts over from the first
//      record: nothing is lost, and the records sent again land on their
//      points.
//   3. Stamps the new records as the exports do (export_stamps.h), which
//      needs the earlier records of their file in their second. While the
//      store goes forward in time (the cursor keeps whether it did up to
//      its position, and the time of the record before it), those are the
//      records of the cursor's last second just before the cursor: they
//      are read back from there, so that a run reads the new part and one
//      second, whatever the store's size. A store that once went back in
//      time is read whole at each run instead: its stamps and the test
//      below need every earlier record.
//   4. Leaves out, with a warning that counts them and names the first:
//      records beyond the 1000th of their file in one second (no
//      millisecond left), and, for Prometheus only, records stamped before
//      an earlier record of their file in store order, which Prometheus
//      refuses as out of order (InfluxDB takes them). The same records are
//      left out whether the store is shipped at once or run by run.
//   5. Sends the rest in store order, in batches of at most --batch points
//      (default: 2000 samples for Prometheus, 5000 lines for InfluxDB) and
//      1 MiB. Before each batch the cursor records the batch as pending;
//      after the engine accepted it, the cursor moves past it. A batch too
//      large is made again with half its points.
//   6. A batch the engine refuses for good (engine_send.h: Prometheus "out
//      of bounds", "too old sample", "out of order sample", "duplicate
//      sample for timestamp"; InfluxDB "points beyond retention policy", a
//      field type conflict) never stops the run, and its records are never
//      sent again one by one. InfluxDB stored the rest of the batch and
//      says how many points it dropped. Prometheus stored none of it (it
//      rolls the whole request back and names the kind of its first
//      refusal, no sample); the samples it refuses are, per series, those
//      before a time (its head's lower bound, or the last sample it holds
//      of the series), that is the older records of the batch. One more
//      request finds them, whatever the batch's size: the newer part of
//      the batch alone (its newer half; for "out of bounds", its last hour
//      when the batch spans more: the head takes an hour before its latest
//      sample). Accepted, the older part is refused; refused for good too,
//      the whole batch is. So a refused batch costs two requests, and a
//      run at most twice the requests of a run accepted whole. The price:
//      a batch in which the boundary falls loses the records of its older
//      part that the engine would have taken, counted with the refused
//      ones (or, after a start-over, with the held ones below: records
//      left unshipped when a cursor was removed may go so). Finding them
//      all would take a request per record: Prometheus answers for a whole
//      request, and a sample it took bars the older ones of its series.
//      The refused records are counted per kind and named once per store
//      (how many, the earliest, why, and what the user can do), and the
//      cursor moves past them. Refused as out of order or duplicate,
//      records that Prometheus may hold already (the pending batch of an
//      earlier run, sent again on its own, or any record when the cursor
//      started over or was missing: a batch stored whose answer was lost,
//      a cursor removed) are counted as held instead, with a notice. A
//      cursor started over, or made where there was none, marks the whole
//      store as pending, so that the runs after a kill of that run still
//      do so.
//   7. --since=TIME, when the cursor has no position (a first run, a cursor
//      started over), leaves out the records before TIME, with a notice
//      that counts them, and the cursor moves past them: shipping starts
//      there. A cursor with a position goes on from it, and --since plays
//      no part.
// Statuses (dump_status.h): 0 shipped, 6 shipped with records refused for
// good, 3 nothing new, 4 refused (not for good: the cursor stays), 5
// unreachable, 1 the store or the cursor could not be read or written.
//
// The run in three parts, as a queue is kept apart from its sender: the
// plan (ship_plan.h: steps 1 to 4 and 7, the cursor judged, the records
// read and stamped, those left out counted), the send loop (ship_batches.h:
// steps 5 and 6, each batch sent, judged and the cursor moved), and the
// report (ship_report.h: every message of the run, each in one place, from
// what the other two found). Neither the plan nor the loop prints, but for
// the record reader's own report of a database it cannot open.
#ifndef VLM_DUMP_STORE_SHIP_H
#define VLM_DUMP_STORE_SHIP_H

#include <string>

#include "dump/read/find_stores.h"
#include "dump/read/value_labels.h"
#include "dump/ship/ship_request.h"
#include "dump/text/dump_status.h"
#include "store/names_catalogue.h"

// The URL --ship sends to (request.url, as dump_engine_url makes it for
// request.engine) in *url: DUMP_OK, or DUMP_USAGE after reporting a URL
// that is refused.
dump_status dump_ship_url(const dump_ship_request &request, std::string *url);

// Ships the store of files as described above, under request; names (may
// be null) names the files, labels (may be null) the values. Reports every
// failure and returns the run's status.
dump_status dump_ship_store(const dump_ship_request &request, const store_file_names &files, const vlm_names *names,
                            const dump_value_labels *labels);

#endif
