// The stores of a directory: the one listing that vlm_dump (--list, --html,
// --ship, the store a command names) and the C library (velmora_list) use.
//
// A store is named as vlm_add names it, "<metric>.<user>.<count>" with the
// endings ".idx" and ".vlm"; it exists when its index or its database file
// exists as a regular file (or a link, or an entry whose type the directory
// does not tell). A FIFO, socket, device or directory at a store name holds
// no records, and opening a FIFO could wait for ever: it is no store. Only
// names that end in a count written as vlm_add writes it (decimal, 0 to
// 9999, no leading zero) are stores. Nothing here prints.
#ifndef VLM_STORE_STORE_LIST_H
#define VLM_STORE_STORE_LIST_H

#include <string>
#include <vector>

// A store found in a directory.
struct vlm_store_entry {
    std::string base;  // directory, '/', name: the file names without their endings
    std::string name;  // "<metric>.<user>.<count>"
    int count = 0;
    bool has_db = false;
    bool has_index = false;
};

// Every store in directory dir whose name begins with prefix (which may be
// empty) into *stores, each once, ordered by name without its count and
// then by count as a number (".9" before ".10"). 0; 1 when the directory
// cannot be opened or read, with errno set and *stores empty (the caller
// reports it, or takes a missing directory for no stores).
int vlm_list_stores(const std::string &dir, const std::string &prefix, std::vector<vlm_store_entry> *stores);

#endif
