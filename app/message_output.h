// Where the store's and the front ends' messages are printed.
//
// vlm_add links message_output_lazy.cpp, which loads the Qt printer library
// the first time a message is printed; vlm_dump and the tests link
// message_output_qt.cpp, which prints through the Qt already in the program.
// Either way the output is the same: translated through the application's
// translators, filled, and written in one write to the standard error stream.
#ifndef VLM_APP_MESSAGE_OUTPUT_H
#define VLM_APP_MESSAGE_OUTPUT_H

#include "app/message_text.h"

// The store error display: "<product> - Velmora: <text>\n" (the frame is
// translated in the context "Error Display").
void vlm_report_error(const vlm_message &message);

// The text of message as it is, without a line break added.
void vlm_print_message(const vlm_message &message);

#endif
