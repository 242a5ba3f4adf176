/*
 * Fills a translatable text's markers with up to nine values in one QString::arg call. Each
 * dump_value is turned into a QString when it is built, so dump_say only collects and counts the
 * texts.
 */
#include "dump/text/say.h"

#include "printer/message_qt.h"

dump_value::dump_value(const vlm_arg &arg) : text(vlm_arg_text(arg)) {}

dump_value::dump_value(const QString &text) : text(text) {}

QString dump_say(const vlm_text &text, std::initializer_list<dump_value> values)
{
    const QString translated = vlm_translated(text);
    // With no values the translation comes back as it is, its markers left as written.
    if (values.size() == 0)
        return translated;
    // QString::arg takes its values as separate arguments: one case per count.
    QString v[9];
    size_t count = 0;
    for (const dump_value &value : values) {
        // A tenth value and any after it are never passed on, since no case takes more than nine.
        if (count == 9)
            break;
        v[count++] = value.text;
    }
    switch (count) {
    case 1:
        return translated.arg(v[0]);
    case 2:
        return translated.arg(v[0], v[1]);
    case 3:
        return translated.arg(v[0], v[1], v[2]);
    case 4:
        return translated.arg(v[0], v[1], v[2], v[3]);
    case 5:
        return translated.arg(v[0], v[1], v[2], v[3], v[4]);
    case 6:
        return translated.arg(v[0], v[1], v[2], v[3], v[4], v[5]);
    case 7:
        return translated.arg(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    case 8:
        return translated.arg(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    // Reached only with count 9: count is at least 1 here and stops at 9.
    default:
        return translated.arg(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    }
}
