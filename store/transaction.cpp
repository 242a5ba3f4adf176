#include "store/transaction.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "report/printer_seam.h"
#include "store/add_outcome.h"
#include "store/directory_links.h"
#include "store/name_fingerprint.h"
#include "store/names_catalogue.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/store_lock.h"
#include "store/store_names.h"
#include "store/store_outcome.h"
#include "store/store_paths.h"
#include "store/store_writer.h"
#include "store/vlm_store.h"

namespace {

// The working data of one transaction, released on every way out.
struct transaction_data {
    char *index_name = nullptr;
    char *db_name = nullptr;
    char *lock_name = nullptr;
    int32_t *pairs = nullptr;

    ~transaction_data()
    {
        free(index_name);
        free(db_name);
        free(lock_name);
        free(pairs);
    }
};

// Whether the last transaction stored its measure (vlm_last_measure_stored).
bool last_stored = false;

int report(const vlm_message &message)
{
    vlm_report_message(message);
    return 1;
}

// The catalogue line of a key new to the store, written before its record
// (the vlm_new_key_step of the add).
struct name_to_record {
    const char *root;
    const char *metric;
    const char *user;
    int count;
    uint32_t key;
    const char *file_name;
};

// Appends the catalogue line of the key. The name of the catalogue is made
// only here, so that an add of a known key does no more work than before. A
// line that cannot be written is a warning: the measure is still stored and
// the catalogue can be completed later (vlm_dump --repair --names=FILE).
void record_name(void *context)
{
    const name_to_record *n = static_cast<const name_to_record *>(context);
    char *names_name = vlm_store_file_name(n->root, n->metric, n->user, n->count, VLM_NAMES_ENDING);
    if (names_name == nullptr) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
        return;
    }
    if (vlm_names_append(names_name, n->key, n->file_name) != 0) {
        const int error_number = errno;
        vlm_report_message(vlm_msg(
            VLM_TR("Error", "File %1 was not added to the names catalogue %2 (%3); the measure is stored",
                   "%1 and %2 are file names, %3 the reason (a system message)"),
            {vlm_bytes_arg(n->file_name), vlm_bytes_arg(names_name),
             error_number == EMLINK
                 ? vlm_text_arg(VLM_TR("Error", "the file has other hard links", ""))
                 : vlm_open_failure_reason(error_number)}));
    }
    free(names_name);
}

// A further file name reached a key the store holds under other names: the
// store cannot tell them apart, so the add says so, naming them, and
// catalogues the new name, so that it is said once per name. The names come
// from the catalogue, read only here.
void record_further_name(void *context)
{
    const name_to_record *n = static_cast<const name_to_record *>(context);
    char *names_name = vlm_store_file_name(n->root, n->metric, n->user, n->count, VLM_NAMES_ENDING);
    vlm_names names = {};
    std::string others;
    if (names_name != nullptr && vlm_names_read_catalogue(&names, names_name) == VLM_NAMES_READ_OK) {
        for (const char *name = vlm_names_find(&names, n->key); name != nullptr; name = vlm_names_next(&names, name)) {
            if (strcmp(name, n->file_name) == 0)
                continue;
            if (!others.empty())
                others += " | ";
            others += name;
        }
    }
    vlm_names_free(&names);
    free(names_name);
    char key_text[VLM_KEY_TEXT_LENGTH + 1];
    *vlm_put_key_text(n->key, key_text) = '\0';
    vlm_report_message(vlm_msg(
        VLM_TR("Error",
               "Warning: file %1 has the same file key %2 as %3 in this store: their measures are merged, "
               "and the running totals count only the latest value of either",
               "%1 is a file name, %2 a file key, %3 file names joined by |"),
        {vlm_bytes_arg(n->file_name), vlm_bytes_arg(key_text),
         others.empty() ? vlm_text_arg(VLM_TR("Error", "another file", "")) : vlm_bytes_arg(others.c_str())}));
    record_name(context);
}

