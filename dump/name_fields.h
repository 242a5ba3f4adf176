// File names (and value labels) written into a CSV field or a JSON string
// straight from their bytes, a byte at a time into the output buffer's room:
// a dump writes one per record, so neither a QString nor a short memmove is
// paid for each.
#ifndef VLM_DUMP_NAME_FIELDS_H
#define VLM_DUMP_NAME_FIELDS_H

#include <QString>

#include "dump/output_buffer.h"

// A CSV field of the NUL-terminated bytes text (a name), quoted (RFC 4180)
// when it holds a comma, quote or line break, as dump_write_csv_field quotes.
void dump_write_csv_bytes(output_buffer *out, const char *text);

// A JSON string literal, with its quotes, of the NUL-terminated bytes text
// (a name): the bytes themselves when they are valid UTF-8, with quote and
// backslash escaped and control characters as "\u00XX"; other bytes go the
// way of dump_write_json_string(vlm_local_text(text)), whose output this
// always is, byte for byte.
void dump_write_json_name(output_buffer *out, const char *text);

// A JSON string literal in UTF-8, with its quotes.
void dump_write_json_string(output_buffer *out, const QString &text);

#endif
