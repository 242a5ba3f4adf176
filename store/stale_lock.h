// Who holds a store's lock file, and the take-over of a lock whose holder is
// provably gone.
//
// A holder creates the lock file exclusively, takes flock(LOCK_EX) on it,
// writes its record (store/lock_format.h) and keeps the flock until after it
// has removed the file; the kernel drops the flock however the process ends.
// A lock is gone when its record is ours, names this host, and either its
// boot id differs from this boot's or its flock can be taken. Everything
// else (no record of ours, another host, flock held) is never broken.
#ifndef VLM_STALE_LOCK_H
#define VLM_STALE_LOCK_H

#include <cstdint>

#include "store/lock_format.h"

enum vlm_lock_state {
    vlm_lock_absent,   // no lock file
    vlm_lock_alive,    // our record, this host, this boot, its flock is held (by the
                       // holder, or for an instant by another process looking at it)
    vlm_lock_gone,     // our record, this host, and its holder provably ended
    vlm_lock_unknown,  // anything else: see vlm_lock_info::reason
};

enum vlm_lock_reason {
    vlm_lock_reason_none,
    vlm_lock_no_record,    // empty, unreadable, not a regular file, or another program's
    vlm_lock_other_host,   // written on another host (a shared store root)
};

// What a look at a lock file found. The record fields are valid when
// has_record is true; age is in seconds, from the record's time when there
// is one, else from the file's modification time.
struct vlm_lock_info {
    vlm_lock_state state = vlm_lock_absent;
    vlm_lock_reason reason = vlm_lock_reason_none;
    bool has_record = false;
    vlm_lock_record record;
    int64_t age = 0;
};

// Fills in the record of this process taking a lock now: pid, time, boot
// id (empty when /proc cannot be read), host and program name. The boot id
// and host are read on the first call and kept; later calls neither read
// a file nor allocate.
void vlm_own_lock_record(vlm_lock_record *record);

// Looks at the lock file lock_name without changing it and without
// printing anything. Always fills *info; returns 0.
int vlm_inspect_lock(const char *lock_name, vlm_lock_info *info);

// Removes lock_name when its holder is provably gone, never a live lock,
// even with several processes taking over at once. Prints nothing; *info
// describes what was found. 0 when this call removed a stale lock; 1 when
// it removed nothing (info->state says why: absent, alive, unknown, or gone
// but being examined or removed by another process at this very moment).
int vlm_take_over_lock(const char *lock_name, vlm_lock_info *info);

#endif
