#include "report/source_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/messages/identity_defaults.h"

namespace {

// Growing text for the source-text printer; a failed allocation ends the
// text where it got to.
struct text_buffer {
    char *bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

void append(text_buffer *b, const char *bytes, size_t n)
{
    if (b->size + n + 1 > b->capacity) {
        const size_t capacity = (b->size + n + 1) * 2;
        char *grown = static_cast<char *>(realloc(b->bytes, capacity));
        if (grown == nullptr)
            return;
        b->bytes = grown;
        b->capacity = capacity;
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
    free(b->bytes);
}

void report_source_text(const vlm_message &message)
{
    text_buffer b;
    append(&b, MSG_DEFAULT_PRODUCT_NAME);
    append(&b, " - Velmora: ");
    append_source_text(&b, message);
    append(&b, "\n");
    write_out(&b);
}

void print_source_text(const vlm_message &message)
{
    text_buffer b;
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
    append(&b, "", 0);
    if (b.bytes == nullptr)
        return nullptr;
    b.bytes[b.size] = '\0';
    if (length != nullptr)
        *length = b.size;
    return b.bytes;
}

const vlm_printer vlm_source_text_printer = {report_source_text, print_source_text};
