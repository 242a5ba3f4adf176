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

enum dump_name_field_kind : uint32_t {
    DUMP_NAME_FIELD_EMPTY = 0,   // a free slot
    DUMP_NAME_FIELD_READY,       // the field is at offset in the table's text, length bytes
    DUMP_NAME_FIELD_PER_RECORD,  // names too long to prepare: written for each record
};

struct dump_name_field_slot {
    uint32_t key;
    uint32_t offset;  // of the field in the table's text
    uint32_t length;  // of the field
    uint32_t kind;    // dump_name_field_kind
};

struct dump_name_field_table {
    const vlm_names *names = nullptr;  // not owned
    dump_format format = DUMP_FORMAT_CSV;
    // Open addressing with linear probing, a power of two of slots, at most
    // three quarters full (small, for the cache's sake).
    std::vector<dump_name_field_slot> entries;
    size_t size = 0;
    std::vector<char> text;  // the fields one after the other, DUMP_NAME_FIELD_SLACK bytes after the last
    size_t used = 0;         // bytes of text holding fields
    std::unique_ptr<output_buffer> scratch;  // where a field is written before it is kept
};

// Starts an empty table for the names of names (not owned, kept until the
// dump ends) in format (CSV or JSON).
void dump_name_fields_start(dump_name_field_table *table, const vlm_names *names, dump_format format);

// The slot of key: its field, prepared now when the dump meets key for the
// first time. Never null; the slot and the text are valid until the next
// call.
const dump_name_field_slot *dump_name_field_prepare(dump_name_field_table *table, uint32_t key);

// The slot of key (as dump_name_field_prepare): one probe of the table when
// the dump has met key before.
inline const dump_name_field_slot *dump_name_field_of(dump_name_field_table *table, uint32_t key)
{
    const size_t capacity = table->entries.size();
    if (capacity != 0) {
        for (size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);;
             at = (at + 1) & (capacity - 1)) {
            const dump_name_field_slot &slot = table->entries[at];
            if (slot.kind == DUMP_NAME_FIELD_EMPTY)
                break;
            if (slot.key == key)
                return &slot;
        }
    }
    return dump_name_field_prepare(table, key);
}

// The field of a ready slot: its length bytes, then at least
// DUMP_NAME_FIELD_SLACK readable bytes.
inline const char *dump_name_field_text(const dump_name_field_table *table, const dump_name_field_slot *slot)
{
    return table->text.data() + slot->offset;
}

#endif
