// The names of a key written into a CSV field or a JSON string and read
// back: a shared key's names joined and split, each name escaped as
// escape.h writes a CSV field or JSON string from its bytes (a dump writes
// one per record, so neither a QString nor a short memmove is paid for
// each).
#ifndef VLM_DUMP_NAME_FIELDS_H
#define VLM_DUMP_NAME_FIELDS_H

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dump/text/escape.h"
#include "dump/text/output_buffer.h"
#include "store/names_catalogue.h"

// The CSV name field of the count names at names (NUL-terminated bytes) of
// key, in their catalogue order. One name is written as
// dump_write_csv_bytes writes it, the empty name as "" (quoted: an empty
// field without quotes is a key without a name). Several names are joined
// with " | ", each with its backslashes and bars written "\\" and "\|", and
// with one more byte written after a backslash when the joined text would
// otherwise be keyed to key itself (long names can be), so that
// dump_read_csv_names never takes the field for one name; the whole is then
// quoted as a name is.
void dump_write_csv_names(output_buffer *out, uint32_t key, const char *const *names, size_t count);

// The names of key that a CSV name field gives (field: its bytes, quotes
// undone; quoted: whether it was in quotes), into *names:
//   - an empty field: none, or the empty name when it was quoted and key is
//     the empty name's key;
//   - a field of two names or more as dump_write_csv_names joins them, or as
//     an older vlm_dump joined them (" | " between the names as they are):
//     those names, when each of them is keyed to key and the field as a
//     whole is not;
//   - anything else: the field, one name.
// No NUL byte in field. Nothing reported.
void dump_read_csv_names(std::string_view field, bool quoted, uint32_t key, std::vector<std::string> *names);

// After the JSON "name" of key: ',"names":[...]', every name of key in
// names (may be null) in catalogue order, when key is shared; else nothing.
void dump_write_json_names(output_buffer *out, const vlm_names *names, uint32_t key);
// The CSV name field of key: its first limit names in names (may be null)
// in catalogue order, as dump_write_csv_names writes them; nothing when key
// has no name.
void dump_write_csv_name_field(output_buffer *out, const vlm_names *names, uint32_t key, size_t limit = SIZE_MAX);

#endif
