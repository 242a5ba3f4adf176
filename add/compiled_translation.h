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
// translation (UTF-8, never empty).
struct vlm_translation_entry {
    const char *context;
    const char *source;
    const char *comment;
    const char *translation;
};

// The texts of one shipped .qm file, sorted by context, source and comment
// (byte order).
struct vlm_translation_table {
    uint64_t qm_size;
    uint64_t qm_hash;
    const vlm_translation_entry *entries;
    size_t count;
};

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
