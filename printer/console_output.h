// Console writers of the front end and of the store.
//
// Both write finished texts verbatim as UTF-8 (bytes kept by vlm_local_text
// come out as they came in): a text is
// data, never a format, so '%' and backslashes reach the stream unchanged.
// Neither reports a failed write.
#ifndef VLM_PRINTER_CONSOLE_OUTPUT_H
#define VLM_PRINTER_CONSOLE_OUTPUT_H

#include <QString>
#include <cstdio>

// bytes (a file name, a directory, a name from the environment: size bytes,
// or up to the NUL when size is negative) as a text for a message, without
// loss: UTF-8 sequences become their characters, and each byte that is not
// part of one becomes the lone surrogate U+DC00 + byte, which
// print_to_stream and vlm_local_bytes turn back into that byte. A name
// therefore reaches the stream, and the file system, exactly as it was.
QString vlm_local_text(const char *bytes, qsizetype size = -1);

// text with each control character (U+0000 to U+001F, U+007F) written as
// vlm_control_escape writes it ("\x1b"): a name as a terminal may see it,
// with no escape sequence left to act. Other characters are kept, and so is
// a tab when keep_tab is set (messages: a tab moves the cursor, no more).
QString vlm_escape_controls(const QString &text, bool keep_tab = false);

// vlm_local_text of bytes with its control characters but tab escaped
// (vlm_escape_controls): a file, metric or user name as a message shows it.
QString vlm_shown_text(const char *bytes, qsizetype size = -1);

// text as bytes: UTF-8, with each lone surrogate U+DC80..U+DCFF made by
// vlm_local_text turned back into its byte.
QByteArray vlm_local_bytes(const QString &text);

// Writes text to stream as it is: no line break added, no flush. An empty
// text writes nothing.
void print_to_stream(const QString &text, FILE *stream);

// The store error display: writes "<product> - Velmora: <text>\n" (the frame
// is translated in the context "Error Display") to the standard error
// stream. The product name is read from the product identity on the first
// call and kept for the rest of the process.
void vlm_report_error(const QString &text);

#endif
