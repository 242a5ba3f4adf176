#include "dump/ship/ship_store.h"

#include <cstdio>

#include "dump/ship/engine_send.h"
#include "dump/ship/ship_batches.h"
#include "dump/ship/ship_plan.h"
#include "dump/ship/ship_report.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/record_reader.h"

dump_status dump_ship_url(const dump_ship_request &request, std::string *url)
{
    if (dump_engine_url(request.engine, request.url, url) == 0)
        return DUMP_OK;
    print_to_stream(vlm_message_text(vlm_msg(
                        VLM_TR("Dump",
                               "Error: --ship takes an http:// or https:// URL without a user name or password (for "
                               "InfluxDB: no precision but ms), not '%1'\n",
                               "%1 is what the user gave; do not translate --ship, http://, https:// and ms"),
                        {vlm_local8bit_arg(request.url)})),
                    stderr);
    return DUMP_USAGE;
}

dump_status dump_ship_store(const dump_ship_request &request, const store_file_names &files, const vlm_names *names,
                            const dump_value_labels *labels)
{
    std::string url;
    if (dump_ship_url(request, &url) != DUMP_OK)
        return DUMP_USAGE;
    dump_ship_plan plan;
    // The plan opens the database; it is closed when the run ends.
    struct db_closer {
        vlm_record_file *file;
        ~db_closer() { vlm_close_records(file); }
    } closer{&plan.db};
    const dump_status planned = dump_plan_ship(request, url, files, names, labels, &plan);
    dump_ship_say_plan(request, url, files, plan, planned);
    if (planned != DUMP_OK)
        return planned;
    dump_ship_result result;
    dump_ship_send_plan(request, url, plan, &result);
    dump_ship_say_result(request, url, files, plan, result);
    return result.status;
}