// Names the store's files in *data and makes the pairs the record starts
// from. 0, or 1 after reporting that memory ran out.
int prepare_transaction(transaction_data *data, const char *root, const char *metric, const char *user, int count,
                        const int32_t *values)
{
    data->index_name = vlm_store_file_name(root, metric, user, count, VLM_INDEX_ENDING);
    data->db_name = vlm_store_file_name(root, metric, user, count, VLM_DB_ENDING);
    data->lock_name = vlm_store_file_name(root, metric, user, count, VLM_LOCK_ENDING);
    if (data->index_name == nullptr || data->db_name == nullptr || data->lock_name == nullptr) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        return report(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
    }

    // Pair i starts as (value, value); the store fills in the running totals.
    // A negative count cannot be allocated and is refused here.
    if (count >= 0)
        data->pairs = static_cast<int32_t *>(calloc(2 * static_cast<size_t>(count) + 1, sizeof(int32_t)));
    if (data->pairs == nullptr) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        return report(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
    }
    for (int i = 0; i < count; ++i) {
        data->pairs[2 * i] = values[i];
        data->pairs[2 * i + 1] = values[i];
    }
    return 0;
}

}  // namespace

const char *vlm_transaction_user()
{
    const char *user = vlm_resolve_user();
    if (user == nullptr)
        report(vlm_msg(VLM_TR("Error", "Unable to get User name\n", "")));
    return user;
}

int vlm_store_measure(const char *metric, uint32_t key, int32_t time, int count, const int32_t *values)
{
    return vlm_store_named_measure(metric, key, nullptr, time, count, values);
}

bool vlm_last_measure_stored()
{
    return last_stored;
}

void vlm_note_measure_stored(bool stored)
{
    last_stored = stored;
}

int vlm_store_named_measure(const char *metric, uint32_t key, const char *file_name, int32_t time, int count,
                            const int32_t *values)
{
    last_stored = false;
    const char *root = vlm_store_root();
    if (root == nullptr)
        return 1;

    if (time == 0)
        time = static_cast<int32_t>(static_cast<uint32_t>(::time(nullptr)));

    const char *user = vlm_transaction_user();
    if (user == nullptr)
        return 1;

    // A name is used verbatim below the root, but may not lead out of it.
    if (!vlm_store_name_stays_below_root(metric, user))
        return report(vlm_msg(VLM_TR("Error",
                                     "The store of metric %1 and user %2 would lie outside OBRAN_VLM_ROOT: "
                                     "a name may not hold a \"..\" path component or start with \"/\"",
                                     "%1 is a metric, %2 a user name; OBRAN_VLM_ROOT is an environment "
                                     "variable name"),
                              {vlm_bytes_arg(metric), vlm_bytes_arg(user)}));

    // Nor through a directory link planted below the root.
    if (vlm_check_store_directories(root, metric, user) != 0)
        return 1;

    if (count > static_cast<int>(VLM_MAX_SUB_VALUES))
        return report(vlm_msg(VLM_TR("Error", "Too many measure sub values", "")));

    transaction_data data;
    if (prepare_transaction(&data, root, metric, user, count, values) != 0)
        return 1;

    const int lock_fd = vlm_lock_store(data.lock_name);
    if (lock_fd < 0)
        return 1;

    // Whatever the store's outcome, the lock is released. The store checks
    // every allocation of its own and reports it as a failure; only a
    // printer linked to Qt (vlm_dump's, the tests'), composing a message text
    // with memory exhausted, could still throw. That must not end the
    // process with the lock held: what such a run left half done is repaired
    // by the next one. (vlm_add's printer library never lets one out.)
    int status = 1;
    try {
        // Key 0 stands for no file name and is never named.
        name_to_record name = {root, metric, user, count, key, file_name};
        vlm_new_key_step new_key;
        new_key.run = record_name;
        new_key.context = &name;
        new_key.new_name = record_further_name;
        const bool named = key != 0 && file_name != nullptr;
        if (named)
            new_key.fingerprint = vlm_name_fingerprint(file_name, strlen(file_name));
        status = vlm_add_to_store(data.db_name, data.index_name, time, key, count, data.pairs,
                                  named ? &new_key : nullptr);
    } catch (const std::bad_alloc &) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        report(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
    }
    last_stored = status == 0;
    if (vlm_unlock_store(lock_fd, data.lock_name) != 0)
        return 1;
    return status == 0 ? 0 : 1;
}
