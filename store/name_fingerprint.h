// Fingerprints of file names and the checks of the key table file
// (key_table_format.h): SipHash-2-4, a keyed 64-bit hash of a byte string,
// with fixed keys of the store's own. Two different names have the same
// fingerprint with a chance of about 2^-64, where their 32-bit file keys
// (file_key.cpp) often agree.
#ifndef VLM_STORE_NAME_FINGERPRINT_H
#define VLM_STORE_NAME_FINGERPRINT_H

#include <cstddef>
#include <cstdint>

enum : size_t { VLM_SIPHASH_KEY_SIZE = 16 };

// SipHash-2-4 of the length bytes at data under the 16-byte key, as its
// authors define it (the 64-bit result read as a little-endian word).
uint64_t vlm_siphash24(const unsigned char key[VLM_SIPHASH_KEY_SIZE], const void *data, size_t length);

// The fingerprint of a file name's length bytes (as passed to vlm_add,
// no terminating NUL needed). Never 0: 0 stands for a name not known.
uint64_t vlm_name_fingerprint(const char *name, size_t length);

// The check of length bytes of the key table file (its header, a slot),
// keyed apart from the fingerprints. Never 0, so that zeroed bytes never
// pass as checked.
uint64_t vlm_keys_check_hash(const void *data, size_t length);

#endif
