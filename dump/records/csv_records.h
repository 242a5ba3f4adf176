// Reading back the records that vlm_dump --csv writes (record_formats.h),
// for vlm_dump --import: a header line, then one line per record,
//
//   time,key,name,value1,total1            (or a label and "<label>_total")
//   2026-12-12T13:34:19Z,0x56505294,src/a.c,5,5
//
// Time stamps are UTC ("...Z") or carry their offset ("...+02:00", from
// --local); keys are "0x" and 8 lowercase hexadecimal digits; names are
// empty when unknown; values and totals are 32-bit decimal integers. A field
// holding a comma, double quote or line break is quoted as RFC 4180 quotes
// it (a doubled quote inside), and may then span lines. A name field gives
// the names of its key as dump_read_csv_names (name_fields.h) reads them:
// none, one (the empty name is a quoted empty field), or several. Every
// line ends in a line feed; no field holds a NUL byte (names and labels are
// passed on as C strings). The header names each position's value and total by default
// ("value1", "total1") or by a label ("compile_ms", "compile_ms_total"); a
// label that is its position's default name is quoted. The reading is
// strict: anything else is refused with the number of the line where the
// record begins.
#ifndef VLM_DUMP_CSV_RECORDS_H
#define VLM_DUMP_CSV_RECORDS_H

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/content_hash.h"

#include "dump/read/value_labels.h"

struct dump_csv_records {
    int count = 0;                  // values per record (from the header)
    dump_value_labels labels;       // the header's labels: positions up to the last not named by default
    std::vector<int32_t> times;     // per record
    std::vector<uint32_t> keys;     // per record
    std::vector<int32_t> values;    // count per record
    std::vector<int32_t> totals;    // count per record, as the file gives them
    std::vector<uint64_t> lines;    // per record: the line where it begins (the header is line 1)
    // Per record: the names its name field gives, as an index into
    // name_lists (a list is kept once for records of one key in a row of
    // the same field, so that memory grows with the keys, not the records).
    std::vector<uint32_t> record_names;
    std::vector<std::vector<std::string>> name_lists;
    std::unordered_map<uint32_t, std::string> names;  // key -> the first non-empty name field given for it
};

// Reads the size bytes at text into *out. false with a translated one-line
// description of the first problem (beginning with its line number, no line
// break) in *problem. A file of a header alone is read as no records.
bool dump_read_csv_records(const char *text, size_t size, dump_csv_records *out, QString *problem);

// A reading of records one at a time, from a file descriptor in blocks or
// from bytes in memory: memory holds one block and the record being read,
// whatever the file's size. Every byte read goes into a hash, for a second
// reading of the same file to tell whether it is still the same.
struct dump_csv_stream {
    int fd = -1;                  // read from (the caller's), or -1: all bytes are in text
    std::string text;             // bytes read and not yet taken
    size_t at = 0;                // the next byte of text
    bool complete = false;        // no more bytes come than those in text
    uint64_t line = 1;            // the line where the next record begins
    int count = 0;                // values per record (from the header)
    dump_value_labels labels;     // the header's labels, as dump_csv_records::labels
    std::vector<std::string_view> fields;  // the fields of the last record read: into text, or into quoted
    std::deque<std::string> quoted;   // the quoted fields of the last record, their quotes undone
    uint64_t quoted_fields = 0;       // bit i: field i of the last record was in quotes (i < 64)
    std::string name;                 // the name field of the last record
    bool name_quoted = false;         // ... was in quotes
    uint32_t names_key = 0;           // the key whose names were read from name
    bool names_read = false;          // names holds the names of name, name_quoted and names_key
    std::vector<std::string> names;   // the names of the last record's name field
    uint64_t bytes_read = 0;      // bytes taken from fd
    vlm_content_hasher hash = vlm_hash_start(0);  // of those bytes
    int error_number = 0;         // a read of fd that failed
};

// One record of a dump_csv_stream.
struct dump_csv_record {
    int32_t time = 0;
    uint32_t key = 0;
    const std::string *name = nullptr;  // the name field (empty when unknown), valid until the next read
    const std::vector<std::string> *names = nullptr;  // the names it gives (dump_read_csv_names), likewise
    uint64_t line = 0;                  // the line where the record begins
    std::vector<int32_t> values;        // count values, as the file gives them
    std::vector<int32_t> totals;        // count totals, as the file gives them
};

// Starts reading records from fd (not owned; read from where it stands) or,
// with fd -1, from the size bytes at text (copied), and reads the header.
// false with a translated one-line description of the problem (beginning
// with its line number) in *problem, or, after a failed read, with
// stream->error_number set and *problem empty.
bool dump_csv_start(dump_csv_stream *stream, int fd, const char *text, size_t size, QString *problem);

// Reads the next record into *record, with every check of
// dump_read_csv_records. 1, or 0 after the last record, or -1 with the
// problem as dump_csv_start gives it.
int dump_csv_next(dump_csv_stream *stream, dump_csv_record *record, QString *problem);

// The time stamp of a CSV time field ("2026-12-12T13:34:19Z" or
// "2026-12-12T15:34:19+02:00"): false for any other text, or a time outside
// 32 bits.
bool dump_read_csv_time(const std::string &text, int32_t *time);

// As dump_read_csv_time, for the size bytes at text (no NUL needed after them).
bool dump_read_csv_time(const char *text, size_t size, int32_t *time);

#endif
