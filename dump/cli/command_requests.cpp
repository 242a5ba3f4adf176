/*
 * Copies the parsed options, field by field, into the plain request structs that the record,
 * summary, comparison and HTML code take, so none of them needs dump_options. The builders share
 * no state and may be called in any order once parsing has succeeded.
 */
#include "dump/cli/command_requests.h"

dump_record_filter dump_record_filter_of(const dump_options &options)
{
    dump_record_filter filter;
    filter.file_name = options.file_name;
    filter.has_since = options.has_since;
    filter.since = options.since;
    filter.has_until = options.has_until;
    filter.until = options.until;
    filter.has_last = options.has_last;
    filter.last = options.last;
    return filter;
}

dump_summary_request dump_summary_request_of(const dump_options &options)
{
    dump_summary_request request;
    request.format = options.format;
    request.has_every = options.has_every;
    request.every = options.every;
    request.by_file = options.by_file;
    request.has_top = options.has_top;
    request.top = options.top;
    request.sort = options.sort;
    request.sort_value = options.sort_value;
    request.spark = options.spark;
    return request;
}

dump_compare_request dump_compare_request_of(const dump_options &options)
{
    dump_compare_request request;
    request.has_before = options.has_before;
    request.before = options.before;
    request.after = options.after;
    request.build_gap = options.build_gap;
    request.has_top = options.has_top;
    request.top = options.top;
    return request;
}

dump_html_request dump_html_request_of(const dump_options &options)
{
    dump_html_request request;
    request.html_name = options.html_name;
    request.title = options.chart_title;
    // The HTML request nests the results of the other three builders instead of copying their
    // fields again, so an option added to the filter, summary or comparison request reaches --html
    // through the builder that sets it.
    request.records = dump_record_filter_of(options);
    request.summary = dump_summary_request_of(options);
    request.compare = dump_compare_request_of(options);
    return request;
}
