/*
 * Adds one record of count values for a metric, under the key vlm_file_key derives from file_name,
 * or under key 0 when file_name is null.
 */
#include "store/add_outcome.h"
#include "store/vlm_store.h"

int vlm_add_file_array(const char *metric, const char *file_name, int32_t time, int count,
                       const int32_t *values)
{
    vlm_note_measure_stored(false);
    uint32_t key = 0;
    if (file_name != nullptr && vlm_file_key(file_name, &key) != 0)
        return 1;
    return vlm_store_named_measure(metric, key, file_name, time, count, values);
}
