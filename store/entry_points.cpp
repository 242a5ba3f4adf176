#include <cstdarg>
#include <cstdlib>

#include "report/printer_seam.h"
#include "store/add_outcome.h"
#include "store/store_outcome.h"
#include "store/vlm_store.h"

namespace {

// Collects count int arguments into a fresh array (null after a reported
// allocation failure; a count of 0 still yields an array).
int32_t *collect_values(int count, va_list args)
{
    int32_t *values = static_cast<int32_t *>(calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(int32_t)));
    if (values == nullptr || count < 0) {
        free(values);
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        values[i] = va_arg(args, int);
    return values;
}

// Collects the values, then adds them keyed by file_name when by_name is
// set (a null name is key 0), else by key.
int add_collected(const char *metric, bool by_name, const char *file_name, uint32_t key, int32_t time, int count,
                  va_list args)
{
    vlm_note_measure_stored(false);
    int32_t *values = collect_values(count, args);
    if (values == nullptr)
        return 1;
    const int status = by_name ? vlm_add_file_array(metric, file_name, time, count, values)
                               : vlm_store_measure(metric, key, time, count, values);
    free(values);
    return status;
}

}  // namespace

int vlm_add_file_array(const char *metric, const char *file_name, int32_t time, int count,
                       const int32_t *values)
{
    vlm_note_measure_stored(false);
    uint32_t key = 0;
    if (file_name != nullptr && vlm_file_key(file_name, &key) != 0)
        return 1;
    return vlm_store_named_measure(metric, key, file_name, time, count, values);
}

int vlm_add_values(const char *metric, uint32_t key, int32_t time, int count, ...)
{
    va_list args;
    va_start(args, count);
    const int status = add_collected(metric, false, nullptr, key, time, count, args);
    va_end(args);
    return status;
}

int vlm_add_file_values(const char *metric, const char *file_name, int32_t time, int count, ...)
{
    va_list args;
    va_start(args, count);
    const int status = add_collected(metric, true, file_name, 0, time, count, args);
    va_end(args);
    return status;
}
