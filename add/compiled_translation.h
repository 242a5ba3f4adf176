// The shipped translations compiled into vlm_add, so that a message can be
// translated without Qt when the translation Qt would load is one of them.
//
// The build writes one table per shipped translation source from the .ts
// file (add/make_translation_table.py), tied to the size and content hash
// (vlm_content_hash) of the .qm file it made from it.
#ifndef VLM_ADD_COMPILED_TRANSLATION_H
#define VLM_ADD_COMPILED_TRANSLATION_H

#include <cstddef>
#include <cstdint>

#include "report/message_text.h"

// One translated text: its key as the translation files key it, and its
// translation (UTF-8, never empty), each the offset of a NUL-terminated
// string in its table's text. Offsets, not pointers: vlm_add is a
// position-independent executable, and a table of pointers would be
// relocated, every page of it written, at each start.
struct vlm_translation_entry {
    uint32_t context;
    uint32_t source;
    uint32_t comment;
    uint32_t translation;
};

// The texts of one shipped .qm file, sorted by context, source and comment
// (byte order).
struct vlm_translation_table {
    uint64_t qm_size;
    uint64_t qm_hash;
    const vlm_translation_entry *entries;
    size_t count;
    const char *text;  // the strings the entries' offsets point into
};

// The string at offset in table's text.
inline const char *vlm_table_string(const vlm_translation_table *table, uint32_t offset)
{
    return table->text + offset;
}

// The table made with the .qm file of that size and content hash; null when
// the build shipped none such.
const vlm_translation_table *vlm_find_translation_table(uint64_t qm_size, uint64_t qm_hash);

// Every compiled table (count through count), for tests.
const vlm_translation_table *vlm_translation_tables_all(size_t *count);

// text translated as Qt's translator translates it with the table's .qm
// file installed: the translation of (context, source, comment), else of
// (context, source, "") when the comment is not empty, else the source
// text. Never null for a text with a source; the pointer is static.
const char *vlm_table_translate(const vlm_translation_table *table, const vlm_text &text);

#endif
