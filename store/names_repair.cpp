/*
 * Appends catalogue lines for keys that the store's index holds but the catalogue does not name,
 * taking each name from a list the caller supplies. vlm_repair_names holds the store's lock for
 * the whole pass and reads the catalogue into memory once. It then walks the index entries,
 * handing each key to repair_key. repair_key skips keys that are already named or not listed,
 * records the keys it appends to so that a key met in several entries gets one line, and stops
 * appending after the first failure. That failure is reported once, after the walk.
 */
#include "store/names_repair.h"

#include <cerrno>
#include <fcntl.h>

#include "report/printer_seam.h"
#include "store/index_entries.h"
#include "store/store_io.h"
#include "store/store_lock.h"
#include "store/store_outcome.h"

namespace {

// The state of one pass, shared by every repair_key call; failed and error_number keep the first
// failure so that it is reported once, after the walk.
struct names_repair {
    const vlm_names *catalogue;
    const vlm_names *listed;
    vlm_names added;  // keys given a line by this repair
    const char *names_file;
    long lines = 0;
    bool failed = false;
    int error_number = 0;
};

void repair_key(names_repair *r, uint32_t key)
{
    const char *name = vlm_names_find(r->listed, key);
    if (r->failed || key == 0 || name == nullptr || vlm_names_find(r->catalogue, key) != nullptr)
        return;
    bool added = false;
    // Only the key matters in added, so each key is stored with the empty name; a key already
    // there was handled by an earlier index entry.
    if (vlm_names_add(&r->added, key, "", 0, &added) != 0) {
        r->failed = true;
        r->error_number = ENOMEM;
        return;
    }
    if (!added)  // an index entry of a key seen before
        return;
    if (vlm_names_append(r->names_file, key, name) != 0) {
        r->failed = true;
        // errno from the append is kept at once, before any later call could change it.
        r->error_number = errno;
        return;
    }
    ++r->lines;
}

}  // namespace

int vlm_repair_names(const char *catalogue_name, const char *index_name, const char *lock_name,
                     const vlm_names *listed, long *lines_added)
{
    *lines_added = 0;
    const int lock_fd = vlm_lock_store(lock_name);
    if (lock_fd < 0)
        return 1;
    int status = 0;
    vlm_names catalogue;
    const vlm_names_read_status read = vlm_names_read_catalogue(&catalogue, catalogue_name);
    if (read != VLM_NAMES_READ_OK) {
        if (read == VLM_NAMES_READ_NO_MEMORY) {
            vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
            vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
        } else {
            vlm_report_message(vlm_msg(VLM_TR("Dump", "Unable to open %1: %2", "%1 is a file name; %2 a system message"),
                                     {vlm_bytes_arg(catalogue_name), vlm_open_failure_reason(errno)}));
        }
        status = 1;
    }
    // Built even when the catalogue read failed, so that lines stays 0 and added can still be
    // freed below.
    names_repair repair{&catalogue, listed, vlm_names(), catalogue_name};
    if (status == 0) {
        if (vlm_for_each_index_entry_of(index_name, O_NOFOLLOW,
                                        [&repair](const vlm_index_entry &entry) { repair_key(&repair, entry.key); }) != 0) {
            vlm_report_message(vlm_msg(VLM_TR("Dump", "Unable to read %1: %2", "%1 is a file name; %2 a system message"),
                                     {vlm_bytes_arg(index_name), vlm_open_failure_reason(errno)}));
            status = 1;
        } else if (repair.failed) {
            vlm_report_message(vlm_msg(VLM_TR("Dump", "Unable to write %1: %2", "%1 is a file name; %2 a system message"),
                                     {vlm_bytes_arg(catalogue_name), vlm_open_failure_reason(repair.error_number)}));
            status = 1;
        }
    }
    // Runs on every path once the lock is taken; a failed release fails the whole repair, even
    // after a complete pass.
    if (vlm_unlock_store(lock_fd, lock_name) != 0)
        status = 1;
    *lines_added = repair.lines;
    vlm_names_free(&repair.added);
    vlm_names_free(&catalogue);
    return status;
}
