// The three forms in which vlm_dump writes records.
//
//   table  aligned columns for a terminal:
//          time                  key              value1       total1
//          2026-12-12T13:34:19Z  0x56505294            5            5
//   csv    a header line, then one line per record:
//          time,key,name,value1,total1
//          2026-12-12T13:34:19Z,0x56505294,src/a.c,5,5
//   json   one array of objects, numbers as numbers:
//          [
//          {"time":"2026-12-12T13:34:19Z","key":"0x56505294","name":"src/a.c","values":[5],"totals":[5]}
//          ]
// Columns have fixed widths, so that a table can be streamed without first
// reading every record. Column names are the same in every language.
//
// File names come from a names table (key_names.h). CSV and JSON keep the
// key and give the name beside it (empty, or null, when unknown). A table
// given names shows a "file" column instead of "key": the name (escaped onto
// one line) where known, else the key, left-aligned in the width of the
// longest name; without names it is the table above. A shared key (two
// names or more) shows its names joined with " | " in the table and the CSV
// (in the CSV with each bar and backslash inside a name after a backslash:
// dump_write_csv_names); JSON gives its first name as "name" and all of
// them, in catalogue order, in a "names" array after it:
//          {"time":...,"key":"0x...","name":"a.c","names":["a.c","b.c"],"values":...}
//
// Value labels (value_labels.h) rename the value columns: the label, and the
// label followed by "_total" for its running total, in the table's and the
// CSV's header; JSON then gives "values" and "totals" as objects keyed by
// each position's name instead of arrays:
//          {"time":...,"values":{"compile_ms":5,"value2":1},"totals":{"compile_ms":5,"value2":1}}
// A table column is as wide as its name when that is wider than a number.
// In the CSV's header, labels after the last one that differs from its
// position's default name ("value3" at the third) are quoted
// ("value3","value3_total"), which a CSV reader reads as the same text, so
// that --import stores them as the labels file has them.
#ifndef VLM_DUMP_RECORD_FORMATS_H
#define VLM_DUMP_RECORD_FORMATS_H

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dump/records/name_field_table.h"
#include "dump/text/dump_format.h"
#include "dump/text/name_fields.h"
#include "report/key_text.h"

#include "dump/read/value_labels.h"
#include "dump/text/output_buffer.h"
#include "dump/text/time_text.h"
#include "store/names_catalogue.h"

enum {
    DUMP_NUMBER_WIDTH = 11,  // "-2147483648"
    DUMP_KEY_WIDTH = VLM_KEY_TEXT_LENGTH,  // "0x56505294" (report/key_text.h)
};

struct record_writer {
    output_buffer *out;  // not owned
    dump_format format;
    int count;           // sub-values per record
    uint64_t written;    // records written so far
    int64_t cached_day;  // day of the cached date text
    char cached_time[DUMP_ISO_TIME_LENGTH];
    const vlm_names *names;  // not owned; null: no names
    dump_name_field_table fields;  // CSV and JSON: each key's name field, prepared once
    int file_width;          // the table's file column: 0 when it shows keys
    const dump_value_labels *labels;  // not owned; null when no position has a label
    std::vector<int> widths;          // table: each value and total column's width (labels only)
    std::vector<std::string> json_keys;  // JSON: '"name":' of each position (labels only)
    // CSV of every record of a store with shared keys (dump_follow_catalogue):
    // the catalogue walked alongside the records.
    bool follow_catalogue = false;
    std::unordered_map<uint32_t, uint32_t> name_keys;  // offset of each name in names->text -> its key
    std::unordered_set<uint32_t> entered;              // keys met so far
    std::unordered_set<uint32_t> stored;               // the keys of the store's index (empty: not known)
    size_t catalogue_at = 0;  // offset in names->text of the first name not yet reached
};

// Starts a listing of records of count sub-values: the header line of a
// table or CSV, the opening bracket of JSON. names (may be null; not owned,
// kept until the listing ends) names the keys; labels (may be null; kept
// likewise) names the value positions.
void dump_begin_records(record_writer *writer, output_buffer *out, dump_format format, int count,
                        const vlm_names *names = nullptr, const dump_value_labels *labels = nullptr);
// For a CSV listing of every record of the store, in the order they were
// added (no selection), after dump_begin_records: each record of a shared
// key then gives the names its key had when the record was added, as the
// catalogue's order tells (vlm_add writes a name's line with the first
// record of that name): a record before the line of the key's second name
// gives the first name alone, as a key of one name does, and --import
// writes each name's line at the record that first gives it, where vlm_add
// wrote it. The catalogue is walked with the records: a key's first line is
// reached with its first record, a later name's line with the first record
// of its key after the lines before it; a line out of that order (a
// catalogue completed by --repair --names) is passed, its name given from
// its key's next record on; the line of a key that has no record (its add
// ended before the record: stored_keys, the keys of the store's index, does
// not hold it) is passed as soon as it is reached. stored_keys (count keys;
// may be null: not known) is copied. Without shared keys it changes nothing.
void dump_follow_catalogue(record_writer *writer, const uint32_t *stored_keys = nullptr, size_t count = 0);
// Writes one record (words as store/record_reader.h hands them over).
void dump_write_record(record_writer *writer, const int32_t *record);
// Writes n records in a row (n * vlm_record_words(count) words, as
// store/record_reader.h hands a block over), as n calls of
// dump_write_record would; with names, the name table's buckets of the
// records ahead are fetched while the ones before are written.
void dump_write_records(record_writer *writer, const int32_t *records, size_t n);
// Ends the listing (closes the JSON array).
void dump_end_records(record_writer *writer);

// The table's key or file column for key: the name of key in names (may be
// null; a shared key's names joined, followed by a space and shared_mark
// when that is not empty), escaped onto one line, or the key, left-aligned
// in width columns (no padding when pad is false).
void dump_write_file_column(output_buffer *out, const vlm_names *names, uint32_t key, int width, bool pad,
                            const QByteArray &shared_mark = QByteArray());
// The width of the table's file column for names: that of the longest name
// shown (with shared_mark as above), at least that of a key; 0 when there
// are no names (the column shows keys).
int dump_file_column_width(const vlm_names *names, const QByteArray &shared_mark = QByteArray());
// A key as "0x" and 8 lowercase hexadecimal digits.
void dump_write_key(output_buffer *out, uint32_t key);
// The number of characters of a label (UTF-8 sequences count once).
int dump_label_width(const std::string &text);
// text right-aligned in a field of width characters (no padding when it is
// as wide or wider).
void dump_write_right_aligned(output_buffer *out, const std::string &text, int width);

#endif
