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

#include "dump/text/dump_format.h"
#include "dump/text/output_buffer.h"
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

enum {
    DUMP_NAME_FIELD_BUCKET_SLOTS = 8,
};

// Eight slots in one cache line. A key's probe starts at the first slot of
// its home bucket, so that a key kept there (nearly every key) is found by
// comparing the eight slots at once, without a branch that depends on which
// slot holds it: a probe loop's branches, mispredicted for a good share of
// lookups, cost more than the slot's load.
struct alignas(64) dump_name_field_bucket {
    dump_name_field_slot held[DUMP_NAME_FIELD_BUCKET_SLOTS];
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
    // Open addressing with linear probing from the home bucket's first slot,
    // a power of two of buckets, at most three quarters of the slots used.
    std::vector<dump_name_field_bucket> entries;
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
// time (found by a probe from its home bucket when the bucket was full).
// The text is valid until the next call.
dump_name_field dump_name_field_prepare(dump_name_field_table *table, uint32_t key);

// The home bucket of key in a table of buckets buckets (a power of two, at
// least 2): the top bits of the key times 2^64 over the golden ratio, which
// spread keys in a row (2, 4, 6, ...) evenly over the buckets, where lower
// bits of the product crowd some buckets past their eight slots.
inline size_t dump_name_field_home(uint32_t key, size_t buckets)
{
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - __builtin_ctzll(buckets)));
}

// Where key's slot says its field is when key is kept in its home bucket
// (never DUMP_NAME_FIELD_FREE then); else DUMP_NAME_FIELD_FREE. No branch
// depends on the slots' contents. The table must have buckets.
inline uint32_t dump_name_field_in_home(const dump_name_field_table *table, uint32_t key)
{
    const dump_name_field_bucket &bucket = table->entries[dump_name_field_home(key, table->entries.size())];
    uint32_t at = 0;
    for (int i = 0; i < DUMP_NAME_FIELD_BUCKET_SLOTS; ++i)
        at |= bucket.held[i].at & (0u - static_cast<uint32_t>(bucket.held[i].key == key));
    return at;
}

// The field of key (as dump_name_field_prepare): one look at its home
// bucket when the dump has met key before.
inline dump_name_field dump_name_field_of(dump_name_field_table *table, uint32_t key)
{
    const uint32_t at = table->entries.empty() ? DUMP_NAME_FIELD_FREE : dump_name_field_in_home(table, key);
    if (at == DUMP_NAME_FIELD_FREE)
        return dump_name_field_prepare(table, key);
    return at == DUMP_NAME_FIELD_PER_RECORD ? dump_name_field{nullptr, 0} : dump_name_field_at(table, at);
}

// Asks the processor to start fetching key's home bucket, so that a
// dump_name_field_of for key a little later finds it in the cache. Changes
// nothing.
inline void dump_name_field_fetch(const dump_name_field_table *table, uint32_t key)
{
    if (!table->entries.empty())
        __builtin_prefetch(&table->entries[dump_name_field_home(key, table->entries.size())]);
}

#endif
