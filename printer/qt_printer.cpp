/*
 * Binds the Qt printer's two entries: report_message hands the message's text to vlm_report_error,
 * and print_message writes it to stderr through print_to_stream.
 */
#include "printer/qt_printer.h"

#include "printer/console_output.h"
#include "printer/message_qt.h"

namespace {

void report_message(const vlm_message &message)
{
    vlm_report_error(vlm_message_text(message));
}

void print_message(const vlm_message &message)
{
    print_to_stream(vlm_message_text(message), stderr);
}

}  // namespace

const vlm_printer vlm_qt_printer = {report_message, print_message};
