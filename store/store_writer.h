// Adding a measure to a store's files (layout in store_format.h): creating a
// store, updating one, and the running totals and record append they share.
//
// These run only while the caller holds the store's lock. Files are buffered
// standard I/O streams in binary mode, each owned by the call that opened it;
// an update opens its database once, reads it with pread on that descriptor
// and appends its record through a stream made on it.
// Every failure is reported through vlm_report_message before 1 is returned,
// and everything a call opened is closed before it returns, so that no
// buffered word reaches a file after the caller has released the lock.
//
// pairs is the value pair array of 2 * count words, pair i being
// (sub-value i, running total i); the running totals are filled in here.
//
// Design of the store: the steps of one add and what each keeps true.
//
// 1. Lock (store_lock.cpp: vlm_lock_store; lock_file.cpp, stale_lock.cpp).
//    The run's own lock file is made whole (flock, holder record) and then
//    linked to "<store>.lck"; a lock whose holder provably ended is
//    exchanged for the run's own. Invariant: at most one run is past this
//    step for a store, and a lock at the name always names a holder whose
//    end can be proved by its flock.
// 2. Inspect (store_recovery.cpp: vlm_inspect_database). The database is
//    opened once; a partial last record (an earlier run killed inside its
//    append) is cut off; the last whole records' keys are read. Invariant:
//    from here on the database holds whole records only.
// 3. Look up (key_lookup.cpp: vlm_lookup_keys). The key table finds the
//    entries of the measure's key and of the keys of the last two records,
//    each read back from the index; a table missing, damaged or behind is
//    rebuilt or caught up first, and without one the index is scanned
//    (index_scan.cpp: vlm_scan_index_keys). A trailing partial entry takes
//    no part. A name new to a known key is noted here for step 5.
// 4. Bring forward (store_recovery.cpp: vlm_bring_index_forward). An index
//    one record behind the database (a run killed between its record and
//    its entry) gets that entry; an index that points at records of other
//    keys or past the end is rebuilt from the database (vlm_rebuild_after_
//    damage), under a flocked temporary renamed over it. Invariant: every
//    entry points at its key's latest record.
// 5. New key or name (vlm_new_key_step, transaction.cpp). A key without an
//    entry, or a name new to a known key (with a warning), gets its names
//    catalogue line before its record: a crash then leaves a name without
//    records, never records without a name.
// 6. Totals (totals_from). Each running total is the last record's total,
//    less the key's previous value (when the key is known), plus the new
//    value, wrapping at 32 bits. Invariant: a record's totals are the sum of
//    every key's latest value, the new record included.
// 7. Append (append_record). The record goes at the end of the database;
//    its offset must fit in 32 bits. A failed write cuts the file back.
// 8. Entry (index_undo.cpp: vlm_write_entry, vlm_cut_to_whole_entries). The
//    key's entry is rewritten in place, or added where the last whole entry
//    ends; the bytes it replaces are kept for the undo. Once the index is
//    closed, the key table records the entry and the name, and the index
//    gets the table's stamp (vlm_note_key_entry); a run killed before that
//    leaves an index without the stamp, whose keys the next run checks
//    against the table before it catches up (key_table_format.h).
// 9. Finish (finish_update). Everything opened is closed before the lock
//    is released; after a failure once the files were changed, the record
//    is cut off and the index bytes put back, so the store is as before.
// 10. Unlock (vlm_unlock_store). The name is removed only while it still
//    stands for this run's lock, then the descriptor (and its flock) goes;
//    signals held back since step 1 are let through.
// A run killed anywhere leaves a state that steps 1 to 4 of the next run
// mend: a stale lock, a partial record, an index one record behind.
#ifndef VLM_STORE_WRITER_H
#define VLM_STORE_WRITER_H

#include <cstdint>

// A step an add takes once the index lookup has found that the measure's key
// is new to the store (no entry for it before this run), before the record
// is written, still under the store's lock: the names catalogue's line of
// the key (transaction.cpp), so that a crash after it leaves a name without
// records rather than records without a name. run cannot fail the add; it
// reports what it has to say itself.
//
// fingerprint is that of the measure's file name (name_fingerprint.h; 0 for
// none). When the key table shows the key already stored under other
// names, none of them this one, new_name is run instead, at the same point:
// a further file name reached the key (its catalogue line, and a warning
// that the two are merged). A key whose names the table does not know (a
// store written without a catalogue) gets run.
struct vlm_new_key_step {
    void (*run)(void *context) = nullptr;
    void *context = nullptr;
    uint64_t fingerprint = 0;
    void (*new_name)(void *context) = nullptr;
};

// First measure of a store: writes the entry (key, 0) to the index file, then
// the record (time, key, pairs) to the database file; a failure takes away
// what it made. A database file left without an index gets its index rebuilt
// (with a notice) and the measure is added as an update; one without a whole
// record is emptied first. 0 success, 1 failure. new_key (may be null) is
// run before the record is written, the key being new to a new store.
int vlm_create_store(const char *db_name, const char *index_name, int32_t time, uint32_t key,
                     int count, int32_t *pairs, const vlm_new_key_step *new_key = nullptr);

// Adds a measure to an existing store: forms the running totals, appends the
// record, then rewrites the key's index entry in place or adds one at the end.
// A trailing partial index entry takes no part in the lookup and is replaced
// by the whole entries that follow. A failure after the files were changed
// cuts the record off and puts the index bytes back. 0 success, 1 failure.
//
// Before that it recovers from an interrupted earlier run, and rebuilds an
// index found out of step with the database (store_recovery.h);
// a database without a whole record makes the store be created afresh (with a
// notice).
//
// new_key (may be null) is run before the record is written when the index
// had no entry for the key before this run (a new key, a store started
// afresh, or a key whose only record an interrupted run left unindexed).
int vlm_update_store(const char *db_name, const char *index_name, int32_t time, uint32_t key,
                     int count, int32_t *pairs, const vlm_new_key_step *new_key = nullptr);

// Adds a measure as vlm_update_store does when the index file can be opened
// for reading and writing, else as vlm_create_store does; the index is
// opened once for both the test and the update.
int vlm_add_to_store(const char *db_name, const char *index_name, int32_t time, uint32_t key, int count,
                     int32_t *pairs, const vlm_new_key_step *new_key = nullptr);

// Fills the running totals of pairs from the database, whose last record
// starts at byte offset last_offset. With known_key set, offset is the byte
// offset of the key's latest record, read with the last record; otherwise
// the last record alone is read (offset unused). 0 success, 1 failure.
// A seam for the micro-benchmarks (bench/store_micro.cpp): the add forms
// its totals inside vlm_update_store.
int vlm_compute_totals(const char *db_name, uint32_t offset, uint64_t last_offset, int count, int32_t *pairs,
                       int known_key);

// Appends the record (time, key, pairs) to the database file and stores its
// byte offset through new_offset (set before anything is written). Refuses,
// writing nothing, a record whose offset would not fit in 32 bits. A failed
// write cuts the file back to where the record began. 0 success, 1 failure.
// A seam for the micro-benchmarks (bench/store_micro.cpp) and the store's
// tests: the add appends inside vlm_update_store.
int vlm_append_record(const char *db_name, int32_t time, uint32_t key, int count, const int32_t *pairs,
                      uint32_t *new_offset);

#endif
