// Memory services of the support library.
//
// mem_alloc and mem_realloc never hand an unusable block to their caller:
// when memory runs out they call the installed out-of-memory handler or, with
// none, report the fatal "No memory left" (status 7). Every block belongs to
// the caller and is released with mem_free.
#ifndef KESTAL_MESSAGES_MEMORY_H
#define KESTAL_MESSAGES_MEMORY_H

#include <cstddef>

typedef void (*mem_handler)();

// A new block of size bytes, all zero. A size of 0 yields a valid block of
// its own. If an installed handler returns, the allocation is tried once
// more; a second failure is fatal.
void *mem_alloc(size_t size);
// Resizes block (null: as mem_alloc). Keeps the contents up to the smaller
// size; new bytes are not zeroed. If an installed handler returns, the
// result is null and block is unchanged and still the caller's.
// Kept for programs built on the library; the tools do not call it.
void *mem_realloc(void *block, size_t size);
// Releases a block; null is accepted.
void mem_free(void *block);
// Installs the out-of-memory handler (null removes it).
// Kept for programs built on the library; the tools do not call it.
void mem_set_handler(mem_handler handler);

// Fresh NUL-terminated copies in the other encoding (caller frees them).
// A null text counts as the empty text.
// Kept for programs built on the library; the tools do not call it.
char *text_utf8_to_local(const char *utf8);
// Kept for programs built on the library; the tools do not call it.
char *text_local_to_utf8(const char *local);

#endif
