#include "store/store_repair.h"

#include <QCoreApplication>
#include <cstdio>

#include "app/console_output.h"
#include "store/record_reader.h"
#include "store/store_io.h"
#include "store/store_lock.h"
#include "common/util/file_status.h"

namespace {

// Where a repair reports to.
struct repair_listener {
    vlm_repair_reporter tell;
    void *context;
};

void tell(const repair_listener &to, vlm_repair_event_kind kind, uint64_t amount)
{
    const vlm_repair_event event{kind, amount, nullptr, nullptr};
    to.tell(to.context, &event);
}

void tell_remaining(void *context, const vlm_violation *violation)
{
    const repair_listener *to = static_cast<const repair_listener *>(context);
    const vlm_repair_event event{VLM_REPAIR_STILL_WRONG, 0, violation, nullptr};
    to->tell(to->context, &event);
}

// Whether any violation concerns the index rather than the records.
void note_index_fault(void *context, const vlm_violation *violation)
{
    if (violation->kind != VLM_VIOLATION_PARTIAL_RECORD && violation->kind != VLM_VIOLATION_TOTAL_MISMATCH)
        *static_cast<bool *>(context) = true;
}

// The repairs proper, with the lock held; each step runs only when the ones
// before it succeeded. 0 when the store is sound afterwards, else 1.
int repair_locked(const char *db, const char *index, int count, repair_listener *to)
{
    bool changed = false;
    int status = 0;

    if (!path_exists(db)) {
        // An index without its database points at records that are gone; an
        // empty database makes the pair a sound empty store again.
        FILE *created = vlm_open_stream(db, "a+b");
        if (created == nullptr || fclose(created) != 0) {
            vlm_report_error(QCoreApplication::translate("Error", "Unable to create DataBase file"));
            status = 1;
        } else {
            tell(*to, VLM_REPAIR_CREATED_DATABASE, 0);
            changed = true;
        }
    }

    bool add_up = true;
    if (status == 0 && vlm_records_add_up(db, count, &add_up) != 0)
        status = 1;
    if (status == 0 && !add_up) {
        tell(*to, VLM_REPAIR_NOT_A_STORE, 0);
        status = 1;
    }

    uint64_t cut = 0;
    if (status == 0 && vlm_cut_partial_record(db, count, &cut) != 0)
        status = 1;
    if (status == 0 && cut > 0) {
        tell(*to, VLM_REPAIR_CUT_RECORD, cut);
        changed = true;
    }

    bool index_fault = false;
    if (status == 0 && vlm_check_store(db, index, count, note_index_fault, &index_fault) < 0)
        status = 1;
    uint64_t entries = 0;
    if (status == 0 && index_fault) {
        if (vlm_rebuild_index(db, index, count, &entries) != 0) {
            status = 1;
        } else {
            tell(*to, VLM_REPAIR_REBUILT_INDEX, entries);
            changed = true;
        }
    }

    if (status == 0 && !changed)
        tell(*to, VLM_REPAIR_NOTHING_TO_DO, 0);
    if (status == 0 && vlm_check_store(db, index, count, tell_remaining, to) != 0)
        status = 1;
    return status;
}

}  // namespace

int vlm_repair_store(const char *db_name, const char *index_name, const char *lock_name, int count, bool wait,
                     vlm_repair_reporter tell, void *context)
{
    repair_listener to{tell, context};
    vlm_lock_info held_by;
    const int lock_fd = wait ? vlm_lock_store(lock_name) : vlm_lock_store_now(lock_name, &held_by);
    if (lock_fd == VLM_LOCK_BUSY) {
        const vlm_repair_event event{VLM_REPAIR_LOCK_HELD, 0, nullptr, &held_by};
        tell(context, &event);
    }
    if (lock_fd < 0)
        return 1;
    int status = repair_locked(db_name, index_name, count, &to);
    if (vlm_unlock_store(lock_fd, lock_name) != 0)
        status = 1;
    return status;
}
