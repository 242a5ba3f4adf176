// Where the store's and the front ends' messages are printed: the printer
// seam, the one place a program chooses how its messages reach the standard
// error stream.
//
// The store and the front ends print through vlm_report_message and
// vlm_print_message; these pass the message to the printer the program set
// with vlm_set_printer. vlm_add sets the printer that loads the Qt printer
// library when the first message is printed (add/lazy_printer.h); vlm_dump
// and the tests set the Qt printer (printer/qt_printer.h). A program that
// sets none, such as one built on the store library alone, gets the
// source-text printer (report/source_text.h): each message in its source
// text, its markers filled, untranslated.
//
// Either way a message is written in one write to the standard error stream.
#ifndef VLM_REPORT_PRINTER_SEAM_H
#define VLM_REPORT_PRINTER_SEAM_H

#include "report/message_text.h"
#include "report/printer.h"

// Makes printer (static storage; null: the source-text printer) the
// process's printer from now on.
void vlm_set_printer(const vlm_printer *printer);

// The process's printer now (never null), for a caller that sets its own
// for a while and puts this one back.
const vlm_printer *vlm_current_printer();

// The store error display (the frame is translated in the context "Error
// Display"); an empty message prints nothing.
void vlm_report_message(const vlm_message &message);

// The text of message as it is, without a line break added; an empty
// message prints nothing.
void vlm_print_message(const vlm_message &message);

#endif
