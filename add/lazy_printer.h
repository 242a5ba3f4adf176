// vlm_add's side of the Qt printer library (message_printer.h): finds and
// loads it when the first message is printed, or at start on the Qt road.
//
// The library is <directory of the executable>/VLM_PRINTER_RELATIVE_PATH,
// the place the build stages and installs it. When it cannot be loaded
// (a broken installation, or no memory left for Qt), messages are still
// printed, in their source texts, so that none is ever lost.
#ifndef VLM_ADD_LAZY_PRINTER_H
#define VLM_ADD_LAZY_PRINTER_H

#include "report/printer_seam.h"

// The printer vlm_add sets: the Qt printer library's, started as deferred,
// or the source-text printer when it cannot be had.
extern const vlm_printer vlm_lazy_printer;

// Records the argument count and vector for the application object that the
// printer constructs when it starts (both must live until the process
// ends), and what it does about translation then (vlm_printer_translation).
void vlm_printer_defer(int *argc, char **argv, int translation);

// Loads and starts the printer now, as vlm_printer_defer would have had it
// start later. 0, or 1 when the library cannot be loaded.
int vlm_printer_start(int *argc, char **argv, int translation);

#endif
