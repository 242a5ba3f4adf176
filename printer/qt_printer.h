// The Qt printer: messages translated through the application's translators,
// filled with QString::arg and written in the local 8-bit encoding. vlm_dump
// and the tests set it as their printer; the printer library prints with it.
#ifndef VLM_PRINTER_QT_PRINTER_H
#define VLM_PRINTER_QT_PRINTER_H

#include "report/printer_seam.h"

// Needs a QCoreApplication for its translators; each message is written in
// one write to the standard error stream.
extern const vlm_printer vlm_qt_printer;

#endif
