// The latest record of each file (--latest --openmetrics) as Prometheus text
// exposition format 0.0.4, which node_exporter's textfile collector reads
// at each scrape and promtool check metrics accepts:
//
//   # HELP build_time The latest value of each file of a vlm_add store.
//   # TYPE build_time gauge
//   build_time{user="ci",file="src/a.c",value="compile_ms"} 42
//   build_time{user="ci",file="0x00000000",value="compile_ms"} 7
//
// One gauge family per store and a sample per file and value, without time
// stamps (the collector refuses them: a sample is taken at the scrape) and
// without "# EOF". The family, user and value labels are those of the
// --openmetrics export (metric_export.h); the HELP text is the same for
// every store, so that the families of several stores of one metric (other
// users) merge in one scrape. file is the name that --latest shows for the
// key (a shared key's names joined with " | "), escaped as a label value;
// a key without a name, with an empty one or one that is not UTF-8, is
// shown by its key (key 0, no file: "0x00000000"). Keys whose file labels
// would be alike (a catalogue naming two keys alike, a name that reads as
// another key) would make one series twice, which the collector refuses:
// each of them is shown by its key. Samples come in --latest's order, the
// values of a key in their positions' order.
#ifndef VLM_DUMP_LATEST_EXPOSITION_H
#define VLM_DUMP_LATEST_EXPOSITION_H

#include <string>

#include "dump/export/export_request.h"
#include "dump/read/find_stores.h"
#include "dump/read/value_labels.h"
#include "dump/text/dump_status.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// The HELP line's text, the same for every store.
extern const char dump_latest_help_text[];

// Writes the text of the latest records (record_commands.h,
// dump_visit_latest) on the standard output stream, or, with
// request.textfile_dir, into that directory as dump_textfile_name names it
// (textfile_output.h: replaced whole). names and labels may be null. A user
// name that is not UTF-8 is refused before anything is read. The text is
// written to the standard output stream even when --latest reports the
// index out of step (DUMP_FAILURE); a textfile is replaced only after a
// reading without failure, else left as it was. DUMP_FAILURE after a
// reported failure.
dump_status dump_export_latest(const dump_export_request &request, const store_file_names &files,
                               const vlm_record_selection &selection, const vlm_names *names,
                               const dump_value_labels *labels);

#endif
