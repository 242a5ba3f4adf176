// The printer of programs that carry Qt themselves (vlm_dump, the tests) and
// of the printer library.
#include "app/message_output.h"

#include "app/console_output.h"
#include "app/message_qt.h"

void vlm_report_error(const vlm_message &message)
{
    vlm_report_error(vlm_message_text(message));
}

void vlm_print_message(const vlm_message &message)
{
    print_to_stream(vlm_message_text(message), stderr);
}
