#include <cstdlib>
#include <cstring>

#include "report/printer_seam.h"
#include "store/store_outcome.h"
#include "store/vlm_store.h"

namespace {
const uint32_t file_key_seed = 0x4A4A4A4Au;
// Names are padded in a 16-bit signed size: 32764 bytes and more do not fit.
const size_t file_key_max_length = 32763;
}  // namespace

int vlm_file_key(const char *file_name, uint32_t *key)
{
    const size_t length = strlen(file_name);
    // Padded to a multiple of 4 with 1 to 4 zero bytes: at least one zero
    // byte follows the name and takes part in the key.
    const size_t padded = (length / 4) * 4 + 4;
    unsigned char *copy =
        length <= file_key_max_length ? static_cast<unsigned char *>(calloc(padded, 1)) : nullptr;
    if (copy == nullptr) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
        return 1;
    }
    memcpy(copy, file_name, length);

    uint32_t k = file_key_seed;
    for (size_t i = 0; i < padded; i += 4) {
        // Each byte is read as a signed 8-bit number, so a byte of 0x80 or
        // more lowers the bytes before it.
        const int32_t s0 = static_cast<signed char>(copy[i]);
        const int32_t s1 = static_cast<signed char>(copy[i + 1]);
        const int32_t s2 = static_cast<signed char>(copy[i + 2]);
        const int32_t s3 = static_cast<signed char>(copy[i + 3]);
        const uint32_t word = static_cast<uint32_t>(s0) * 0x1000000u + static_cast<uint32_t>(s1) * 0x10000u +
                              static_cast<uint32_t>(s2) * 0x100u + static_cast<uint32_t>(s3);
        k = (k ^ word) << 1;
    }
    free(copy);
    *key = k;
    return 0;
}
