// Whether a store's key table (key_table_file.h) agrees with its index, as
// a reader that writes nothing sees it: vlm_dump --check asks, and
// --repair, under the store's lock, removes a table that does not agree so
// that the next add rebuilds it.
//
// A missing table, or one that describes only a first part of the index
// (entries appended by a writer that keeps no table, or by a run killed
// before it recorded them), is no fault: the next add catches it up.
#ifndef VLM_STORE_KEY_TABLE_JUDGE_H
#define VLM_STORE_KEY_TABLE_JUDGE_H

#include "report/message_text.h"

enum vlm_keys_verdict {
    VLM_KEYS_NONE,        // no table, none this reader can open (its access, its memory), or a
                          // stale one: the table of an index since removed, replaced or
                          // rewritten by hand (another inode, or other keys)
    VLM_KEYS_AGREES,      // the table agrees with the index, or is merely behind it
    VLM_KEYS_DISAGREES,   // the next add would throw the table away and rebuild it
};

// Judges the table beside index_name once: opens it as an add does
// (vlm_keys_open) and checks it against the index (vlm_keys_check), reading
// only. An index that cannot be opened gives VLM_KEYS_NONE. For a caller
// that holds the store's lock, or that looks again (vlm_judge_key_table_settled).
vlm_keys_verdict vlm_judge_key_table(const char *index_name);

// As vlm_judge_key_table, for a reader that takes no lock: a table found
// not to agree is looked at again while an add may be updating it (the
// store's lock lock_name may be live, or the table or the index moved),
// until it agrees or stands still with no writer about (VLM_KEYS_DISAGREES),
// or the settling bound (settling.h) passes: then VLM_KEYS_NONE while a
// writer may still be at work, else the last look's verdict.
vlm_keys_verdict vlm_judge_key_table_settled(const char *index_name, const char *lock_name);

// Under the store's lock: removes the table beside index_name when it does
// not agree with the index. 0 with *removed telling whether it did; 1 with
// errno when the removal failed (nothing reported).
int vlm_remove_disagreeing_key_table(const char *index_name, bool *removed);

// The --check line of a table that does not agree (no line break):
// keys_name is the table's file name.
vlm_message vlm_describe_disagreeing_key_table(const char *keys_name);

// The --repair line of a table removed because it did not agree (no line
// break).
vlm_message vlm_describe_removed_key_table(const char *keys_name);

#endif
