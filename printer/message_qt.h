// Messages made Qt texts, for the printers and for vlm_dump.
#ifndef VLM_PRINTER_MESSAGE_QT_H
#define VLM_PRINTER_MESSAGE_QT_H

#include <QString>

#include "report/message_text.h"

// text translated through the application's translators (its source text
// when none has it, or when no application object exists).
QString vlm_translated(const vlm_text &text);

// The value of one marker as a text: bytes without loss and with their
// control characters but tab escaped (vlm_shown_text),
// the system's text of an error number (strerror, in the current locale),
// a translated text.
QString vlm_arg_text(const vlm_arg &arg);

// message translated and filled with one multi-argument QString::arg, so
// that a marker inside a value is never substituted. A null text for the
// empty message.
QString vlm_message_text(const vlm_message &message);

// A file key as messages show it: "0x" and eight lower-case hex digits.
QString vlm_key_text(uint32_t key);

#endif
