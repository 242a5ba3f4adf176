/*
 * Turns a vlm_lock_info into text for users. dump_describe_lock builds a translated sentence about
 * the lock's holder. When this user cannot remove a lock whose holder has ended or cannot be
 * judged, it adds which user can. dump_lock_state_word gives the one-word state used in listings,
 * and dump_owner_name turns a uid into a login name. Each sentence continues a prefix such as
 * "lock file NAME" that the caller prints, and describe_holder picks one sentence per state and
 * reason.
 */
#include "dump/admin/lock_text.h"

#include <cstring>
#include <pwd.h>

#include "dump/text/say.h"
#include "printer/console_output.h"

namespace {

// Gives an empty text for an absent lock.
QString describe_holder(const vlm_lock_info &info);

}  // namespace

QString dump_describe_lock(const vlm_lock_info &info)
{
    const QString holder = describe_holder(info);
    // A lock nobody here may remove says who can: its holder cannot be
    // judged or has ended, yet every add of this user waits for it.
    if (info.removable || (info.state != vlm_lock_gone && info.state != vlm_lock_unknown))
        return holder;
    const QString owner = dump_owner_name(info.owner);
    // A gone holder's lock is taken over by its owner's repair; one that
    // cannot be judged needs the owner to break it.
    if (info.state == vlm_lock_gone)
        return dump_say(VLM_TR("Dump",
                               "%1; it belongs to user %2 and its directory is sticky, so only user %2 "
                               "(with vlm_dump --repair) or root can remove it",
                               "follows 'lock file NAME'; %1 describes the lock's holder, %2 is a user "
                               "name; do not translate vlm_dump --repair"),
                        {holder, owner});
    return dump_say(VLM_TR("Dump",
                           "%1; it belongs to user %2 and its directory is sticky, so only user %2 "
                           "(with vlm_dump --repair --break-lock) or root can remove it",
                           "follows 'lock file NAME'; %1 describes the lock's holder, %2 is a user "
                           "name; do not translate vlm_dump --repair --break-lock"),
                    {holder, owner});
}

namespace {

// Chooses the sentence by state first, then by same_host or reason. An unknown state whose reason
// is none of the three named falls through to the sentence about a missing holder record, which
// shows only the age.
QString describe_holder(const vlm_lock_info &info)
{
    const QString pid = QString::number(info.record.pid);
    const QString age = QString::number(info.age);
    // The host comes from the lock file, so it is decoded as local 8-bit text and its control
    // characters escaped before entering any sentence.
    const QString host = vlm_escape_controls(QString::fromLocal8Bit(info.record.host), true);
    switch (info.state) {
    case vlm_lock_alive:
        // In the alive and gone states, a lock from another host is worded as a container on this
        // kernel, since its holder could still be judged. Hosts that cannot be checked fall under
        // the unknown state.
        if (!info.same_host)
            return dump_say(VLM_TR("Dump",
                                   "held by process %1 on host %2 of this machine's kernel (a container), "
                                   "which is running (%3 s old)",
                                   "follows 'lock file NAME'; %1 is a process id, %2 a host name, %3 a "
                                   "number of seconds"),
                            {pid, host, age});
        return dump_say(VLM_TR("Dump", "held by process %1 on this host, which is running (%2 s old)",
                               "follows 'lock file NAME'; %1 is a process id, %2 a number of seconds"),
                        {pid, age});
    case vlm_lock_gone:
        if (!info.same_host)
            return dump_say(VLM_TR("Dump",
                                   "left by process %1 on host %2 of this machine's kernel (a container), "
                                   "which has ended (%3 s old)",
                                   "follows 'lock file NAME'; %1 is a process id, %2 a host name, %3 a "
                                   "number of seconds"),
                            {pid, host, age});
        return dump_say(VLM_TR("Dump", "left by process %1 on this host, which has ended (%2 s old)",
                               "follows 'lock file NAME'; %1 is a process id, %2 a number of seconds"),
                        {pid, age});
    case vlm_lock_unknown:
        if (info.reason == vlm_lock_other_host)
            return dump_say(
                VLM_TR("Dump", "held by process %1 on host %2, which cannot be checked from here (%3 s old)",
                       "follows 'lock file NAME'; %1 is a process id, %2 a host name, %3 a number of seconds"),
                {pid, host, age});
        if (info.reason == vlm_lock_no_boot_id)
            return dump_say(
                VLM_TR("Dump",
                       "held by process %1 on host %2, without a boot id on one side, so whether it runs cannot be "
                       "checked (%3 s old)",
                       "follows 'lock file NAME'; %1 is a process id, %2 a host name, %3 a number of seconds"),
                {pid, host, age});
        // An unreadable lock shows no pid or host; open_error supplies the system message.
        if (info.reason == vlm_lock_unreadable)
            return dump_say(VLM_TR("Dump",
                                   "not readable by this user (%1), so its holder cannot be checked "
                                   "(%2 s old)",
                                   "follows 'lock file NAME'; %1 is a system message, %2 a number of "
                                   "seconds"),
                            {vlm_errno_arg(info.open_error), age});
        return dump_say(VLM_TR("Dump", "without a holder record, so its holder cannot be checked (%1 s old)",
                               "follows 'lock file NAME'; %1 is a number of seconds"),
                        {age});
    case vlm_lock_absent:
        break;
    }
    // Reached only for vlm_lock_absent or a state value outside the enum.
    return QString();
}

}  // namespace

// Falls back to the numeric uid when the password database has no entry. getpwuid's result may be
// overwritten by a later call, so the name is copied into the QString at once.
QString dump_owner_name(uid_t uid)
{
    const struct passwd *entry = getpwuid(uid);
    if (entry != nullptr && entry->pw_name != nullptr)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(uid);
}

// The stuck check comes before the switch, so a gone lock this user cannot remove shows as "stuck"
// rather than "gone". An unknown lock keeps its word whatever removable says, and an absent lock
// gives an empty word.
const char *dump_lock_state_word(const vlm_lock_info &info)
{
    if (info.state == vlm_lock_gone && !info.removable)
        return "stuck";
    switch (info.state) {
    case vlm_lock_alive:
        return "alive";
    case vlm_lock_gone:
        return "gone";
    case vlm_lock_unknown:
        return "unknown";
    case vlm_lock_absent:
        break;
    }
    return "";
}
