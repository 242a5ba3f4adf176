// vlm_dump --before --after as text: the report of change_report.h on the
// standard output stream.
//
// Table: a line per range (build, from, to, records, files), a blank line,
// then a line per file and value (file, value, before_count, before_median,
// before_p90, after_count, after_median, after_p90, change, change_%,
// flag), where an absent side shows "-" and the flag column says slower,
// faster, new or gone.
// CSV: one line per file and value,
//   key,name,value,presence,before_count,before_median,before_p90,
//   after_count,after_median,after_p90,change,change_percent,p_value,flag
// with presence new, gone or empty, flag slower, faster or empty, and the
// fields of an absent side (and the change) empty.
// JSON: {"before":{range},"after":{range},"changes":[row,...]}, a range
// {"build":3|null,"from":"..."|null,"to":"..."|null,"records":N,"files":N},
// a row {"key","name","value","presence","before":{"count","median","p90"}|null,
// "after":...,"change","change_percent","p_value","flag"} with null for
// what is absent.
#ifndef VLM_DUMP_CHANGE_WRITERS_H
#define VLM_DUMP_CHANGE_WRITERS_H

#include <cstdint>

#include "dump/compare/change_report.h"
#include "dump/read/value_labels.h"
#include "dump/text/dump_format.h"
#include "dump/text/dump_status.h"
#include "store/names_catalogue.h"

// Writes the first top rows of report (0: all) in format; names and labels
// (may be null) name the keys and values. DUMP_FAILURE after a reported
// write failure.
dump_status dump_show_changes(const dump_change_report &report, uint64_t top, dump_format format,
                              const vlm_names *names, const dump_value_labels *labels);

// The relative change of a row as text, "+60.0%", "-30.0%"; empty when it
// has none.
std::string dump_change_percent_text(const dump_change_row &row);

#endif
