/*
 * Keeps each distinct text once in a hash table of length-sorted chains, so an entry's address
 * stands for its text, and counts address keys in small lists. strtab_locate hashes the text and
 * walks one chain for both strtab_find and strtab_intern; intern links a new entry at the position
 * locate returned. A null table means the file-level table, which strtab_free(null) empties before
 * running the registered hook.
 */
#include "common/util/strtab.h"

#include <cstring>

#include "common/messages/memory.h"

namespace {

strtab process_table;

// Called after the process-wide table's entries are released, or null.
void (*release_hook)() = nullptr;

strtab *table_or_process(strtab *table)
{
    return table ? table : &process_table;
}

// Reads next before releasing each entry and its text, because the entry is gone afterwards; the
// heads are left pointing at freed entries, so each caller either frees the block or resets them.
void free_chains(strtab *table)
{
    for (strtab_entry *&head : table->head) {
        strtab_entry *entry = head;
        while (entry) {
            strtab_entry *const next = entry->next;
            mem_free(entry->text);
            mem_free(entry);
            entry = next;
        }
    }
}

}  // namespace

void strtab_init(strtab **out)
{
    if (out) {
        *out = static_cast<strtab *>(mem_alloc(sizeof(strtab)));
        return;
    }
    for (strtab_entry *&head : process_table.head)
        head = nullptr;
}

void strtab_free(strtab *table)
{
    if (table) {
        free_chains(table);
        mem_free(table);
        return;
    }
    free_chains(&process_table);
    // The heads are reset before the hook runs, so the hook finds an empty, usable table rather
    // than freed entries.
    for (strtab_entry *&head : process_table.head)
        head = nullptr;
    // A holder of pointers into the table forgets the entries just released.
    if (release_hook)
        release_hook();
}

void strtab_set_release_hook(void (*hook)())
{
    release_hook = hook;
}

bool strtab_locate(const char *text, strtab *table, uint16_t *bucket, uint32_t *length,
                   strtab_entry **position)
{
    // Hash and length in one pass: the seed XOR-ed with the text's
    // little-endian 32-bit words, the last one padded with zero bytes.
    uint32_t h = 0x4A4A4A4Au;
    uint32_t n = 0;
    // For "ab", byte 0 lands in bits 0-7 and byte 1 in bits 8-15, so h is the seed XOR 0x6261 and
    // n ends at 2.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p, ++n)
        h ^= uint32_t(*p) << (8 * (n % 4));
    *bucket = static_cast<uint16_t>(h % STRTAB_BUCKETS);
    *length = n;

    strtab_entry *before = nullptr;
    strtab_entry *entry = table->head[*bucket];
    while (entry && entry->length < n) {
        before = entry;
        entry = entry->next;
    }
    while (entry && entry->length == n) {
        // Lengths already match, so n bytes suffice; the first-byte test rejects most other texts
        // before memcmp.
        if (entry->text[0] == text[0] && memcmp(entry->text, text, n) == 0) {
            *position = entry;
            return true;
        }
        before = entry;
        entry = entry->next;
    }
    *position = before;
    return false;
}

strtab_entry *strtab_find(const char *text, strtab *table)
{
    if (!text || text[0] == '\0')
        return nullptr;
    uint16_t bucket;
    uint32_t length;
    strtab_entry *position;
    return strtab_locate(text, table_or_process(table), &bucket, &length, &position) ? position : nullptr;
}

strtab_entry *strtab_intern(const char *text, strtab *table)
{
    if (!text || text[0] == '\0')
        return nullptr;
    table = table_or_process(table);
    uint16_t bucket;
    uint32_t length;
    strtab_entry *position;
    if (strtab_locate(text, table, &bucket, &length, &position))
        return position;

    strtab_entry *const entry = static_cast<strtab_entry *>(mem_alloc(sizeof(strtab_entry)));
    entry->length = length;
    entry->counter = 0;
    entry->text = static_cast<char *>(mem_alloc(size_t(length) + 1));
    memcpy(entry->text, text, size_t(length) + 1);
    // A null position means the text sorts before every entry of the chain, or the chain is empty,
    // so it becomes the head.
    if (position) {
        entry->next = position->next;
        position->next = entry;
    } else {
        entry->next = table->head[bucket];
        table->head[bucket] = entry;
    }
    return entry;
}

uint32_t count_list_add(count_node **first, const void *key)
{
    // link trails one next field behind, so a new key is appended at the tail, or stored into
    // *first for an empty list; keys A, A, B give 1, 2, 1.
    count_node **link = first;
    for (count_node *node = *first; node; node = node->next) {
        if (node->key == key)
            return static_cast<uint32_t>(++node->count);
        link = &node->next;
    }
    count_node *const node = static_cast<count_node *>(mem_alloc(sizeof(count_node)));
    node->key = key;
    node->count = 1;
    node->next = nullptr;
    *link = node;
    return 1;
}

void count_list_free(count_node *first)
{
    while (first) {
        count_node *const next = first->next;
        mem_free(first);
        first = next;
    }
}
