/*
 * Copies the fields a ship run needs out of the parsed options into a dump_ship_request, field by
 * field, so that the shipping code takes the request and not dump_options itself.
 */
#include "dump/cli/ship_request_of.h"

dump_ship_request dump_ship_request_of(const dump_options &options)
{
    dump_ship_request request;
    request.url = options.ship_url;
    request.engine = options.ship_engine;
    request.metric = options.metric;
    request.user = options.user;
    request.state_dir = options.state_dir;
    request.batch_points = options.batch_points;
    request.timeout_seconds = options.timeout_seconds;
    request.has_since = options.has_since;
    request.since = options.since;
    request.quiet = options.quiet;
    return request;
}
