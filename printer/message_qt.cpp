/*
 * Turns a message into a finished QString. Each argument is rendered by its kind, then all are
 * filled into the translated text in one arg call.
 */
#include "printer/message_qt.h"

#include <QCoreApplication>
#include <cstring>

#include "printer/console_output.h"

QString vlm_translated(const vlm_text &text)
{
    return QCoreApplication::translate(text.context, text.source, text.comment);
}

QString vlm_arg_text(const vlm_arg &arg)
{
    // Null bytes count as an empty string. Local 8-bit text is decoded through the locale and then
    // escaped with tab kept, while Latin-1 and strerror texts are used unescaped.
    switch (arg.kind) {
    case VLM_ARG_BYTES:
        return vlm_shown_text(arg.bytes != nullptr ? arg.bytes : "");
    case VLM_ARG_LOCAL8BIT:
        return vlm_escape_controls(QString::fromLocal8Bit(arg.bytes != nullptr ? arg.bytes : ""), true);
    case VLM_ARG_LATIN1:
        return QString::fromLatin1(arg.latin1);
    case VLM_ARG_ERRNO:
        return QString::fromLocal8Bit(strerror(arg.error_number));
    case VLM_ARG_TEXT:
        return vlm_translated(arg.text);
    }
    // Reached only for a kind outside the five handled.
    return QString();
}

QString vlm_message_text(const vlm_message &message)
{
    if (vlm_is_empty(message))
        return QString();
    const QString text = vlm_translated(message.text);
    QString v[VLM_MAX_ARGS];
    for (int i = 0; i < message.arg_count; ++i)
        v[i] = vlm_arg_text(message.args[i]);
    // Each arity has its own QString::arg overload, because a single call with every value is what
    // keeps a marker inside a value from being filled. Any count not matched passes five values.
    switch (message.arg_count) {
    case 0:
        return text;
    case 1:
        return text.arg(v[0]);
    case 2:
        return text.arg(v[0], v[1]);
    case 3:
        return text.arg(v[0], v[1], v[2]);
    case 4:
        return text.arg(v[0], v[1], v[2], v[3]);
    default:
        return text.arg(v[0], v[1], v[2], v[3], v[4]);
    }
}

QString vlm_key_text(uint32_t key)
{
    // The text is the Latin-1 form that vlm_key_arg builds for the key.
    return QString::fromLatin1(vlm_key_arg(key).latin1);
}
