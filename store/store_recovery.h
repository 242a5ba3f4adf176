// Recovery from an interrupted earlier run, done by the next update under
// the store's lock before it adds its measure:
//   - a partial record at the end of the database is cut off (with a notice);
//   - an index that lags behind the last record is brought forward to it;
//   - an index out of step with the database in any other way (an entry
//     pointing past the end, between records, at a record of another key or
//     at a record that is not its key's latest, or a key of the last records
//     without its entry) makes the index be rebuilt from the database (with a
//     notice), as does a database found without its index.
// Each function reports its failures through vlm_report_message before it
// returns a failure; a notice is reported the same way.
#ifndef VLM_STORE_RECOVERY_H
#define VLM_STORE_RECOVERY_H

#include <cstdint>
#include <cstdio>

#include "store/index_scan.h"
#include "store/index_undo.h"
#include "store/store_io.h"

// What an update learns from the end of the database: the last record, the
// record before it, and the keys of the records of the tail window, the last
// records read at once (at least two, as many as fit in a few KiB).
struct vlm_db_tail {
    uint64_t last = 0;               // offset of the last record
    uint32_t last_key = 0;           // its key
    bool has_previous = false;       // a record stands before the last
    uint32_t previous_key = 0;       // its key (at last - record size)
    uint64_t window_start = 0;       // offset of the window's first record
    bool key_seen = false;           // the measure's key has a record in the window
    uint64_t key_latest = 0;         // the latest of them
    bool last_key_earlier = false;   // the last record's key has another record in the window
    uint64_t last_key_earlier_at = 0;  // the latest of those before the last
    const unsigned char *window = nullptr;  // the window's bytes, from window_start to the end; not owned
    uint64_t window_length = 0;             // their number
};

enum vlm_db_state {
    VLM_DB_READY,   // *db is open, the last record is known
    VLM_DB_EMPTY,   // the file is missing or holds no whole record; *db is null
    VLM_DB_FAILED,  // reported; *db is null
};

// Opens the database file db_name, once for the whole update, into *db_fd
// (read, write and append); cuts a partial record off its end and reads the
// tail window whole (one pread) into *tail, looking there for key, the
// measure's key. With VLM_DB_READY the caller closes *db_fd; otherwise it is
// closed (-1).
vlm_db_state vlm_inspect_database(const char *db_name, int count, uint32_t key, int *db_fd, vlm_db_tail *tail);

// Reads length bytes of the database open as db_fd at offset into bytes:
// from the tail window read by vlm_inspect_database when they lie in it
// (tail is the one it filled, and the file unchanged since), else with one
// pread. 0, or 1 when the file cannot be read or ends before.
int vlm_read_database(int db_fd, const vlm_db_tail &tail, uint64_t offset, void *bytes, size_t length);

// The key the index scan looks for beside the measure's and the last
// record's: the key of the record before the last (the last record's key
// when there is none).
uint32_t vlm_tail_previous_key(const vlm_db_tail &tail);

// Checks the index, scanned for the keys of tail (vlm_scan_index_keys),
// against the database open as db_fd, whose records hold count sub-values, and the
// measure's key. An index that lags behind the last record by that record
// alone is brought forward to it through vlm_write_entry (so that undo can
// take it back) and flushed, and scan is updated to match. Sets *damaged
// when the index is out of step in any other way: it must then be rebuilt,
// and nothing was flushed. 0 success, 1 after a reported failure.
int vlm_bring_index_forward(FILE *index, int db_fd, vlm_index_undo *undo, uint32_t key, const vlm_db_tail &tail,
                            int count, vlm_index_scan *scan, bool *damaged);

// Rebuilds the index from the database after vlm_bring_index_forward found it
// out of step, with a notice; the caller has closed its streams on both files.
// 0 success, 1 after a reported failure.
int vlm_rebuild_after_damage(const char *db_name, const char *index_name, int count);

// Rebuilds the index of a database found without one, with a notice.
// 0 success, 1 after a reported failure.
int vlm_rebuild_missing_index(const char *db_name, const char *index_name, int count);

#endif
