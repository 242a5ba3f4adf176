#include "store/import_transaction.h"

#include <csignal>

#include "store/directory_links.h"
#include "store/store_format.h"
#include "store/store_lock.h"
#include "store/store_names.h"
#include "store/store_outcome.h"
#include "store/store_paths.h"
#include "store/transaction.h"
#include "store/vlm_store.h"

namespace {

// The signal that asked the import to stop (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT), or 0. The store holds these signals back while it holds its
// lock: they arrive between two records.
volatile sig_atomic_t stop_signal = 0;

void on_stop_signal(int signal_number)
{
    stop_signal = signal_number;
}

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Whether a stop signal has come: caught already, or held back by the
// store's lock and waiting to be delivered when it is released.
bool stop_asked()
{
    if (stop_signal != 0)
        return true;
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    for (const int s : stop_signals)
        if (sigismember(&pending, s) == 1)
            return true;
    return false;
}

// The stop signals caught by on_stop_signal from install_stop_handlers until
// put_back_stop_handlers.
struct stop_handlers {
    struct sigaction before[4];
};

void install_stop_handlers(stop_handlers *saved)
{
    // A stop that ended an earlier import of this process ends no other.
    stop_signal = 0;
    struct sigaction on_stop = {};
    on_stop.sa_handler = on_stop_signal;
    sigemptyset(&on_stop.sa_mask);
    for (int i = 0; i < 4; ++i)
        sigaction(stop_signals[i], &on_stop, &saved->before[i]);
}

void put_back_stop_handlers(const stop_handlers &saved)
{
    for (int i = 0; i < 4; ++i)
        sigaction(stop_signals[i], &saved.before[i], nullptr);
}

// The lock of one import, and the stop handlers installed around it.
struct import_lock {
    int fd = -1;
    const char *name = nullptr;
    stop_handlers handlers;
};

// Lets the lock go, then puts the stop handlers back: a stop signal held
// back by the lock is caught, and ends nothing. false after the unlock's
// failure is reported.
bool unlock(const import_lock &lock)
{
    const bool unlocked = vlm_unlock_store(lock.fd, lock.name) == 0;
    put_back_stop_handlers(lock.handlers);
    return unlocked;
}

// Ends out with a refusal that the caller reports.
int refused(vlm_import_outcome *out, vlm_import_end end)
{
    out->end = end;
    return 1;
}

// Writes content's store under the lock; out->made says how it ended.
void write_store(const vlm_import_target &target, const vlm_import_content &content, vlm_import_outcome *out)
{
    const vlm_new_store_names parts = vlm_import_file_names(target);
    if (content.begin != nullptr && !content.begin(content.begin_context)) {
        out->made.written = VLM_IMPORT_UNREAD;
        return;
    }
    if (content.source != nullptr)
        vlm_write_new_store_from(parts, *content.source, content.labels, stop_asked, &out->made);
    else
        vlm_write_new_store(parts, *content.records, content.labels, stop_asked, &out->made);
}

}  // namespace

vlm_new_store_names vlm_import_file_names(const vlm_import_target &target)
{
    return {target.index_name.c_str(), target.db_name.c_str(), target.names_name.c_str(),
            target.labels_name.c_str()};
}

int vlm_import_prepare(const char *metric, const char *user, int count, vlm_import_target *target,
                       vlm_import_outcome *out)
{
    *out = vlm_import_outcome();
    if (user != nullptr)
        vlm_set_user(user);
    const char *root = vlm_store_root();
    if (root == nullptr)
        return 1;
    out->user = vlm_transaction_user();
    if (out->user == nullptr)
        return 1;
    if (!vlm_store_name_stays_below_root(metric, out->user))
        return refused(out, VLM_IMPORT_OUTSIDE_ROOT);
    if (vlm_check_store_directories(root, metric, out->user) != 0)
        return 1;

    // The new store's files, named as vlm_add names them.
    target->store_name = vlm_store_name_prefix(metric, out->user) + std::to_string(count);
    const std::string base = vlm_store_base_name(root, metric, out->user, count);
    target->index_name = vlm_store_name_with_ending(base, VLM_INDEX_ENDING);
    target->db_name = vlm_store_name_with_ending(base, VLM_DB_ENDING);
    target->lock_name = vlm_store_name_with_ending(base, VLM_LOCK_ENDING);
    target->names_name = vlm_store_sibling_name(target->db_name, VLM_NAMES_ENDING);
    target->labels_name = vlm_store_sibling_name(target->db_name, VLM_LABELS_ENDING);
    // Looked at before the lock, so that a store that exists is named as
    // such even while an add holds its lock; looked at again under it.
    out->existing = vlm_first_existing_store_file(vlm_import_file_names(*target));
    return out->existing != nullptr ? refused(out, VLM_IMPORT_EXISTS) : 0;
}

int vlm_import_publish(const vlm_import_target &target, const vlm_import_content &content,
                       vlm_import_outcome *out)
{
    out->existing = nullptr;
    out->made = vlm_new_store_outcome();
    // The store's lock is held from before the look under it until the
    // index is published: an add that comes meanwhile waits, then adds to
    // the published store, and a second import is refused.
    import_lock lock;
    lock.name = target.lock_name.c_str();
    install_stop_handlers(&lock.handlers);
    vlm_lock_info held_by;
    lock.fd = vlm_lock_store_now(lock.name, &held_by);
    if (lock.fd < 0) {
        put_back_stop_handlers(lock.handlers);
        if (lock.fd != VLM_LOCK_BUSY)
            return refused(out, VLM_IMPORT_NOT_STARTED);
        vlm_note_outcome(VLM_OUTCOME_BUSY);
        return refused(out, VLM_IMPORT_BUSY);
    }
    out->existing = vlm_first_existing_store_file(vlm_import_file_names(target));
    if (out->existing != nullptr) {
        unlock(lock);
        return refused(out, VLM_IMPORT_EXISTS);
    }
    write_store(target, content, out);
    if (out->made.written != VLM_IMPORT_WRITTEN) {
        unlock(lock);
        return refused(out, VLM_IMPORT_NOT_WRITTEN);
    }
    // Published: a stop signal that comes now no longer undoes the import.
    out->end = VLM_IMPORT_PUBLISHED;
    return unlock(lock) ? 0 : 1;
}
