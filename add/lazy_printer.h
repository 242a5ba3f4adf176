// vlm_add's side of the Qt printer: its printer program (lib/.../velmora/
// vlm_add_printer, printer_program_main.cpp), started the first time a
// message needs Qt, or at start on the Qt road.
//
// The program is <directory of the executable>/VLM_PRINTER_PROGRAM_RELATIVE_PATH,
// the place the build stages and installs it. When it cannot be started or
// cannot load Qt (a broken installation, or no memory left for Qt), or ends
// while vlm_add runs, messages are still printed, in their source texts, so
// that none is ever lost.
#ifndef VLM_ADD_LAZY_PRINTER_H
#define VLM_ADD_LAZY_PRINTER_H

#include "report/printer_seam.h"

// The printer vlm_add sets: the printer program's, started as deferred,
// or the source-text printer when it cannot be had.
extern const vlm_printer vlm_lazy_printer;

// Records the argument count and vector that the printer's application
// object is constructed from when it starts (both must live until the
// process ends), and what it does about translation then
// (vlm_printer_translation).
void vlm_printer_defer(int *argc, char **argv, int translation);

// Starts the printer now, as vlm_printer_defer would have had it start
// later; the arguments the application object takes out of the vector (Qt's
// own) are taken out of argv and *argc as it took them. 0, or 1 when the
// printer cannot be had (the vector is then as it was).
int vlm_printer_start(int *argc, char **argv, int translation);

// The login name of the effective user from the system's user database, as
// the printer program reads it with getpwuid (every source the system is set
// up with); static storage. Null when the program cannot be started or
// knows no name.
const char *vlm_printer_login_name();

#endif
