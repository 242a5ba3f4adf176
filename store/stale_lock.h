// Who holds a store's lock file, and the take-over of a lock whose holder is
// provably gone.
//
// A holder's lock file carries its record (store/lock_format.h), its flock
// and an open file description lock from the instant it appears at the lock
// name (store/lock_file.h) until after the name is gone; the kernel drops
// both however the process ends. A take-over only ever tries the flock
// without waiting; a look (vlm_inspect_lock) takes no lock at all and asks
// the kernel whether one is held, so a stopped or slow look can never hold
// up a holder or a take-over (the proof is in stale_lock.cpp).
//
// Judging a lock with a whole record:
//   - same boot id as this run's (the same kernel, whatever the host name:
//     containers and other pid namespaces share it): gone when its flock can
//     be taken, alive otherwise;
//   - another boot id, this host name: gone (the machine restarted since);
//   - another boot id and another host, or no boot id on either side (no
//     /proc): unknown, never gone.
// A lock without a record of ours is unknown too, and never taken over.
// In a sticky directory a lock of another user, in a directory of another
// user, cannot be taken over by a process without CAP_FOWNER, gone or not:
// vlm_lock_info::removable says so, and the take-over leaves it as it is.
#ifndef VLM_STALE_LOCK_H
#define VLM_STALE_LOCK_H

#include <cstdint>
#include <sys/types.h>

#include "store/lock_file.h"
#include "store/lock_format.h"

enum vlm_lock_state {
    vlm_lock_absent,   // no lock file
    vlm_lock_alive,    // our record of this kernel, its flock is held (by the holder,
                       // or for an instant by a run taking it over)
    vlm_lock_gone,     // our record, and its holder provably ended
    vlm_lock_unknown,  // anything else: see vlm_lock_info::reason
};

enum vlm_lock_reason {
    vlm_lock_reason_none,
    vlm_lock_no_record,    // empty, not a regular file, or another program's
    vlm_lock_other_host,   // written on another host of another boot (a shared store root)
    vlm_lock_no_boot_id,   // its holder, or this run, could not read a boot id
    vlm_lock_unreadable,   // this user cannot open it (another user's file)
};

// What a look at a lock file found. The record fields are valid when
// has_record is true; age is in seconds, from the record's time when there
// is one, else from the file's modification time, and never negative.
struct vlm_lock_info {
    vlm_lock_state state = vlm_lock_absent;
    vlm_lock_reason reason = vlm_lock_reason_none;
    bool has_record = false;
    bool same_host = false;  // the record names this host
    vlm_lock_record record;
    int64_t age = 0;
    uid_t owner = 0;          // the file's owner (when not absent)
    bool flock_free = false;  // no process holds its flock (a look found none; a take-over took it)
    int open_error = 0;       // vlm_lock_unreadable: why it could not be opened
    bool removable = true;    // this process may remove it from its directory: false, for a
                              // look, in a sticky directory where neither the file nor the
                              // directory is this user's and the process lacks CAP_FOWNER;
                              // for a take-over, when its exchange was refused (EPERM)
};

// Seconds from then to now, 0 when then is later, and saturated rather
// than overflowing for any two 64-bit times.
int64_t vlm_lock_age(int64_t now, int64_t then);

// Looks at the lock file lock_name without changing it, without taking any
// lock and without printing anything, and fills *info with what it found (a
// lock that cannot be looked at is described there too: absent, or unknown
// with its reason).
void vlm_inspect_lock(const char *lock_name, vlm_lock_info *info);

// Replaces the lock at lock_name by own (built, not standing at the name)
// when the lock found there may be taken: its holder is provably gone, or,
// with break_age >= 0, it is unknown, no process holds its flock and it is
// at least break_age seconds old. Never removes a lock it did not examine
// (see the proof in stale_lock.cpp). Prints nothing; *info describes what
// was found. 0 when own now stands at lock_name (this process holds the
// lock); 1 otherwise (info->state says why: absent, alive, unknown, or
// gone but taken by another process first, or gone with info->removable
// false: this process may not move it away). own stays valid either way.
int vlm_take_over_lock(const char *lock_name, vlm_lock_file *own, int64_t break_age, vlm_lock_info *info);

#endif
