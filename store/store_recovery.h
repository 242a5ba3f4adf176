// Recovery from an interrupted earlier run, done by the next update under
// the store's lock before it adds its measure:
//   - a partial record at the end of the database is cut off (with a notice);
//   - an index that lags behind the last record is brought forward to it;
//   - an index entry pointing past the end, between records or at a record
//     of another key makes the index be rebuilt from the database (with a
//     notice), as does a database found without its index.
// Each function reports its failures through vlm_report_error before it
// returns a failure; a notice is reported the same way.
#ifndef VLM_STORE_RECOVERY_H
#define VLM_STORE_RECOVERY_H

#include <cstdint>
#include <cstdio>

#include "store/index_scan.h"
#include "store/index_undo.h"

enum vlm_db_state {
    VLM_DB_READY,   // *db is open, the last record is known
    VLM_DB_EMPTY,   // the file is missing or holds no whole record; *db is null
    VLM_DB_FAILED,  // reported; *db is null
};

// Opens the database file db_name for inspection into *db, cuts a partial
// record off its end and reads the key of its last record, whose offset is
// stored through last. With VLM_DB_READY the caller closes *db.
vlm_db_state vlm_inspect_database(const char *db_name, int count, FILE **db, uint64_t *last, uint32_t *last_key);

// Checks the scanned index against the database's last record (offset last,
// key last_key) and the measure's key, whose records hold count sub-values.
// An index that lags behind the last record is brought forward to it through
// vlm_write_entry (so that undo can take it back) and flushed, and scan is
// updated to match. Sets *damaged when an entry points at records it does
// not own: the index must then be rebuilt, and nothing was flushed.
// 0 success, 1 after a reported failure.
int vlm_bring_index_forward(FILE *index, FILE *db, vlm_index_undo *undo, uint32_t key, uint64_t last,
                            uint32_t last_key, int count, vlm_index_scan *scan, bool *damaged);

// Rebuilds the index from the database after vlm_bring_index_forward found it
// damaged, with a notice; the caller has closed its streams on both files.
// 0 success, 1 after a reported failure.
int vlm_rebuild_after_damage(const char *db_name, const char *index_name, int count);

// Rebuilds the index of a database found without one, with a notice.
// 0 success, 1 after a reported failure.
int vlm_rebuild_missing_index(const char *db_name, const char *index_name, int count);

#endif
