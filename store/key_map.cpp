#include "store/key_map.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The slot of key in a map of capacity slots (a power of two): where it
// is, or the first free slot of its probe sequence.
size_t probe(const uint32_t *keys, const unsigned char *used, size_t capacity, uint32_t key)
{
    // Fibonacci hashing spreads keys that differ only in high or low bits.
    size_t slot = static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
    while (used[slot] && keys[slot] != key)
        slot = (slot + 1) & (capacity - 1);
    return slot;
}

// Moves the map into fresh arrays of capacity slots. 0, or 1 when they
// cannot be allocated (the map is unchanged).
int regrow(vlm_key_map *map, size_t capacity)
{
    uint32_t *keys = static_cast<uint32_t *>(malloc(capacity * sizeof(uint32_t)));
    uint32_t *values = static_cast<uint32_t *>(malloc(capacity * sizeof(uint32_t)));
    unsigned char *used = static_cast<unsigned char *>(calloc(capacity, 1));
    if (keys == nullptr || values == nullptr || used == nullptr) {
        free(keys);
        free(values);
        free(used);
        return 1;
    }
    for (size_t i = 0; i < map->capacity; ++i) {
        if (!map->used[i])
            continue;
        const size_t slot = probe(keys, used, capacity, map->keys[i]);
        used[slot] = 1;
        keys[slot] = map->keys[i];
        values[slot] = map->values[i];
    }
    free(map->keys);
    free(map->values);
    free(map->used);
    map->keys = keys;
    map->values = values;
    map->used = used;
    map->capacity = capacity;
    return 0;
}

}  // namespace

uint32_t *vlm_key_map_find(const vlm_key_map *map, uint32_t key)
{
    if (map->capacity == 0)
        return nullptr;
    const size_t slot = probe(map->keys, map->used, map->capacity, key);
    return map->used[slot] ? &map->values[slot] : nullptr;
}

int vlm_key_map_insert(vlm_key_map *map, uint32_t key, uint32_t value, uint32_t **slot, bool *added)
{
    *added = false;
    uint32_t *found = vlm_key_map_find(map, key);
    if (found != nullptr) {
        *slot = found;
        return 0;
    }
    if (2 * (map->size + 1) > map->capacity) {
        const size_t capacity = map->capacity == 0 ? 64 : 2 * map->capacity;
        if (capacity > SIZE_MAX / sizeof(uint32_t) || regrow(map, capacity) != 0)
            return 1;
    }
    const size_t at = probe(map->keys, map->used, map->capacity, key);
    map->used[at] = 1;
    map->keys[at] = key;
    map->values[at] = value;
    ++map->size;
    *slot = &map->values[at];
    *added = true;
    return 0;
}

void vlm_key_map_free(vlm_key_map *map)
{
    free(map->keys);
    free(map->values);
    free(map->used);
    *map = vlm_key_map();
}

int vlm_reserve(void **array, size_t *capacity, size_t count, size_t size)
{
    if (count <= *capacity)
        return 0;
    size_t wanted = *capacity == 0 ? 64 : *capacity;
    while (wanted < count) {
        if (wanted > SIZE_MAX / 2)
            return 1;
        wanted *= 2;
    }
    if (wanted > SIZE_MAX / size)
        return 1;
    void *grown = realloc(*array, wanted * size);
    if (grown == nullptr)
        return 1;
    *array = grown;
    *capacity = wanted;
    return 0;
}
