// The measure store: entry points through which callers add measures.
//
// The functions that add a measure return 0 when the measure was stored and
// its lock released, and 1 after a failure that they have already reported
// through the store error display (vlm_report_message); callers pass the
// status on without a second message. A status of 1 does not always mean
// that the measure was lost: when only releasing the lock failed, the
// measure is in the store, and vlm_last_measure_stored says so (vlm_add
// builds its exit status from both). vlm_file_key returns 0 or 1 the same
// way.
// The store is single-threaded and not re-entrant.
#ifndef VLM_STORE_H
#define VLM_STORE_H

#include <cstdint>

// Adds one measure to the store <metric>.<user>.<count> under OBRAN_VLM_ROOT.
// file_name may be null (key 0); it is keyed exactly as passed. time 0 means
// now. values holds count sub-values.
int vlm_add_file_array(const char *metric, const char *file_name, int32_t time, int count,
                       const int32_t *values);

// The 32-bit file key of file_name (not null), stored through key; its lowest
// bit is always clear. 1 after a reported failure (names of 32764 bytes or
// more cannot be keyed).
int vlm_file_key(const char *file_name, uint32_t *key);

// The add-measure transaction: checks the root, fixes time and user, takes the
// store's lock file (waiting while another run holds it, until SIGINT), creates
// or updates the store and releases the lock.
// A seam for the micro-benchmarks (bench/store_micro.cpp) and the store's
// tests: an add by key without a name; the tools add through
// vlm_add_file_array.
int vlm_store_measure(const char *metric, uint32_t key, int32_t time, int count, const int32_t *values);

// vlm_store_measure for a key computed from file_name (null: no name). When
// the key enters the store's index with this measure, a line naming it is
// appended to the store's names catalogue under the lock
// (names_catalogue.h); a catalogue that cannot be written is left as it is,
// silently, and never fails the measure.
int vlm_store_named_measure(const char *metric, uint32_t key, const char *file_name, int32_t time, int count,
                            const int32_t *values);

// Whether the last add of this process stored its measure: true also when
// the add then returned 1 because its lock could not be released, so that a
// caller never retries (and stores twice) a measure that is in the store.
bool vlm_last_measure_stored();

// Overrides the user part of the store names with a copy of name; a null or
// empty name clears the override. If the copy cannot be made the failure is
// reported and the override is left cleared.
void vlm_set_user(const char *name);

// SIGINT handler used while waiting for a busy store: sets the break flag.
void vlm_on_sigint(int signal_number);

#endif
