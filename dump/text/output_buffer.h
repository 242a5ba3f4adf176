// Buffered output of vlm_dump: formatted text is gathered in a fixed buffer
// and handed to its back end in large writes, so that the cost of a dump is
// the formatting of its numbers, not one stream call per field. The back
// end is a stream (the standard output, a file being written) or a string
// in memory (a chart that the HTML report embeds): what writes into the
// buffer is the same for both.
#ifndef VLM_DUMP_OUTPUT_BUFFER_H
#define VLM_DUMP_OUTPUT_BUFFER_H

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dump/text/dump_status.h"

enum { DUMP_OUTPUT_BUFFER_SIZE = 1 << 16 };

struct output_buffer {
    FILE *stream;       // not owned; null when text is the back end
    std::string *text;  // not owned; null when stream is the back end
    size_t used;
    bool failed;        // a write to the stream fell short
    char data[DUMP_OUTPUT_BUFFER_SIZE];
};

// Starts an empty buffer for stream.
void output_open(output_buffer *out, FILE *stream);
// Starts an empty buffer that appends to *text (which outlives its use);
// writing to it never fails.
void output_open_string(output_buffer *out, std::string *text);

// The process's one buffer for the standard output stream (too large for the
// stack), started empty. One command writes through it at a time; each call
// starts it afresh, so flush (output_finish) before the next.
output_buffer *output_open_standard();

// Appends bytes / a NUL-terminated text / one character.
void output_bytes(output_buffer *out, const char *bytes, size_t length);
void output_text(output_buffer *out, const char *text);
void output_char(output_buffer *out, char c);
// Appends a QString in the local 8-bit encoding.
void output_local(output_buffer *out, const QString &text);

// Appends a decimal integer.
void output_int(output_buffer *out, int64_t value);
// Appends text left-aligned in a field of width characters.
void output_padded(output_buffer *out, const char *text, size_t length, int width);

// Room for at least length bytes (at most DUMP_OUTPUT_BUFFER_SIZE) at the
// end of the buffer, handing what it holds to the back end first if needed.
// Returns where to write; output_commit then takes the end of what was
// written. For formatting without a bounds check per character.
char *output_reserve(output_buffer *out, size_t length);
inline void output_commit(output_buffer *out, char *end)
{
    out->used = static_cast<size_t>(end - out->data);
}

// Hands the buffered bytes to the back end and flushes a stream. Returns
// false when any write of this buffer's life fell short.
bool output_flush(output_buffer *out);

// Flushes out at the end of a command: a write that fell short is reported
// and turns status into a failure; otherwise status is returned unchanged.
dump_status output_finish(output_buffer *out, dump_status status);

#endif
