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
// it (a doubled quote inside), and may then span lines. Every line ends in
// a line feed; no field holds a NUL byte (names and labels are passed on as
// C strings). The reading is strict: anything else is refused with the
// number of the line where the record begins.
#ifndef VLM_DUMP_CSV_RECORDS_H
#define VLM_DUMP_CSV_RECORDS_H

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dump/value_labels.h"

struct dump_csv_records {
    int count = 0;                  // values per record (from the header)
    dump_value_labels labels;       // the header's labels: positions up to the last not named by default
    std::vector<int32_t> times;     // per record
    std::vector<uint32_t> keys;     // per record
    std::vector<int32_t> values;    // count per record
    std::vector<int32_t> totals;    // count per record, as the file gives them
    std::vector<uint64_t> lines;    // per record: the line where it begins (the header is line 1)
    std::unordered_map<uint32_t, std::string> names;  // key -> the first non-empty name given for it
};

// Reads the size bytes at text into *out. false with a translated one-line
// description of the first problem (beginning with its line number, no line
// break) in *problem. A file of a header alone is read as no records.
bool dump_read_csv_records(const char *text, size_t size, dump_csv_records *out, QString *problem);

// The time stamp of a CSV time field ("2026-12-12T13:34:19Z" or
// "2026-12-12T15:34:19+02:00"): false for any other text, or a time outside
// 32 bits.
bool dump_read_csv_time(const std::string &text, int32_t *time);

#endif
