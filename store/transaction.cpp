#include <cstdlib>
#include <ctime>
#include <new>

#include "app/message_output.h"
#include "store/directory_links.h"
#include "store/store_files.h"
#include "store/names_catalogue.h"
#include "store/store_format.h"
#include "store/store_lock.h"
#include "store/store_names.h"
#include "store/store_paths.h"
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
    vlm_report_error(message);
    return 1;
}

// Appends the catalogue line of a key that has just entered the index. The
// name of the catalogue is made only here, so that an add of a known key
// does no more work than before. Failures are dropped: the catalogue can be
// rebuilt, the measure is stored.
void record_name(const char *root, const char *metric, const char *user, int count, uint32_t key,
                 const char *file_name)
{
    char *names_name = vlm_store_file_name(root, metric, user, count, VLM_NAMES_ENDING);
    if (names_name != nullptr && vlm_names_append(names_name, key, file_name) != 0) {
        // Left without its line; vlm_dump shows the key instead.
    }
    free(names_name);
}

}  // namespace

int vlm_store_measure(const char *metric, uint32_t key, int32_t time, int count, const int32_t *values)
{
    return vlm_store_named_measure(metric, key, nullptr, time, count, values);
}

bool vlm_last_measure_stored()
{
    return last_stored;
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

    const char *user = vlm_resolve_user();
    if (user == nullptr)
        return report(vlm_msg(VLM_TR("Error", "Unable to get User name\n", "")));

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
    data.index_name = vlm_store_file_name(root, metric, user, count, VLM_INDEX_ENDING);
    data.db_name = vlm_store_file_name(root, metric, user, count, VLM_DB_ENDING);
    data.lock_name = vlm_store_file_name(root, metric, user, count, VLM_LOCK_ENDING);
    if (data.index_name == nullptr || data.db_name == nullptr || data.lock_name == nullptr)
        return report(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));

    // Pair i starts as (value, value); the store fills in the running totals.
    // A negative count cannot be allocated and is refused here.
    if (count >= 0)
        data.pairs = static_cast<int32_t *>(calloc(2 * static_cast<size_t>(count) + 1, sizeof(int32_t)));
    if (data.pairs == nullptr)
        return report(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
    for (int i = 0; i < count; ++i) {
        data.pairs[2 * i] = values[i];
        data.pairs[2 * i + 1] = values[i];
    }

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
        bool key_added = false;
        status = vlm_add_to_store(data.db_name, data.index_name, time, key, count, data.pairs, &key_added);
        if (status == 0 && key_added && key != 0 && file_name != nullptr)
            record_name(root, metric, user, count, key, file_name);
    } catch (const std::bad_alloc &) {
        report(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
    }
    last_stored = status == 0;
    if (vlm_unlock_store(lock_fd, data.lock_name) != 0)
        return 1;
    return status == 0 ? 0 : 1;
}
