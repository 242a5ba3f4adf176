#include "store/index_scan.h"

#include <algorithm>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/coding.h"
#include "store/store_format.h"

namespace {

// Entries looked at together by the scan: a group without either key is
// passed over with a few vector compares and a single branch.
const size_t SCAN_GROUP_ENTRIES = 8;

// The keys one scan looks for.
struct scan_keys {
    uint32_t key;
    uint32_t last_key;
    uint32_t previous_key;
};

// Whether any of the first SCAN_GROUP_ENTRIES entries at p holds one of the
// keys. Only the key words of the entries are compared.
bool group_may_match(const unsigned char *p, const scan_keys &keys)
{
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const __m128i k = _mm_set1_epi32(static_cast<int>(keys.key));
    const __m128i o = _mm_set1_epi32(static_cast<int>(keys.last_key));
    const __m128i q = _mm_set1_epi32(static_cast<int>(keys.previous_key));
    __m128i hits = _mm_setzero_si128();
    for (size_t i = 0; i < SCAN_GROUP_ENTRIES * VLM_INDEX_ENTRY_SIZE; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        hits = _mm_or_si128(hits, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(v, k), _mm_cmpeq_epi32(v, o)),
                                               _mm_cmpeq_epi32(v, q)));
    }
    // Lanes 0 and 2 of each 16 bytes are key words; 1 and 3 are offsets.
    return (_mm_movemask_epi8(hits) & 0x0F0F) != 0;
#else
    bool hit = false;
    for (size_t e = 0; e < SCAN_GROUP_ENTRIES; ++e) {
        const uint32_t entry_key = vlm_get_le32(p + e * VLM_INDEX_ENTRY_SIZE);
        hit |= entry_key == keys.key || entry_key == keys.last_key || entry_key == keys.previous_key;
    }
    return hit;
#endif
}

// Looks at count whole entries that stand at byte position in the index.
// True once the three keys are found.
bool scan_entries(const unsigned char *entries, size_t count, long position, const scan_keys &keys,
                  vlm_index_scan *scan)
{
    for (size_t e = 0; e < count; ++e, position += VLM_INDEX_ENTRY_SIZE) {
        // Whole groups that hold neither key are passed over at once.
        while (e % SCAN_GROUP_ENTRIES == 0 && e + SCAN_GROUP_ENTRIES <= count &&
               !group_may_match(entries + e * VLM_INDEX_ENTRY_SIZE, keys)) {
            e += SCAN_GROUP_ENTRIES;
            position += SCAN_GROUP_ENTRIES * VLM_INDEX_ENTRY_SIZE;
        }
        if (e >= count)
            break;
        const unsigned char *p = entries + e * VLM_INDEX_ENTRY_SIZE;
        const uint32_t entry_key = vlm_get_le32(p);
        if (entry_key == keys.key && !scan->found) {
            scan->found = true;
            scan->entry = position;
            scan->offset = vlm_get_le32(p + VLM_WORD_SIZE);
        }
        if (entry_key == keys.last_key && !scan->last_found) {
            scan->last_found = true;
            scan->last_entry = position;
            scan->last_offset = vlm_get_le32(p + VLM_WORD_SIZE);
        }
        if (entry_key == keys.previous_key && !scan->previous_found) {
            scan->previous_found = true;
            scan->previous_entry = position;
            scan->previous_offset = vlm_get_le32(p + VLM_WORD_SIZE);
        }
        if (scan->found && scan->last_found && scan->previous_found)
            return true;
    }
    return false;
}

// Indexes from this size on are scanned through read-only mappings of one
// window at a time, which spares copying every block out of the page cache
// while the pages held at once (and so the peak memory) stay few.
const off_t SCAN_MAP_FROM = 256 * 1024;
const size_t SCAN_MAP_WINDOW = 512 * 1024;
static_assert(SCAN_MAP_WINDOW % VLM_INDEX_ENTRY_SIZE == 0, "windows hold whole entries");

// Scans the whole entries of the mapped windows, from the start of the
// file, while mappings succeed. Stores through position where the stream
// must take over. True when the scan is complete (the three keys found, or
// the whole file scanned).
bool scan_mapped(FILE *stream, off_t size, const scan_keys &keys, vlm_index_scan *scan, long *position)
{
    const size_t whole = static_cast<size_t>(size) / VLM_INDEX_ENTRY_SIZE * VLM_INDEX_ENTRY_SIZE;
    while (static_cast<size_t>(*position) < whole) {
        const size_t length = std::min(SCAN_MAP_WINDOW, whole - static_cast<size_t>(*position));
        void *map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fileno(stream), *position);
        if (map == MAP_FAILED)
            return false;  // the rest is read as a stream
        const bool done = scan_entries(static_cast<const unsigned char *>(map), length / VLM_INDEX_ENTRY_SIZE,
                                       *position, keys, scan);
        munmap(map, length);
        if (done)
            return true;
        *position += static_cast<long>(length);
    }
    scan->whole_end = *position;
    return true;
}

}  // namespace

int vlm_scan_index_keys(FILE *stream, long long size, uint32_t key, uint32_t last_key, uint32_t previous_key,
                        vlm_index_scan *scan)
{
    const scan_keys keys = {key, last_key, previous_key};
    long position = 0;
    struct stat st;
    if (size < 0 && fstat(fileno(stream), &st) == 0)
        size = st.st_size;
    if (size >= SCAN_MAP_FROM && scan_mapped(stream, static_cast<off_t>(size), keys, scan, &position))
        return 0;

    static unsigned char block[VLM_INDEX_SCAN_BLOCK];
    const size_t words_per_block = sizeof block / VLM_WORD_SIZE;
    if (fseek(stream, position, SEEK_SET) != 0)
        return 1;
    for (;;) {
        const size_t words = fread(block, VLM_WORD_SIZE, words_per_block, stream);
        if (words < words_per_block && ferror(stream))
            return 1;
        const size_t count = words / VLM_INDEX_ENTRY_WORDS;
        if (scan_entries(block, count, position, keys, scan))
            return 0;
        position += static_cast<long>(count * VLM_INDEX_ENTRY_SIZE);
        if (words < words_per_block) {
            scan->whole_end = position;
            return 0;
        }
    }
}
