// The latest record of each file key of a store: the one answer that
// vlm_dump (--latest, --textfile) and the C library (velmora_latest) give.
//
// The answer comes from the database's records, not from the index: the
// index is checked against them as an add checks it. While a live writer
// may be moving the files they are looked at again (store/settling.h)
// until they stand still or the bound is reached; the last record of a
// live writer not yet indexed is in flight, not a fault. Reads take no
// lock.
#ifndef VLM_STORE_LATEST_RECORDS_H
#define VLM_STORE_LATEST_RECORDS_H

#include "store/record_reader.h"

// The files of the store to read; the names are not owned.
struct vlm_latest_files {
    const char *db_name = nullptr;
    const char *index_name = nullptr;
    const char *lock_name = nullptr;
    int count = 0;  // sub-values per record
};

// What vlm_visit_latest hands the latest records to: begin once, before
// the first record (and even when there is none), then record for each.
struct vlm_latest_visitor {
    void *context = nullptr;
    void (*begin)(void *context) = nullptr;
    vlm_record_visitor record = nullptr;
};

// Hands visitor the latest record of each key (only the selection's key
// when it has one; its other tests are not used) in index order, each key
// once, then the keys the index does not hold in the order of their first
// record. An index still out of step after the looks (an entry missing,
// repeated or not at its key's latest record) is reported, and so is each
// entry that points at no record of its key: the records are handed over
// all the same, and the result is 1.
//
// 1 without calling visitor after a reported failure to read the store
// (the index missing or unreadable, the database unreadable, a database
// past 32-bit offsets, no memory: each noted as store/store_outcome.h
// says); after visitor.begin, 1 when the index was reported out of step or
// a record could not be read back; else 0.
int vlm_visit_latest(const vlm_latest_files &files, const vlm_record_selection &selection,
                     const vlm_latest_visitor &visitor);

#endif
