/*
 * Ships each store found under the store root in turn and folds their statuses into one for the
 * run. dump_ship_every_store checks the URL once, scans the root, and calls ship_one per store.
 * ship_one prepares reading, resolves value labels, loads names, then calls dump_ship_store. The
 * loop ends early on a usage status or an unreachable engine. dump_ship_combined_status then ranks
 * what the attempted stores returned.
 */
#include "dump/ship/ship_every_store.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dump/read/find_stores.h"
#include "dump/read/key_names.h"
#include "dump/read/value_labels.h"
#include "dump/records/record_commands.h"
#include "dump/ship/ship_store.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/names_catalogue.h"
#include "store/store_paths.h"

namespace {

void say(const vlm_message &message, FILE *stream)
{
    print_to_stream(vlm_message_text(message), stream);
}

// One store as a run that names it would ship it: its database there, its
// value labels and names read, then the records sent.
dump_status ship_one(const dump_ship_request &request, const store_file_names &files)
{
    // Each failing step returns its status unchanged, ending only this store; the caller folds
    // that status in with the others.
    dump_status status = dump_prepare_reading(files);
    if (status != DUMP_OK)
        return status;
    dump_value_labels labels;
    status = dump_resolve_labels(files, nullptr, &labels);
    if (status != DUMP_OK)
        return status;
    vlm_names names;
    status = dump_load_names(files, nullptr, &names);
    if (status == DUMP_OK)
        status = dump_ship_store(request, files, &names, &labels);
    // Called whether or not loading the names succeeded.
    vlm_names_free(&names);
    return status;
}

}  // namespace

dump_status dump_ship_combined_status(const dump_status *statuses, size_t count)
{
    // The flags only record which statuses occurred; their priority is applied after the loop. For
    // example, {OK, UNREACHABLE, FAILURE} gives DUMP_FAILURE, {NOTHING_NEW, OK} gives DUMP_OK, and
    // a count of zero gives DUMP_NOTHING_NEW.
    bool failed = false, refused = false, unreachable = false, shipped = false, some_refused = false;
    for (size_t i = 0; i < count; ++i) {
        switch (statuses[i]) {
        case DUMP_OK:
            shipped = true;
            break;
        case DUMP_NOTHING_NEW:
            break;
        case DUMP_SHIPPED_SOME_REFUSED:
            some_refused = true;
            break;
        case DUMP_ENGINE_REFUSED:
            refused = true;
            break;
        case DUMP_ENGINE_UNREACHABLE:
            unreachable = true;
            break;
        case DUMP_USAGE:
            // DUMP_USAGE wins at once, whatever the statuses after it.
            return DUMP_USAGE;
        case DUMP_FAILURE:
            failed = true;
            break;
        }
    }
    if (failed)
        return DUMP_FAILURE;
    if (refused)
        return DUMP_ENGINE_REFUSED;
    if (unreachable)
        return DUMP_ENGINE_UNREACHABLE;
    if (some_refused)
        return DUMP_SHIPPED_SOME_REFUSED;
    return shipped ? DUMP_OK : DUMP_NOTHING_NEW;
}

dump_status dump_ship_every_store(const dump_ship_request &request)
{
    std::string url;
    // Any URL problem becomes DUMP_USAGE before a single store is read. The URL itself serves here
    // only in the unreachable message.
    if (dump_ship_url(request, &url) != DUMP_OK)
        return DUMP_USAGE;
    const char *root = vlm_store_root();
    if (root == nullptr)
        return DUMP_FAILURE;
    std::vector<store_entry> stores;
    if (!dump_scan_stores(root, std::string(), &stores)) {
        say(vlm_msg(VLM_TR("Dump", "Error: cannot read %1: %2\n", "%1 is a file name; %2 the system's reason"),
                    {vlm_bytes_arg(root), vlm_errno_arg(errno)}),
            stderr);
        return DUMP_FAILURE;
    }
    // A root with no store counts as nothing new, not as a failure; the message is skipped under
    // quiet.
    if (stores.empty()) {
        if (!request.quiet)
            say(vlm_msg(VLM_TR("Dump", "Nothing to ship: no store in %1\n", "%1 is a directory name"),
                        {vlm_bytes_arg(root)}),
                stdout);
        return DUMP_NOTHING_NEW;
    }

    std::vector<dump_status> statuses;
    for (const store_entry &entry : stores) {
        const store_file_names files = dump_store_files(entry);
        statuses.push_back(ship_one(request, files));
        // The combined status will then be DUMP_USAGE, so no later store could change the outcome.
        if (statuses.back() == DUMP_USAGE)
            break;
        // Every store goes to the same URL: the next ones would wait as
        // long for the same answer.
        if (statuses.back() == DUMP_ENGINE_UNREACHABLE) {
            // statuses holds one entry per store attempted. For example, with 5 stores and the 2nd
            // unreachable, 3 are left.
            const size_t left = stores.size() - statuses.size();
            if (left > 0)
                say(vlm_msg(VLM_TR("Dump",
                                   "Error: %1 could not be reached; the %2 stores after %3 are left for the next "
                                   "run\n",
                                   "%1 is a URL; %2 a number; %3 a store's name"),
                            {vlm_bytes_arg(url.c_str()), vlm_number_arg(static_cast<int64_t>(left)),
                             vlm_bytes_arg(files.label.c_str())}),
                    stderr);
            break;
        }
    }
    // Only the stores attempted count; those left behind after an unreachable engine play no part.
    return dump_ship_combined_status(statuses.data(), statuses.size());
}
