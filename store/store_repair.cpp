#include "store/store_repair.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report/printer_seam.h"
#include "store/coding.h"
#include "store/record_reader.h"
#include "store/key_table_judge.h"
#include "store/store_io.h"
#include "store/store_format.h"
#include "store/store_lock.h"
#include "store/totals_replay.h"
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

// A recompute in progress: the replay, and where the rewritten totals go.
struct total_rewrite {
    vlm_totals_replay replay;
    int fd = -1;  // the database, open for writing
    uint64_t changed = 0;
    int failed_errno = 0;  // set by the first failure; later records are skipped
};

void rewrite_totals(void *context, uint64_t offset, const int32_t *record)
{
    total_rewrite *rewrite = static_cast<total_rewrite *>(context);
    if (rewrite->failed_errno != 0)
        return;
    vlm_replay_step step;
    if (vlm_replay_record(&rewrite->replay, record, &step) != 0) {
        rewrite->failed_errno = ENOMEM;
        return;
    }
    if (step.mismatch < 0)
        return;
    // After the step the sums are the totals this record should carry; only
    // the words that differ are written, each where it stands.
    for (int i = step.mismatch; i < rewrite->replay.count; ++i) {
        if (static_cast<uint32_t>(vlm_record_total(record, i)) == rewrite->replay.sums[i])
            continue;
        unsigned char word[VLM_WORD_SIZE];
        vlm_put_le32(word, rewrite->replay.sums[i]);
        const off_t at = static_cast<off_t>(offset + vlm_total_word(i) * VLM_WORD_SIZE);
        if (pwrite(rewrite->fd, word, sizeof word, at) != static_cast<ssize_t>(sizeof word)) {
            rewrite->failed_errno = errno != 0 ? errno : EIO;
            return;
        }
    }
    ++rewrite->changed;
}

// The repairs proper, with the lock held; each step runs only when the ones
// before it succeeded. 0 when the store is sound afterwards, else 1.
int repair_locked(const char *db, const char *index, int count, bool recompute_totals, repair_listener *to)
{
    bool changed = false;
    int status = 0;

    if (!path_exists(db)) {
        // An index without its database points at records that are gone; an
        // empty database makes the pair a sound empty store again.
        FILE *created = vlm_open_stream(db, "a+b");
        if (created == nullptr || fclose(created) != 0) {
            if (created == nullptr)
                vlm_note_not_regular(errno);
            vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to create DataBase file", "")));
            status = 1;
        } else {
            tell(*to, VLM_REPAIR_CREATED_DATABASE, 0);
            changed = true;
        }
    }

    uint64_t cut = 0;
    if (status == 0 && vlm_cut_partial_record(db, count, &cut) != 0)
        status = 1;
    if (status == 0 && cut > 0) {
        tell(*to, VLM_REPAIR_CUT_RECORD, cut);
        changed = true;
    }

    uint64_t rewritten = 0;
    if (status == 0 && recompute_totals && vlm_recompute_totals(db, count, &rewritten) != 0)
        status = 1;
    if (status == 0 && rewritten > 0) {
        tell(*to, VLM_REPAIR_RECOMPUTED_TOTALS, rewritten);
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

    // Last, once the index is as it stays: a key table that does not agree
    // with it (one of an index just rebuilt among them) goes, and the next
    // add rebuilds it. A table that cannot be removed is no fault of the
    // store: the add rebuilds that one too.
    bool removed = false;
    if (status == 0 && vlm_remove_disagreeing_key_table(index, &removed) == 0 && removed) {
        tell(*to, VLM_REPAIR_REMOVED_KEY_TABLE, 0);
        changed = true;
    }

    if (status == 0 && !changed)
        tell(*to, VLM_REPAIR_NOTHING_TO_DO, 0);
    if (status == 0 && vlm_check_store(db, index, count, tell_remaining, to) != 0)
        status = 1;
    return status;
}

}  // namespace

int vlm_repair_store(const char *db_name, const char *index_name, const char *lock_name, int count, bool wait,
                     bool recompute_totals, vlm_repair_reporter tell, void *context, int64_t break_age)
{
    repair_listener to{tell, context};
    vlm_lock_info held_by;
    bool breaking = false;
    if (!wait && break_age >= 0) {
        // What is about to be broken is told before it goes.
        vlm_inspect_lock(lock_name, &held_by);
        breaking = held_by.state == vlm_lock_unknown;
        if (breaking && held_by.flock_free && held_by.age >= break_age && held_by.removable) {
            const vlm_repair_event event{VLM_REPAIR_BREAKING_LOCK, 0, nullptr, &held_by};
            tell(context, &event);
        }
    }
    const int lock_fd = wait ? vlm_lock_store(lock_name)
                        : break_age >= 0 ? vlm_lock_store_breaking(lock_name, break_age, &held_by)
                                         : vlm_lock_store_now(lock_name, &held_by);
    if (lock_fd == VLM_LOCK_BUSY) {
        const bool refused_break = breaking && held_by.state == vlm_lock_unknown;
        const vlm_repair_event event{refused_break ? VLM_REPAIR_BREAK_REFUSED : VLM_REPAIR_LOCK_HELD,
                                     static_cast<uint64_t>(break_age), nullptr, &held_by};
        tell(context, &event);
    }
    if (lock_fd < 0)
        return 1;
    int status = repair_locked(db_name, index_name, count, recompute_totals, &to);
    if (vlm_unlock_store(lock_fd, lock_name) != 0)
        status = 1;
    return status;
}

int vlm_recompute_totals(const char *db_name, int count, uint64_t *changed)
{
    *changed = 0;
    vlm_record_file file;
    if (vlm_open_records(db_name, count, false, &file) != 0)
        return 1;
    total_rewrite rewrite;
    int status = 0;
    struct stat st;
    // The file read is the one written: never a file put at the name since.
    rewrite.fd = open(db_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const struct stat *read_st = nullptr;
    struct stat opened;
    if (fstat(fileno(file.stream), &opened) == 0)
        read_st = &opened;
    if (rewrite.fd < 0 || fstat(rewrite.fd, &st) != 0)
        rewrite.failed_errno = errno;
    else if (read_st == nullptr || st.st_dev != read_st->st_dev || st.st_ino != read_st->st_ino)
        rewrite.failed_errno = EBUSY;
    else if (vlm_replay_start(&rewrite.replay, count) != 0)
        rewrite.failed_errno = ENOMEM;
    if (rewrite.failed_errno == 0 &&
        !vlm_read_records(file.stream, count, 0, file.records * vlm_record_size(count), rewrite_totals, &rewrite))
        rewrite.failed_errno = errno != 0 ? errno : EIO;
    if (rewrite.fd >= 0 && close(rewrite.fd) != 0 && rewrite.failed_errno == 0)
        rewrite.failed_errno = errno;
    vlm_close_records(&file);
    vlm_replay_free(&rewrite.replay);
    *changed = rewrite.changed;
    if (rewrite.failed_errno != 0) {
        vlm_report_message(vlm_msg(VLM_TR("Store Repair", "Unable to rewrite the running totals of %1: %2",
                                        "%1 is a file name; %2 a system message"),
                                 {vlm_local8bit_arg(db_name), vlm_errno_arg(rewrite.failed_errno)}));
        status = 1;
    }
    return status;
}
