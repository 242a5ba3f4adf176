// A file key as text: "0x" and 8 lowercase hexadecimal digits, as messages,
// vlm_dump's tables and the names catalogue write it. Header-only and
// Qt-free, beside the messages (report/message_text.h) that the store includes.
#ifndef VLM_REPORT_KEY_TEXT_H
#define VLM_REPORT_KEY_TEXT_H

#include <cstddef>
#include <cstdint>

// The length of a key's text.
enum { VLM_KEY_TEXT_LENGTH = 10 };

// Writes the text of key (VLM_KEY_TEXT_LENGTH bytes, no terminating NUL) at
// out, which must have room for them; returns the end of what was written.
inline char *vlm_put_key_text(uint32_t key, char *out)
{
    static const char hex_digits[] = "0123456789abcdef";
    *out++ = '0';
    *out++ = 'x';
    for (int i = 0; i < 8; ++i)
        *out++ = hex_digits[(key >> (28 - 4 * i)) & 0xF];
    return out;
}

#endif
