/*
 * Keeps a malloc'd byte buffer with a NUL after its last byte; after one failed growth every
 * append is skipped until vlm_text_free resets the struct.
 */
#include "add/text_out.h"

#include <cstdlib>
#include <cstring>

void vlm_text_append(vlm_text_out *out, const char *bytes, size_t n)
{
    if (out->failed)
        return;
    if (out->size + n + 1 > out->capacity) {
        // Twice the need, NUL included: 10 bytes held and 5 appended grow capacity to 32.
        const size_t capacity = (out->size + n + 1) * 2;
        char *grown = static_cast<char *>(realloc(out->bytes, capacity));
        if (grown == nullptr) {
            out->failed = true;
            return;
        }
        out->bytes = grown;
        out->capacity = capacity;
    }
    if (n > 0)
        memcpy(out->bytes + out->size, bytes, n);
    out->size += n;
    out->bytes[out->size] = '\0';
}

void vlm_text_free(vlm_text_out *out)
{
    free(out->bytes);
    *out = vlm_text_out();
}
