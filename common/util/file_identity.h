// File identity of a path: the pair of process-wide string table entries of
// its final component (the name) and of its absolute directory with a
// trailing slash. Two paths name the same file when both entries are the
// same, so identities are compared by address.
//
// A one-entry cache keeps the identity of the last path asked for: asking
// again for the same path text returns it without looking at the file system,
// even after the working directory changed. Single-threaded.
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_UTIL_FILE_IDENTITY_H
#define KESTAL_UTIL_FILE_IDENTITY_H

#include "common/util/strtab.h"

// Computes the identity of path (local 8-bit encoding, not null) and stores
// both entries through the outs. A path ending in '/' has a null name entry.
void file_identity_compute(const char *path, strtab_entry **name, strtab_entry **directory);

// As file_identity_compute, through the cache.
void file_identity(const char *path, strtab_entry **name, strtab_entry **directory);

// True when a and b have the same identity (both null names count as the
// same). Leaves b's identity in the cache.
bool file_identity_equal(const char *a, const char *b);

// Forgets the cached identity. The cache registers this as the string table's
// release hook when it first fills, so strtab_free(null) empties it too.
void file_identity_cache_clear();

#endif
