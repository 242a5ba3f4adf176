/*
 * Turns a lock's inspected state into text. dump_describe_lock builds a translated phrase meant to
 * follow "lock file NAME", giving the holder's process id and the lock's age in seconds.
 * dump_lock_state_word gives a fixed, untranslated word for each state.
 */
#include "dump/lock_text.h"

#include <QCoreApplication>

#include "app/console_output.h"

QString dump_describe_lock(const vlm_lock_info &info)
{
    const QString pid = QString::number(info.record.pid);
    const QString age = QString::number(info.age);
    switch (info.state) {
    case vlm_lock_alive:
        return QCoreApplication::translate("Dump", "held by process %1 on this host, which is running (%2 s old)",
                                           "follows 'lock file NAME'; %1 is a process id, %2 a number of seconds")
            .arg(pid, age);
    case vlm_lock_gone:
        return QCoreApplication::translate("Dump", "left by process %1 on this host, which has ended (%2 s old)",
                                           "follows 'lock file NAME'; %1 is a process id, %2 a number of seconds")
            .arg(pid, age);
    case vlm_lock_unknown:
        // An unknown state caused by another host names that host, read as local 8-bit text and
        // passed through vlm_escape_controls. Any other unknown reason means there is no holder
        // record, so only the age is given.
        if (info.reason == vlm_lock_other_host)
            return QCoreApplication::translate(
                       "Dump", "held by process %1 on host %2, which cannot be checked from here (%3 s old)",
                       "follows 'lock file NAME'; %1 is a process id, %2 a host name, %3 a number of seconds")
                .arg(pid, vlm_escape_controls(QString::fromLocal8Bit(info.record.host), true), age);
        return QCoreApplication::translate("Dump",
                                           "without a holder record, so its holder cannot be checked (%1 s old)",
                                           "follows 'lock file NAME'; %1 is a number of seconds")
            .arg(age);
    case vlm_lock_absent:
        break;
    }
    // An absent lock, or a state outside the enum, ends here and gives an empty string.
    return QString();
}

const char *dump_lock_state_word(vlm_lock_state state)
{
    switch (state) {
    case vlm_lock_alive:
        return "alive";
    case vlm_lock_gone:
        return "gone";
    case vlm_lock_unknown:
        return "unknown";
    case vlm_lock_absent:
        break;
    }
    // As in dump_describe_lock, an absent lock gives an empty string rather than a word.
    return "";
}
