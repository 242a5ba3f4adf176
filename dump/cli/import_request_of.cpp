/*
 * Copies --import's file, metric, user and count from the parsed options into an import request,
 * sharing their text pointers.
 */
#include "dump/cli/import_request_of.h"

dump_import_request dump_import_request_of(const dump_options &options)
{
    dump_import_request request;
    request.import_name = options.import_name;
    request.metric = options.metric;
    request.user = options.user;
    request.count = options.count;
    return request;
}
