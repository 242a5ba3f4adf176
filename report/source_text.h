// The source-text printer: what a message says without Qt and without a
// translation. It is the printer of programs that set none, and vlm_add's
// when its Qt printer cannot be had, so that no message is lost.
#ifndef VLM_REPORT_SOURCE_TEXT_H
#define VLM_REPORT_SOURCE_TEXT_H

#include <cstddef>

#include "report/message_text.h"
#include "report/printer.h"

// Prints the source text of message with its markers %1..%N filled: names
// with their control characters escaped, numbers as spelled out, system
// errors as strerror gives them, nested texts in their source text.
// report_message adds the frame "Kestal - Velmora: " and a line break. Each
// writes its text in one write, with no allocation up to 1 KiB; when memory
// is too short for a longer text, in several writes, never less of it.
extern const vlm_printer vlm_source_text_printer;

// The text the source-text printer prints for message (framed: as
// report_message prints it, with its frame and line break; else as
// print_message), in a fresh malloc'd NUL-terminated buffer that the caller
// frees, its length through length (may be null). Null when out of memory.
char *vlm_source_text_of(const vlm_message &message, bool framed, size_t *length);

#endif
