/*
 * Copies the export fields (format, metric, user, precision, text-file directory) from the parsed
 * options into a request, sharing their text pointers.
 */
#include "dump/cli/export_request_of.h"

dump_export_request dump_export_request_of(const dump_options &options)
{
    dump_export_request request;
    request.format = options.export_format;
    request.metric = options.metric;
    request.user = options.user;
    request.precision = options.influx_precision;
    request.textfile_dir = options.textfile_dir;
    return request;
}
