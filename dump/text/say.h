// A translatable text filled with values that are already texts.
//
// dump/'s messages are written as data (VLM_TR, vlm_msg, vlm_*_arg) and
// made text by printer/message_qt.h. Some marker values are texts that
// other code has made (a lock's described holder, an option as written,
// a message nested in another): dump_say takes those beside message
// arguments and fills every marker at once, as vlm_message_text does.
#ifndef VLM_DUMP_TEXT_SAY_H
#define VLM_DUMP_TEXT_SAY_H

#include <QString>
#include <initializer_list>

#include "report/message_text.h"

// The value of one marker: a message argument, made text by vlm_arg_text
// at once (so its bytes need live only as long as the call), or a text
// used as it is.
struct dump_value {
    QString text;
    dump_value(const vlm_arg &arg);
    dump_value(const QString &text);
};

// text translated, its markers %1..%N filled with values in order by one
// multi-argument QString::arg, so that a marker inside a value is never
// substituted. At most nine values.
QString dump_say(const vlm_text &text, std::initializer_list<dump_value> values);

#endif
