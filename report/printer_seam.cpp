/*
 * Holds the process's one printer pointer, which falls back to the source-text printer for null,
 * and drops empty messages before calling the printer.
 */
#include "report/printer_seam.h"

#include "report/source_text.h"

namespace {

// The process's printer; the source-text printer until a program sets one.
const vlm_printer *current_printer = &vlm_source_text_printer;

}  // namespace

void vlm_set_printer(const vlm_printer *printer)
{
    // Null restores the default, so putting back a saved vlm_current_printer() result never leaves
    // the pointer null.
    current_printer = printer != nullptr ? printer : &vlm_source_text_printer;
}

const vlm_printer *vlm_current_printer()
{
    return current_printer;
}

void vlm_report_message(const vlm_message &message)
{
    if (!vlm_is_empty(message))
        current_printer->report_message(message);
}

void vlm_print_message(const vlm_message &message)
{
    if (!vlm_is_empty(message))
        current_printer->print_message(message);
}
