// vlm_dump --import: a new store from a CSV file of vlm_dump's own record
// format (csv_records.h), the way back from --csv.
//
// The whole file is read and checked before anything is written. Then, under
// the store's lock, the store's files are written under temporary names
// beside it (store/import_files.h: the same bytes as the store's writer would
// write for the records added in turn, with the running totals replayed) and
// renamed to the store's names only once all are complete, the index last.
// A regular file is read a second time for the writing, record by record, so
// that memory holds a block and the keys, never the records; anything else
// (a pipe) is read into memory once. The labels of the CSV header are stored
// with the store (as --set-labels stores them). A store written so from the
// --csv of a store written by vlm_add is byte for byte that store, with the
// same catalogue and labels.
#ifndef VLM_DUMP_IMPORT_IMPORT_CSV_H
#define VLM_DUMP_IMPORT_IMPORT_CSV_H

#include "dump/records/csv_records.h"
#include "dump/text/dump_status.h"

// What an import needs of the command line; the texts are the caller's.
struct dump_import_request {
    const char *import_name = nullptr;  // the CSV file; "-": the standard input
    const char *metric = nullptr;       // the new store's metric
    const char *user = nullptr;         // the new store's user; null: resolved as the store does
    int count = -1;                     // the values the records must hold; -1: any
};

// Imports request.import_name into the store of request.metric and
// request.user (default: the store's user) under OBRAN_VLM_ROOT, whose count
// is the file's; the lock, the look and the publishing are the store's
// (store/import_transaction.h). Refuses, reporting why and
// writing nothing: a store (its index, database, catalogue or labels) that
// exists already, a store whose lock another run holds, a file that is not
// one of records (with the line), a file of no records, a count other than
// the file's, a file whose second reading is not its first. A write that
// fails, and SIGINT, SIGTERM, SIGHUP or SIGQUIT before the store is
// published, end the import with the line reached: its temporary files are
// removed, and nothing is left at the store's names. A killed import leaves
// only temporaries (".vlm-XXXXXX") and a lock that the next run takes over.
// Totals in the file that differ from the replay of its values get a warning:
// the store holds the replayed totals. Says on the standard output stream how
// many records were imported.
dump_status dump_import_store(const dump_import_request &request);


#endif
