// The requests of the reading commands, taken from the options: the
// records a command reads (records/record_filter.h), a summary's
// (summary/summary_request.h), a comparison's (compare/compare_request.h)
// and --html's (html/html_report.h), so that those rooms take them without
// the options. Each keeps the options' texts (pointers into argv).
#ifndef VLM_DUMP_CLI_COMMAND_REQUESTS_H
#define VLM_DUMP_CLI_COMMAND_REQUESTS_H

#include "dump/cli/dump_options.h"
#include "dump/compare/compare_request.h"
#include "dump/html/html_report.h"
#include "dump/records/record_filter.h"
#include "dump/summary/summary_request.h"

// --file, --since, --until, --last.
dump_record_filter dump_record_filter_of(const dump_options &options);

// The format, --every, --by=file, --top, --sort and --spark.
dump_summary_request dump_summary_request_of(const dump_options &options);

// --before, --after, --gap and --top.
dump_compare_request dump_compare_request_of(const dump_options &options);

// --html, --title, the records, the summary's and the comparison's requests.
dump_html_request dump_html_request_of(const dump_options &options);

#endif
