// Console writers of the front end and of the store.
//
// Both write finished texts verbatim in the local 8-bit encoding: a text is
// data, never a format, so '%' and backslashes reach the stream unchanged.
// Neither reports a failed write.
#ifndef VLM_APP_CONSOLE_OUTPUT_H
#define VLM_APP_CONSOLE_OUTPUT_H

#include <QString>
#include <cstdio>

// Writes text to stream as it is: no line break added, no flush. An empty
// text writes nothing.
void print_to_stream(const QString &text, FILE *stream);

// The store error display: writes "<product> - Velmora: <text>\n" (the frame
// is translated in the context "Error Display") to the standard error
// stream. The product name is read from the product identity on the first
// call and kept for the rest of the process.
void vlm_report_error(const QString &text);

#endif
