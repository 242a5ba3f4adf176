// vlm_dump --html=FILE: a report to look at rather than read, one
// self-contained HTML page (html_page.h) for one store, or for every store
// directly in OBRAN_VLM_ROOT when none is named.
//
// Each store's section holds, for the records the filters keep:
//   - its facts: records, files (distinct keys), first and last time, the
//     values' names;
//   - with --before and --after, what changed between the two ranges
//     (change_report.h): its rows, slowest first (--top, default 20), in a
//     sortable table with the flagged ones marked, and their chart;
//   - the chart of its running totals (the same as --svg draws);
//   - its heaviest files (--top, default 20; --sort as --by=file), a table
//     sortable by each column: records, and for each value its mean,
//     median, 90th percentile, highest and last value, and a sparkline of
//     the first value over time whose tooltip shows the exact record under
//     the pointer (its time, value and running total);
//   - the chart of those files' values (the --by=file chart, at most ten).
// Percentiles are the summaries' (value_percentiles.h: interpolated between
// the closest ranks), exact from the file's records: the section holds the
// values of its shown files in memory, 4 bytes a value,
// and the sparklines at most dump_html_spark_points records each, each one
// a real record (the highest of its stretch of time), never an average.
#ifndef VLM_DUMP_HTML_REPORT_H
#define VLM_DUMP_HTML_REPORT_H

#include <cstdint>
#include <string>

#include "dump/compare/compare_request.h"
#include "dump/read/find_stores.h"
#include "dump/read/value_labels.h"
#include "dump/records/record_filter.h"
#include "dump/summary/summary_request.h"
#include "dump/text/dump_status.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// The most records a sparkline shows.
const size_t dump_html_spark_points = 120;

// The files the table shows without --top.
const uint64_t dump_html_default_files = 20;

// What --html is asked for.
struct dump_html_request {
    const char *html_name = nullptr;  // the page's file ("-": the standard output)
    const char *title = nullptr;      // the page's title; null: "Velmora report" (translated)
    dump_record_filter records;       // the records of each store (dump_html_every_store)
    dump_summary_request summary;     // the heaviest files: top and sort (the statistic of the first value)
    dump_compare_request compare;     // the comparison, when it has before
};

// Appends the section of one store to *page as described above, of the
// records selection keeps (the caller makes it, from request.records for
// dump_html_every_store). Reports failures; DUMP_OK or DUMP_FAILURE (*page
// then holds part of the section).
dump_status dump_html_store_section(std::string *page, const dump_html_request &request, const store_file_names &files,
                                    const vlm_record_selection &selection, const vlm_names &names,
                                    const dump_value_labels &labels);

// Writes the page around sections (stores: how many) to request.html_name
// ("-": the standard output) as output_file.h writes a file at a name the
// user gives (a document): a file of that name is replaced only once the
// whole page is written, a device or FIFO written through, a link followed.
// Reports failures; DUMP_OK or DUMP_FAILURE.
dump_status dump_html_write_page(const dump_html_request &request, const std::string &sections, size_t stores);

// --html with no store named: every store of OBRAN_VLM_ROOT, in the order
// of --list, each read as a run that names it reads it. A store that
// cannot be read is reported and left out; the page is still written, and
// the status is then DUMP_FAILURE. The records' selection is made once the
// root is read (request.records).
dump_status dump_html_every_store(const dump_html_request &request);

#endif
