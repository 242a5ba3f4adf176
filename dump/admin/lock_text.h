// How vlm_dump describes a store's lock file and its holder.
#ifndef VLM_DUMP_LOCK_TEXT_H
#define VLM_DUMP_LOCK_TEXT_H

#include <QString>

#include "store/stale_lock.h"

// A translated phrase that follows "lock file NAME": who holds the lock,
// whether that holder is running, gone or cannot be checked, and the lock's
// age, e.g. "held by process 42 on this host, which is running (3 s old)";
// for a lock that has no live holder but that this user may not remove,
// also its owner and who can remove it. info describes a present lock
// (state other than vlm_lock_absent).
QString dump_describe_lock(const vlm_lock_info &info);

// The user name of uid, or the number when the system knows no name.
QString dump_owner_name(uid_t uid);

// How old a lock must be before --repair --break-lock removes it, in
// seconds: a run that has just made its lock file is never broken.
constexpr int64_t dump_break_lock_age = 10;

// One word for a lock's state, the same in every language, for CSV and
// JSON: "alive", "gone", "stuck" (gone, but this user may not remove it:
// a sticky directory) or "unknown"; empty when there is no lock.
const char *dump_lock_state_word(const vlm_lock_info &info);

#endif
