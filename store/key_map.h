// A map in memory from file keys to 32-bit numbers, for the passes over a database
// that gather something per key (the index rebuild, the replay of running
// totals, the checker). Every allocation is checked: a map that cannot
// grow says so and stays as it was, so that running out of memory is a
// reported failure and never an exception or an abort. (The key table file
// ".keys" beside a store's index is another thing: key_table_file.h.)
#ifndef VLM_STORE_KEY_MAP_H
#define VLM_STORE_KEY_MAP_H

#include <cstddef>
#include <cstdint>

// Open addressing with linear probing; capacity is a power of two, at most
// half full. Zero-initialised it is an empty map that allocates on its
// first insertion.
struct vlm_key_map {
    uint32_t *keys = nullptr;
    uint32_t *values = nullptr;
    unsigned char *used = nullptr;  // 1 where a slot holds a key
    size_t capacity = 0;
    size_t size = 0;
};

// The value of key, or null when the map does not hold it. Valid until
// the next insertion.
uint32_t *vlm_key_map_find(const vlm_key_map *map, uint32_t key);

// Finds key or adds it with value. *slot points at its value (valid until
// the next insertion) and *added says whether it was added. 0 success; 1
// when the map could not grow (nothing changed, nothing reported).
int vlm_key_map_insert(vlm_key_map *map, uint32_t key, uint32_t value, uint32_t **slot, bool *added);

// Releases the map's memory and leaves it empty.
void vlm_key_map_free(vlm_key_map *map);

// Makes room for count elements of size bytes in the malloc'd array
// *array that holds *capacity elements, growing it by doubling. 0 success;
// 1 when out of memory (the array is left as it was).
int vlm_reserve(void **array, size_t *capacity, size_t count, size_t size);

#endif
