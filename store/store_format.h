// On-disk layout of a measure store.
//
// A store is three files under the store root, sharing the base name
// "<root>/<metric>.<user>.<count>":
//   ".idx"  index:    entries of 2 words (file key, record offset)
//   ".vlm"  database: records of 2 + 2*N words
//                     (time stamp, file key, N pairs of (value, running total))
//   ".lck"  lock:     its existence means a transaction holds the store; it
//                     holds its holder's record (lock_format.h: pid, time,
//                     boot id, host, program) and its holder's flock from the
//                     instant it appears (lock_file.h)
// Words are 32-bit little-endian; there is no header, padding or checksum.
// Index entries stand in the order in which keys first entered the store and
// point at the key's latest record. Records are only ever appended.
#ifndef VLM_STORE_FORMAT_H
#define VLM_STORE_FORMAT_H

#include <cstddef>
#include <cstdint>

enum : size_t {
    VLM_WORD_SIZE = 4,
    VLM_INDEX_ENTRY_WORDS = 2,
    VLM_INDEX_ENTRY_SIZE = VLM_INDEX_ENTRY_WORDS * VLM_WORD_SIZE,
    VLM_RECORD_HEADER_WORDS = 2,  // time stamp, file key
    VLM_MAX_SUB_VALUES = 9999,    // the largest count a store name may carry
    VLM_WORDS_PER_BLOCK = 256,    // words moved per fread/fwrite of a record
    VLM_INDEX_SCAN_BLOCK = 65536, // bytes read at once while scanning an index
};
static_assert(VLM_INDEX_SCAN_BLOCK % VLM_INDEX_ENTRY_SIZE == 0, "index blocks hold whole entries");
static_assert(VLM_INDEX_ENTRY_SIZE == 8, "index entries are 8 bytes");

// Words in a record of count sub-values (each with its running total).
inline size_t vlm_record_words(int count)
{
    return VLM_RECORD_HEADER_WORDS + 2 * static_cast<size_t>(count);
}

// Bytes in a record of count sub-values: 8 + 8 * count.
inline size_t vlm_record_size(int count)
{
    return vlm_record_words(count) * VLM_WORD_SIZE;
}
static_assert(VLM_RECORD_HEADER_WORDS * VLM_WORD_SIZE == 8, "a record of 0 values is 8 bytes");

// Offsets within the record body: word 2 + 2i is sub-value i, word 3 + 2i its
// running total.
inline size_t vlm_value_word(size_t i) { return VLM_RECORD_HEADER_WORDS + 2 * i; }
inline size_t vlm_total_word(size_t i) { return VLM_RECORD_HEADER_WORDS + 2 * i + 1; }

// A record's words in host order, read by name rather than by position.
inline int32_t vlm_record_time(const int32_t *record) { return record[0]; }
inline uint32_t vlm_record_key(const int32_t *record) { return static_cast<uint32_t>(record[1]); }
inline int32_t vlm_record_value(const int32_t *record, size_t i) { return record[vlm_value_word(i)]; }
inline int32_t vlm_record_total(const int32_t *record, size_t i) { return record[vlm_total_word(i)]; }

#endif
