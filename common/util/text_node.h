// A node of a doubly linked list of owned texts.
//
// The list's owner links the nodes and releases each node's text and then the
// node itself with mem_free.
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_UTIL_TEXT_NODE_H
#define KESTAL_UTIL_TEXT_NODE_H

#include <cstdint>

struct text_node {
    text_node *prev;  // null in a new node
    text_node *next;  // null in a new node
    char *text;       // the node's own NUL-terminated copy
};

// A new unlinked node holding the first n bytes of text (fewer when text ends
// earlier), NUL-terminated; n >= 0. Never null.
text_node *text_node_new_n(const char *text, int32_t n);
// A new unlinked node holding a copy of the whole text. Never null.
text_node *text_node_new(const char *text);

#endif
