// Repairing a store in place: what vlm_dump --repair does.
//
// Under the store's lock (taken as vlm_add takes it, taking over a lock
// whose holder is provably gone), a repair creates a missing database file
// empty, cuts a partial record off the end of the database, and rebuilds the
// index from the database when the index does not match it. It never removes
// a whole record; a key table (key_table_judge.h) that does not agree with
// the index, rebuilt or not, is removed for the next add to rebuild. A running total is a recorded fact: only when asked does a
// repair rewrite, in place, the totals that differ from a replay of the
// values (totals_replay.h); otherwise the records stay as they are and the
// totals that do not add up remain, told as violations.
#ifndef VLM_STORE_STORE_REPAIR_H
#define VLM_STORE_STORE_REPAIR_H

#include <cstdint>

#include "store/stale_lock.h"
#include "store/store_check.h"

enum vlm_repair_event_kind {
    VLM_REPAIR_CREATED_DATABASE,  // the missing database file was created empty
    VLM_REPAIR_CUT_RECORD,        // amount: bytes of a partial record cut off the database
    VLM_REPAIR_RECOMPUTED_TOTALS, // amount: records whose totals were rewritten (more than 0)
    VLM_REPAIR_REBUILT_INDEX,     // amount: entries of the rebuilt index
    VLM_REPAIR_REMOVED_KEY_TABLE, // the key table did not agree with the index and was removed
    VLM_REPAIR_NOTHING_TO_DO,     // the store needed no change
    VLM_REPAIR_STILL_WRONG,       // violation: one that remains after the repairs
    VLM_REPAIR_LOCK_HELD,         // lock: the lock is held by a live or unprovable holder,
                                  // or its holder has ended but this user may not remove
                                  // it (lock->removable false); nothing was changed
    VLM_REPAIR_BREAKING_LOCK,     // lock: a lock that cannot be judged, about to be broken
    VLM_REPAIR_BREAK_REFUSED,     // lock: a lock that may not be broken (its flock is held,
                                  // or it is younger than amount seconds); nothing was changed
};

struct vlm_repair_event {
    vlm_repair_event_kind kind;
    uint64_t amount;
    const vlm_violation *violation;  // VLM_REPAIR_STILL_WRONG only; valid during the call
    const vlm_lock_info *lock;       // the lock events only; valid during the call
};

// Called with each thing a repair did or found, in order; context is passed
// through.
typedef void (*vlm_repair_reporter)(void *context, const vlm_repair_event *event);

// Repairs the store made of db_name, index_name and lock_name, whose records
// hold count sub-values, telling each step to tell. With recompute_totals,
// the totals that differ from a replay are rewritten too. A lock whose
// holder is provably gone is taken over (with the store's notice); any
// other lock is waited for when wait is set, else told as
// VLM_REPAIR_LOCK_HELD and the repair ends without changing anything. With
// break_age >= 0 (and without wait), a lock that cannot be judged (no
// holder record, another host of another boot, no boot id) is broken when
// no process holds its flock and it is at least break_age seconds old: told
// first as VLM_REPAIR_BREAKING_LOCK, or as VLM_REPAIR_BREAK_REFUSED (also
// when this user may not remove it: lock->removable false).
// Failures to lock, read or write are reported through the store error
// display and end the repair. 0 when the store is sound afterwards; 1 when
// it is not (any remaining violation told), the lock is held (told), or
// after a reported failure.
int vlm_repair_store(const char *db_name, const char *index_name, const char *lock_name, int count, bool wait,
                     bool recompute_totals, vlm_repair_reporter tell, void *context, int64_t break_age = -1);

// Rewrites in place every running total of the database db_name (records of
// count sub-values) that differs from a replay of the values before it, for
// a caller that holds the store's lock; a partial record at the end is left
// as it is. Stores the number of records changed through changed. 0, or 1
// after a reported failure (the records rewritten until then stay so).
int vlm_recompute_totals(const char *db_name, int count, uint64_t *changed);

#endif
