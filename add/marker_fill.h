// Markers %1..%N filled as QString::arg fills them, on UTF-8 bytes and
// without Qt, for vlm_add's Qt-free printer.
//
// One value: every marker with the lowest number in the text is replaced
// (QString::arg(a)). Several values: the distinct marker numbers, lowest
// first, take the values in order, and markers beyond them stay as they are
// (QString::arg(a1, a2, ...)). A marker is '%', an optional 'L', and ASCII
// digits: one or two for one value, any number up to 999 for several; a
// value is never searched for markers.
#ifndef VLM_ADD_MARKER_FILL_H
#define VLM_ADD_MARKER_FILL_H

#include "add/text_out.h"

// Appends text (UTF-8) with its markers filled from values[0..count) to
// out. 0, or 1 when the result is not known to be Qt's: Qt would warn
// (a value with no marker left for it), a '%' is followed by a byte that
// Qt may read as a digit of another script, or memory ran out.
int vlm_fill_markers(const char *text, const char *const *values, int count, vlm_text_out *out);

#endif
