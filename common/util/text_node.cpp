#include "common/util/text_node.h"

#include <cstring>

#include "common/messages/memory.h"

text_node *text_node_new_n(const char *text, int32_t n)
{
    const size_t count = static_cast<size_t>(n);
    text_node *const node = static_cast<text_node *>(mem_alloc(sizeof(text_node)));
    node->text = static_cast<char *>(mem_alloc(count + 1));
    // Bounded copy: stops at a NUL in text; the block is already zero-filled.
    strncpy(node->text, text, count);
    node->text[count] = '\0';
    return node;
}

text_node *text_node_new(const char *text)
{
    return text_node_new_n(text, static_cast<int32_t>(strlen(text)));
}
