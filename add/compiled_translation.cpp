/*
 * Looks up the build's compiled translation tables. It picks the table whose .qm size and hash
 * match, then translates a text by binary search over that table's entries, falling back as Qt's
 * translator does. compare_key fixes the order find searches in, so the entries must be sorted by
 * the same strcmp order on context, source and comment.
 */
#include "add/compiled_translation.h"

#include <cstring>

namespace {

// vlm_translation_entries_<n> and vlm_translation_tables, written by the
// build (make_translation_table.py).
#include "compiled_translations.inc"

int compare_key(const vlm_translation_table *table, const vlm_translation_entry &entry, const char *context,
                const char *source, const char *comment)
{
    int order = strcmp(vlm_table_string(table, entry.context), context);
    if (order == 0)
        order = strcmp(vlm_table_string(table, entry.source), source);
    if (order == 0)
        order = strcmp(vlm_table_string(table, entry.comment), comment);
    return order;
}

const char *find(const vlm_translation_table *table, const char *context, const char *source, const char *comment)
{
    // high is exclusive; an empty table skips the loop and gives null.
    size_t low = 0, high = table->count;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int order = compare_key(table, table->entries[mid], context, source, comment);
        if (order == 0)
            return vlm_table_string(table, table->entries[mid].translation);
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

}  // namespace

const vlm_translation_table *vlm_find_translation_table(uint64_t qm_size, uint64_t qm_hash)
{
    for (const vlm_translation_table &table : vlm_translation_tables) {
        if (table.qm_size == qm_size && table.qm_hash == qm_hash)
            return &table;
    }
    return nullptr;
}

const vlm_translation_table *vlm_translation_tables_all(size_t *count)
{
    *count = sizeof vlm_translation_tables / sizeof vlm_translation_tables[0];
    return vlm_translation_tables;
}

const char *vlm_table_translate(const vlm_translation_table *table, const vlm_text &text)
{
    // A null context or comment is searched for as the empty string.
    const char *context = text.context != nullptr ? text.context : "";
    const char *comment = text.comment != nullptr ? text.comment : "";
    const char *found = find(table, context, text.source, comment);
    // Qt's translator looks again without the comment when it finds none
    // with it.
    if (found == nullptr && *comment != '\0')
        found = find(table, context, text.source, "");
    return found != nullptr ? found : text.source;
}
