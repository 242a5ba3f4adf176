// UTF-8 sequences, read strictly (no Qt).
#ifndef VLM_REPORT_UTF8_TEXT_H
#define VLM_REPORT_UTF8_TEXT_H

#include <cstddef>

// The length of the UTF-8 sequence that starts at s (n bytes left, n > 0)
// and its code point; 0 when the bytes there are not a whole, shortest-form
// sequence of a Unicode scalar value.
int vlm_utf8_sequence(const unsigned char *s, size_t n, char32_t *code);

// Whether the NUL-terminated bytes are all whole UTF-8 sequences.
bool vlm_is_utf8(const char *bytes);
// Whether the length bytes at bytes (NUL bytes among them) are all whole
// UTF-8 sequences.
bool vlm_is_utf8_bytes(const char *bytes, size_t length);

#endif
