// Growing text for vlm_add's messages: the compiled translations' filled
// texts (marker_fill.h) and the frames sent to the printer program
// (printer_protocol.h).
#ifndef VLM_ADD_TEXT_OUT_H
#define VLM_ADD_TEXT_OUT_H

#include <cstddef>

// Growing text (malloc'd, a NUL kept after the bytes); failed is set when an
// allocation failed, and the text is then not whole.
struct vlm_text_out {
    char *bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool failed = false;
};

// Appends n bytes (nothing once failed).
void vlm_text_append(vlm_text_out *out, const char *bytes, size_t n);
// Frees the bytes and empties out.
void vlm_text_free(vlm_text_out *out);

#endif
