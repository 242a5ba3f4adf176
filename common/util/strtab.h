// String table: each distinct text is stored once, so that the address of
// its entry stands for the text and two interned texts are equal exactly when
// their entries are the same. Also: count lists keyed by address.
//
// A table has 250 buckets; each chain is kept in ascending order of length
// (equal lengths oldest first), so a lookup hashes once, walks one chain,
// stops at the first longer entry and compares only entries of equal length.
// Entries never move while they exist. Wherever a table may be null, null
// means the process-wide table. Single-threaded; nothing here prints.
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_UTIL_STRTAB_H
#define KESTAL_UTIL_STRTAB_H

#include <cstdint>

enum { STRTAB_BUCKETS = 250 };

struct strtab_entry {
    char *text;         // the entry's own NUL-terminated copy
    uint32_t length;    // strlen(text)
    strtab_entry *next; // next entry of the chain, or null
    int32_t counter;    // 0 when made; the table never changes it
};

struct strtab {
    strtab_entry *head[STRTAB_BUCKETS];
};

// With out: stores a new empty table (mem_alloc) through out. With null:
// sets every head of the process-wide table to null (releasing nothing).
void strtab_init(strtab **out);

// Releases every entry of table and then the table block. With null:
// releases the process-wide table's entries, sets its heads to null and
// runs the release hook (see strtab_set_release_hook), so that the table and
// whatever pointed into it can be used again.
void strtab_free(strtab *table);

// Sets the function strtab_free(null) calls after releasing the process-wide
// table's entries: a holder of pointers to those entries (the file identity
// cache) registers here to forget them. One hook; a later call replaces it,
// null removes it.
void strtab_set_release_hook(void (*hook)());

// Looks text up in table (not null). Returns whether it was found; stores
// the bucket index, the text's length and the position: the entry found, or
// the entry after which a new entry belongs (null: at the chain's head).
bool strtab_locate(const char *text, strtab *table, uint16_t *bucket, uint32_t *length,
                   strtab_entry **position);

// The entry holding text, or null (also for a null or empty text).
strtab_entry *strtab_find(const char *text, strtab *table);

// The entry holding text, added when missing; null for a null or empty text.
strtab_entry *strtab_intern(const char *text, strtab *table);

struct count_node {
    const void *key;  // compared by address, never dereferenced, not owned
    int32_t count;    // occurrences so far (1 when made)
    count_node *next; // next node, or null
};

// Counts one more occurrence of key in the list whose first-node pointer is
// at *first (null when empty); a new key is appended. Returns the new count.
uint32_t count_list_add(count_node **first, const void *key);

// Releases the nodes of the list starting at first (null accepted), not the
// keys.
void count_list_free(count_node *first);

#endif
