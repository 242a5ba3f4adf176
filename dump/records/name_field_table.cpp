#include "dump/records/name_field_table.h"

#include <cstring>
#include <string>

#include "dump/read/key_names.h"
#include "dump/text/name_fields.h"

namespace {

// A field that may take more than this is not prepared: the scratch buffer
// must hold it and the room its writers reserve (output_reserve) without
// ever handing bytes on, since it has no stream.
const size_t field_limit = DUMP_OUTPUT_BUFFER_SIZE / 2;

// Where key goes in entries (a power of two of buckets, not full): its slot
// or the first free one of its probe, which goes from the first slot of
// key's home bucket slot by slot, past the last bucket to the first. A
// bucket is looked at whole: a key kept outside its home bucket was put
// there because every bucket before it was full, and they stay full.
dump_name_field_slot *slot_for(std::vector<dump_name_field_bucket> *entries, uint32_t key)
{
    const size_t mask = entries->size() - 1;
    for (size_t at = dump_name_field_home(key, entries->size());; at = (at + 1) & mask) {
        dump_name_field_bucket &bucket = (*entries)[at];
        unsigned held = 0, free = 0;
        for (unsigned i = 0; i < DUMP_NAME_FIELD_BUCKET_SLOTS; ++i) {
            const bool is_free = bucket.held[i].at == DUMP_NAME_FIELD_FREE;
            held |= static_cast<unsigned>(!is_free && bucket.held[i].key == key) << i;
            free |= static_cast<unsigned>(is_free) << i;
        }
        if (held != 0)
            return &bucket.held[__builtin_ctz(held)];
        if (free != 0)
            return &bucket.held[__builtin_ctz(free)];
    }
}

// The most bytes the field of key's names may take in format: every byte of
// a name escaped at its longest, with the quotes, separators and the
// "names" array of a shared key.
size_t field_bound(const vlm_names *names, uint32_t key, dump_format format)
{
    size_t bytes = 0, count = 0;
    for (const char *name = vlm_names_find(names, key); name != nullptr; name = vlm_names_next(names, name)) {
        bytes += strlen(name);
        ++count;
    }
    if (format == DUMP_FORMAT_JSON)
        return 2 * (6 * bytes + 3 * count) + 16;
    // A shared key's names: a backslash before some bytes, and a quote
    // doubled after it.
    return 3 * (bytes + 3 * count) + 2;
}

// Writes the field of key into out as a record would.
void write_field(output_buffer *out, const vlm_names *names, uint32_t key, dump_format format)
{
    if (format == DUMP_FORMAT_JSON) {
        const char *first = vlm_names_find(names, key);
        if (first == nullptr) {
            output_text(out, "null");
            return;
        }
        dump_write_json_name(out, first);
        if (vlm_names_next(names, first) != nullptr)
            dump_write_json_names(out, names, key);
        return;
    }
    dump_write_csv_name_field(out, names, key);
}

}  // namespace

void dump_name_fields_start(dump_name_field_table *table, const vlm_names *names, dump_format format)
{
    table->names = names;
    table->format = format;
    table->entries.clear();
    table->size = 0;
    table->used = 2;  // places 0 and 1 mean a free slot and names written for each record
    table->text.assign(table->used + DUMP_NAME_FIELD_SLACK, '\0');
}

dump_name_field dump_name_field_prepare(dump_name_field_table *table, uint32_t key)
{
    // A key met before but kept outside its home bucket is found here.
    dump_name_field_slot *slot = table->entries.empty() ? nullptr : slot_for(&table->entries, key);
    if (slot != nullptr && slot->at == DUMP_NAME_FIELD_PER_RECORD)
        return dump_name_field{nullptr, 0};
    if (slot != nullptr && slot->at != DUMP_NAME_FIELD_FREE)
        return dump_name_field_at(table, slot->at);
    if (4 * (table->size + 1) > 3 * table->entries.size() * DUMP_NAME_FIELD_BUCKET_SLOTS) {
        std::vector<dump_name_field_bucket> grown(table->entries.empty() ? 8 : 2 * table->entries.size(),
                                                  dump_name_field_bucket());
        for (const dump_name_field_bucket &bucket : table->entries)
            for (const dump_name_field_slot &slot_kept : bucket.held)
                if (slot_kept.at != DUMP_NAME_FIELD_FREE)
                    *slot_for(&grown, slot_kept.key) = slot_kept;
        table->entries.swap(grown);
        slot = slot_for(&table->entries, key);
    }
    ++table->size;
    *slot = dump_name_field_slot{key, DUMP_NAME_FIELD_PER_RECORD};
    if (field_bound(table->names, key, table->format) > field_limit)
        return dump_name_field{nullptr, 0};
    if (!table->scratch)
        table->scratch.reset(new output_buffer);
    output_buffer *scratch = table->scratch.get();
    output_open(scratch, nullptr);
    write_field(scratch, table->names, key, table->format);
    const uint32_t length = static_cast<uint32_t>(scratch->used);
    const size_t head = length < 255 ? 1 : 1 + sizeof length;
    if (table->used + head + length > UINT32_MAX)
        return dump_name_field{nullptr, 0};
    table->text.resize(table->used + head + length + DUMP_NAME_FIELD_SLACK);
    char *place = table->text.data() + table->used;
    place[0] = static_cast<char>(length < 255 ? length : 255);
    if (length >= 255)
        memcpy(place + 1, &length, sizeof length);
    memcpy(place + head, scratch->data, length);
    slot->at = static_cast<uint32_t>(table->used);
    table->used += head + length;
    return dump_name_field_at(table, slot->at);
}
