// The record listings of vlm_dump: every selected record, or the latest
// record of each file key, in one of the formats of record_formats.h on the
// standard output stream.
#ifndef VLM_DUMP_RECORD_COMMANDS_H
#define VLM_DUMP_RECORD_COMMANDS_H

#include "dump/text/dump_format.h"

#include "dump/read/find_stores.h"
#include "dump/read/value_labels.h"
#include "dump/text/dump_status.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// Checks that the store's database file exists; its records are read as
// records of files.count sub-values whatever their totals (--check tells
// totals that do not add up). Reports and returns DUMP_FAILURE otherwise.
dump_status dump_prepare_reading(const store_file_names &files);


// Writes the selected records, oldest first.
// names (may be null) names the keys, labels (may be null) the values.
dump_status dump_show_records(const store_file_names &files, const vlm_record_selection &selection, dump_format format,
                              const vlm_names *names = nullptr, const dump_value_labels *labels = nullptr);

// What dump_visit_latest hands the latest records to: begin once, before
// the first record (and even when there is none), then record for each.
struct dump_latest_visitor {
    void *context = nullptr;
    void (*begin)(void *context) = nullptr;
    vlm_record_visitor record = nullptr;
};

// Finds the latest record of each key as dump_show_latest below describes
// (the same order, checks and reports) and hands each to visitor. Returns
// DUMP_FAILURE without calling visitor when the store cannot be read;
// after visitor.begin, DUMP_FAILURE when the index was reported out of step
// or a record could not be read back, else DUMP_OK.
dump_status dump_visit_latest(const store_file_names &files, const vlm_record_selection &selection,
                              const dump_latest_visitor &visitor);

// Writes the latest record of each key (only --file's key when the selection
// has one) as the database's records give it: in index order, then the keys
// the index does not hold in the order of their first record. The index is
// checked against the records; while a live writer may be at work they are
// looked at again (store/settling.h), and the last record of a live writer
// not yet indexed is in flight, not a fault. An index still out of step
// (an entry missing, repeated or not at its key's latest record) is
// reported, and so is each entry that points at no record of its key: the
// records are shown all the same, and the status is DUMP_FAILURE.
dump_status dump_show_latest(const store_file_names &files, const vlm_record_selection &selection, dump_format format,
                             const vlm_names *names = nullptr, const dump_value_labels *labels = nullptr);

#endif
