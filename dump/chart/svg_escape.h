// Text inside the SVG of vlm_dump's charts.
#ifndef VLM_DUMP_CHART_SVG_ESCAPE_H
#define VLM_DUMP_CHART_SVG_ESCAPE_H

#include <QString>

#include "dump/text/output_buffer.h"

// Writes text (UTF-8) to out as XML text or a quoted attribute's value: &,
// <, > and " as entities, and each control character as its escape
// ("\x1b"): they are not allowed in XML 1.0 texts, and a chart written to a
// terminal must not carry escape sequences (the other outputs show them so
// too).
void chart_write_escaped(output_buffer *out, const QString &text);

#endif
