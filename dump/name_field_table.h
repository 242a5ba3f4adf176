// The name field of each key as a dump writes it, prepared once per dump:
// the CSV field (quoted or plain, a shared key's names joined) or the JSON
// value ("null", or the escaped string and a shared key's "names" array),
// made by the very writers a record would call, the first time the dump
// meets the key. A record then costs one lookup and one copy of known
// length instead of a scan of the name; the catalogue is read once before a
// dump, so a key's field never changes within it.
#ifndef VLM_DUMP_NAME_FIELD_TABLE_H
#define VLM_DUMP_NAME_FIELD_TABLE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dump/dump_format.h"
#include "dump/output_buffer.h"
#include "store/names_catalogue.h"

enum {
    // Bytes readable past the end of every prepared field, so that a field
    // up to this long is copied with one fixed-size copy.
    DUMP_NAME_FIELD_SLACK = 64,
};

// A slot of the table: 8 bytes, so that the table stays small in the
// processor's cache; what the key's field is, is told by where: 0 a free
// slot, 1 names too long to prepare (written for each record), else the
// field's place in the table's text: a length byte (255: a 4-byte length
// follows), then the field.
struct dump_name_field_slot {
    uint32_t key;
    uint32_t at;
};

enum : uint32_t {
    DUMP_NAME_FIELD_FREE = 0,
    DUMP_NAME_FIELD_PER_RECORD = 1,
};

// A key's prepared field; text null when the names are written for each
// record instead.
struct dump_name_field {
    const char *text;  // length bytes, then at least DUMP_NAME_FIELD_SLACK readable bytes
    uint32_t length;
};

struct dump_name_field_table {
    const vlm_names *names = nullptr;  // not owned
    dump_format format = DUMP_FORMAT_CSV;
    // Open addressing with linear probing, a power of two of slots, at most
    // three quarters full.
    std::vector<dump_name_field_slot> entries;
    size_t size = 0;
    std::vector<char> text;  // the fields one after the other, DUMP_NAME_FIELD_SLACK bytes after the last
    size_t used = 0;         // bytes of text holding fields (the first two never do)
    std::unique_ptr<output_buffer> scratch;  // where a field is written before it is kept
};

// Starts an empty table for the names of names (not owned, kept until the
// dump ends) in format (CSV or JSON).
void dump_name_fields_start(dump_name_field_table *table, const vlm_names *names, dump_format format);

// The field of the slot at at (neither free nor per record).
inline dump_name_field dump_name_field_at(const dump_name_field_table *table, uint32_t at)
{
    const char *place = table->text.data() + at;
    const unsigned char length = static_cast<unsigned char>(place[0]);
    if (length < 255)
        return dump_name_field{place + 1, length};
    uint32_t long_length = 0;
    memcpy(&long_length, place + 1, sizeof long_length);
    return dump_name_field{place + 1 + sizeof long_length, long_length};
}

// The field of key, prepared now when the dump meets key for the first
// time. The text is valid until the next call.
dump_name_field dump_name_field_prepare(dump_name_field_table *table, uint32_t key);

// The field of key (as dump_name_field_prepare): one probe of the table
// when the dump has met key before.
inline dump_name_field dump_name_field_of(dump_name_field_table *table, uint32_t key)
{
    const size_t capacity = table->entries.size();
    if (capacity != 0) {
        for (size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);;
             at = (at + 1) & (capacity - 1)) {
            const dump_name_field_slot slot = table->entries[at];
            if (slot.at == DUMP_NAME_FIELD_FREE)
                break;
            if (slot.key == key)
                return slot.at == DUMP_NAME_FIELD_PER_RECORD ? dump_name_field{nullptr, 0}
                                                             : dump_name_field_at(table, slot.at);
        }
    }
    return dump_name_field_prepare(table, key);
}

#endif
