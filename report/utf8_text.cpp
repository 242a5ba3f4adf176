/*
 * Decodes UTF-8 strictly. vlm_utf8_sequence reads one sequence from its lead byte and continuation
 * bytes, and vlm_is_utf8_bytes steps through a buffer with it, failing at the first sequence it
 * rejects.
 */
#include "report/utf8_text.h"

#include <cstring>

int vlm_utf8_sequence(const unsigned char *s, size_t n, char32_t *code)
{
    const unsigned char lead = s[0];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    // C0 and C1 are refused as leads because they can only give overlong two-byte forms; leads
    // from F5 up would exceed U+10FFFF.
    const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    if (length == 0 || n < static_cast<size_t>(length))
        return 0;
    // Keeps the lead's payload bits: 5 for a 2-byte lead, 4 for 3, 3 for 4. E2 82 AC gives 0x2,
    // then 0x82, then 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (s[i] & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as E0 80 80 decoding to 0, which is below 0x800, and also
    // refuses UTF-16 surrogates.
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
}

bool vlm_is_utf8(const char *bytes)
{
    return vlm_is_utf8_bytes(bytes, strlen(bytes));
}

bool vlm_is_utf8_bytes(const char *bytes, size_t length)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    size_t n = length;
    while (n > 0) {
        char32_t c = 0;
        const int length = vlm_utf8_sequence(s, n, &c);
        if (length == 0)
            return false;
        s += length;
        n -= static_cast<size_t>(length);
    }
    return true;
}
