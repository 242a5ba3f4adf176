// What a printer is: the two functions through which a program's messages
// reach the standard error stream. The printer seam (printer_seam.h) holds
// the one a program chose; the source-text printer (source_text.h) is one.
#ifndef VLM_REPORT_PRINTER_H
#define VLM_REPORT_PRINTER_H

#include "report/message_text.h"

// A printer: both functions print the message (never empty) whole, to the
// standard error stream.
struct vlm_printer {
    // The store error display: "<product> - Velmora: <text>\n".
    void (*report_message)(const vlm_message &message);
    // The text of the message as it is, without a line break added.
    void (*print_message)(const vlm_message &message);
};

#endif
