// Reading a store while writers may be at work.
//
// Readers (vlm_dump's) take no lock. A writer appends its record and then
// brings the index entry of its key forward, so a reader may meet a
// store in the middle of an add: a record not yet indexed, an index entry
// that points at a record not yet there (a store being created), a record
// appended while it was being read. Such a state is a writer's step in
// flight, not damage: readers look again, a bounded number of times, and
// report only what still holds once the files stop changing.
#ifndef VLM_STORE_SETTLING_H
#define VLM_STORE_SETTLING_H

#include <cstdint>

#include "store/stale_lock.h"

// What a file looked like at one moment: missing, or its identity, size and
// modification time. Equal stamps mean the file did not change in between.
struct vlm_file_stamp {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified_s = 0, modified_ns = 0;
};

// Stamps file_name (lstat: a link is stamped, not followed).
vlm_file_stamp vlm_stamp_file(const char *file_name);
bool vlm_same_stamp(const vlm_file_stamp &a, const vlm_file_stamp &b);

// Whether a lock in this state may belong to a writer at work: a live
// holder, or one that cannot be judged (a lock file still without its
// record is one being taken).
bool vlm_lock_may_be_live(const vlm_lock_info &lock);

// The bounded wait of a reader that looks again: started with
// vlm_settle_start, each vlm_settle_pause sleeps a little longer (a few
// milliseconds, growing) and returns false, without sleeping, once the
// bound (a few seconds in all) has passed.
struct vlm_settle {
    int64_t deadline_ms = 0;
    int pauses = 0;
};
void vlm_settle_start(vlm_settle *settle);
bool vlm_settle_pause(vlm_settle *settle);

// Whether file_name exists, looked at again within one bound while it is
// missing and the store's lock (lock_name) may belong to a writer at work:
// an add that creates a store writes its index before its database.
bool vlm_settle_until_exists(const char *file_name, const char *lock_name);

#endif
