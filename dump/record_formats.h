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
// File names come from a names table (file_names.h). CSV and JSON keep the
// key and give the name beside it (empty, or null, when unknown). A table
// given names shows a "file" column instead of "key": the name (escaped onto
// one line) where known, else the key, left-aligned in the width of the
// longest name; without names it is the table above.
#ifndef VLM_DUMP_RECORD_FORMATS_H
#define VLM_DUMP_RECORD_FORMATS_H

#include <QString>
#include <cstdint>

#include "dump/dump_options.h"
#include "dump/output_buffer.h"
#include "dump/time_text.h"
#include "store/names_catalogue.h"

enum {
    DUMP_NUMBER_WIDTH = 11,  // "-2147483648"
    DUMP_KEY_WIDTH = 10,     // "0x56505294"
};

struct record_writer {
    output_buffer *out;  // not owned
    dump_format format;
    int count;           // sub-values per record
    uint64_t written;    // records written so far
    int64_t cached_day;  // day of the cached date text
    char cached_time[DUMP_ISO_TIME_LENGTH];
    const vlm_names *names;  // not owned; null: no names
    int file_width;          // the table's file column: 0 when it shows keys
};

// Starts a listing of records of count sub-values: the header line of a
// table or CSV, the opening bracket of JSON. names (may be null; not owned,
// kept until the listing ends) names the keys.
void dump_begin_records(record_writer *writer, output_buffer *out, dump_format format, int count,
                        const vlm_names *names = nullptr);
// Writes one record (words as store/record_reader.h hands them over).
void dump_write_record(record_writer *writer, const int32_t *record);
// Ends the listing (closes the JSON array).
void dump_end_records(record_writer *writer);

// Writes the time stamp as "YYYY-MM-DDTHH:MM:SSZ", reusing the date of the
// previous call when the day is the same, or in local time with its offset
// when times are shown so (dump_show_local_times).
void dump_write_time(record_writer *writer, int32_t time);

// A CSV field, quoted (RFC 4180) when it holds a comma, quote or line break.
void dump_write_csv_field(output_buffer *out, const QString &text);
// A JSON string literal in UTF-8, with its quotes.
void dump_write_json_string(output_buffer *out, const QString &text);

#endif
