#include "report/source_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/messages/identity_defaults.h"

namespace {

// Text for the source-text printer, the printer of last resort (used when
// memory is too short for Qt or for the compiled translations' road): it
// starts in a buffer of its own, so a message of ordinary length needs no
// allocation, and grows on the heap beyond it. When the heap cannot grow,
// a printing buffer (printing set) writes out what it holds and goes on, so
// a message is never lost, only split into several writes; a buffer made
// for vlm_source_text_of ends the text where it got to.
struct text_buffer {
    char local[1024];
    char *bytes = local;
    size_t size = 0;
    size_t capacity = sizeof local;
    bool printing = false;

    text_buffer() = default;
    text_buffer(const text_buffer &) = delete;
    text_buffer &operator=(const text_buffer &) = delete;
    ~text_buffer()
    {
        if (bytes != local)
            free(bytes);
    }
};

// Room for n more bytes and a terminating NUL; false when it cannot be had.
bool reserve(text_buffer *b, size_t n)
{
    if (b->size + n + 1 <= b->capacity)
        return true;
    const size_t capacity = (b->size + n + 1) * 2;
    char *grown = static_cast<char *>(b->bytes == b->local ? malloc(capacity) : realloc(b->bytes, capacity));
    if (grown == nullptr)
        return false;
    if (b->bytes == b->local)
        memcpy(grown, b->local, b->size);
    b->bytes = grown;
    b->capacity = capacity;
    return true;
}

void append(text_buffer *b, const char *bytes, size_t n)
{
    if (!reserve(b, n)) {
        if (!b->printing)
            return;
        // Out of memory: what is held goes out now, then the new bytes in
        // pieces the buffer holds.
        fwrite(b->bytes, 1, b->size, stderr);
        b->size = 0;
        while (n + 1 > b->capacity) {
            const size_t piece = b->capacity - 1;
            fwrite(bytes, 1, piece, stderr);
            bytes += piece;
            n -= piece;
        }
    }
    memcpy(b->bytes + b->size, bytes, n);
    b->size += n;
}

void append(text_buffer *b, const char *text)
{
    append(b, text, strlen(text));
}

void append_arg(text_buffer *b, const vlm_arg &arg)
{
    switch (arg.kind) {
    case VLM_ARG_BYTES:
    case VLM_ARG_LOCAL8BIT:
        for (const char *c = arg.bytes != nullptr ? arg.bytes : ""; *c != '\0'; ++c) {
            char escape[5];
            if (vlm_is_control_byte(static_cast<unsigned char>(*c)) && *c != '\t') {
                vlm_control_escape(static_cast<unsigned char>(*c), escape);
                append(b, escape, 4);
            } else {
                append(b, c, 1);
            }
        }
        break;
    case VLM_ARG_LATIN1:
        append(b, arg.latin1);
        break;
    case VLM_ARG_ERRNO:
        append(b, strerror(arg.error_number));
        break;
    case VLM_ARG_TEXT:
        append(b, arg.text.source);
        break;
    }
}

// The source text of message with its markers %1..%N filled: what the
// printer would print without a translation.
void append_source_text(text_buffer *b, const vlm_message &message)
{
    for (const char *p = message.text.source; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && p[1] - '0' <= message.arg_count) {
            append_arg(b, message.args[p[1] - '1']);
            ++p;
            continue;
        }
        append(b, p, 1);
    }
}

void write_out(text_buffer *b)
{
    if (b->size > 0)
        fwrite(b->bytes, 1, b->size, stderr);
}

void report_source_text(const vlm_message &message)
{
    text_buffer b;
    b.printing = true;
    append(&b, MSG_DEFAULT_PRODUCT_NAME);
    append(&b, " - Velmora: ");
    append_source_text(&b, message);
    append(&b, "\n");
    write_out(&b);
}

void print_source_text(const vlm_message &message)
{
    text_buffer b;
    b.printing = true;
    append_source_text(&b, message);
    write_out(&b);
}

}  // namespace

char *vlm_source_text_of(const vlm_message &message, bool framed, size_t *length)
{
    text_buffer b;
    if (framed) {
        append(&b, MSG_DEFAULT_PRODUCT_NAME);
        append(&b, " - Velmora: ");
    }
    append_source_text(&b, message);
    if (framed)
        append(&b, "\n");
    // The caller frees the text: it is always on the heap.
    char *text = static_cast<char *>(malloc(b.size + 1));
    if (text == nullptr)
        return nullptr;
    memcpy(text, b.bytes, b.size);
    text[b.size] = '\0';
    if (length != nullptr)
        *length = b.size;
    return text;
}

const vlm_printer vlm_source_text_printer = {report_source_text, print_source_text};
