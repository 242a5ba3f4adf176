// vlm_add's Qt-free printer: for a run whose translation is one the build
// compiled in (compiled_translation.h) and whose codeset is UTF-8, messages
// are translated from the table, filled as QString::arg fills them
// (marker_fill.h) and written byte for byte as the Qt printer writes them,
// without loading the Qt printer library. A message it cannot print exactly
// (a value that is not plain UTF-8, a text Qt would warn about) goes to
// vlm_lazy_printer, the Qt road.
#ifndef VLM_ADD_DIRECT_PRINTER_H
#define VLM_ADD_DIRECT_PRINTER_H

#include "add/compiled_translation.h"
#include "add/marker_fill.h"
#include "report/printer_seam.h"

// The printer; vlm_direct_printer_use must have chosen its table.
extern const vlm_printer vlm_direct_printer;

// Makes table (static storage) the one vlm_direct_printer translates with.
void vlm_direct_printer_use(const vlm_translation_table *table);

// Whether the process's locale variables name a UTF-8 codeset for messages
// and characters (or the C locale, "C", "POSIX" or none): the ones in which
// the Qt printer's output is known.
bool vlm_locale_is_utf8();

// Appends to out the bytes the Qt printer writes for message with table's
// .qm installed (framed: as report_message, else as print_message). 0, or 1
// when they are not known without Qt (out is then not to be used).
// Strerror texts are read in the process's current locale.
int vlm_direct_text_of(const vlm_translation_table *table, const vlm_message &message, bool framed,
                       vlm_text_out *out);

#endif
