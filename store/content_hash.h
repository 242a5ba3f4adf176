// The hash by which a program tells that a file's bytes are the ones it
// expects: vlm_add, that a translation file is one the build made (the
// build records the hash: add/make_translation_table.py computes the same);
// vlm_dump --import, that a file read twice gave the same bytes both times.
//
// 64-bit words in the host's order, from the start of the bytes: four lanes
// over the whole 32-byte blocks, each word xored in and multiplied, then the
// lanes folded, then the remaining words (the last one zero-padded) mixed
// in. The lanes are independent, so the bytes are hashed at close to the
// speed memory is read at (two instructions a word). Any change of a single
// word changes its lane (xor and multiplication by an odd number are
// one-to-one). Not a cryptographic hash: it tells files apart, it does not
// stand up to one made to collide.
#ifndef VLM_STORE_CONTENT_HASH_H
#define VLM_STORE_CONTENT_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// A hash being taken. Start it with vlm_hash_start, give it the bytes in
// pieces of any size with vlm_hash_update, read it with vlm_hash_value
// (which leaves it as it is, so more bytes may follow).
struct vlm_content_hasher {
    uint64_t lane[4];
    unsigned char pending[32];  // bytes of a block not yet whole
    size_t held;                // how many
};

constexpr size_t VLM_HASH_BLOCK = 32;
constexpr uint64_t vlm_hash_multiplier = 0xFF51AFD7ED558CCDull;

// A hash of no bytes yet; size is mixed in from the start (the build's
// records give the file's size; 0 when it is not known in advance).
inline vlm_content_hasher vlm_hash_start(uint64_t size)
{
    return {{0x9E3779B97F4A7C15ull ^ size, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull},
            {},
            0};
}

inline uint64_t vlm_hash_word(const unsigned char *at)
{
    uint64_t word;
    memcpy(&word, at, 8);
    return word;
}

// Whole blocks of bytes into the lanes: size is a multiple of VLM_HASH_BLOCK.
inline void vlm_hash_blocks(vlm_content_hasher *h, const unsigned char *bytes, size_t size)
{
    uint64_t l0 = h->lane[0], l1 = h->lane[1], l2 = h->lane[2], l3 = h->lane[3];
    for (size_t i = 0; i + VLM_HASH_BLOCK <= size; i += VLM_HASH_BLOCK) {
        l0 = (l0 ^ vlm_hash_word(bytes + i)) * vlm_hash_multiplier;
        l1 = (l1 ^ vlm_hash_word(bytes + i + 8)) * vlm_hash_multiplier;
        l2 = (l2 ^ vlm_hash_word(bytes + i + 16)) * vlm_hash_multiplier;
        l3 = (l3 ^ vlm_hash_word(bytes + i + 24)) * vlm_hash_multiplier;
    }
    h->lane[0] = l0;
    h->lane[1] = l1;
    h->lane[2] = l2;
    h->lane[3] = l3;
}

// The next size bytes, in a piece of any size.
inline void vlm_hash_update(vlm_content_hasher *h, const unsigned char *bytes, size_t size)
{
    if (size == 0)
        return;  // bytes may then be null, which memcpy must never be given
    if (h->held > 0) {
        const size_t taken = size < VLM_HASH_BLOCK - h->held ? size : VLM_HASH_BLOCK - h->held;
        memcpy(h->pending + h->held, bytes, taken);
        h->held += taken;
        bytes += taken;
        size -= taken;
        if (h->held < VLM_HASH_BLOCK)
            return;
        vlm_hash_blocks(h, h->pending, VLM_HASH_BLOCK);
        h->held = 0;
    }
    const size_t whole = size - size % VLM_HASH_BLOCK;
    vlm_hash_blocks(h, bytes, whole);
    memcpy(h->pending, bytes + whole, size - whole);
    h->held = size - whole;
}

// The hash of the bytes given so far.
inline uint64_t vlm_hash_value(const vlm_content_hasher &h)
{
    uint64_t hash = h.lane[0];
    const auto mix = [&hash](uint64_t word) {
        hash = (hash ^ word) * vlm_hash_multiplier;
        hash ^= hash >> 32;
    };
    mix(h.lane[1]);
    mix(h.lane[2]);
    mix(h.lane[3]);
    size_t i = 0;
    for (; i + 8 <= h.held; i += 8)
        mix(vlm_hash_word(h.pending + i));
    if (i < h.held) {
        uint64_t word = 0;
        memcpy(&word, h.pending + i, h.held - i);
        mix(word);
    }
    return hash;
}

// The hash of size bytes in one piece.
inline uint64_t vlm_content_hash(const unsigned char *bytes, size_t size)
{
    vlm_content_hasher h = vlm_hash_start(size);
    vlm_hash_update(&h, bytes, size);
    return vlm_hash_value(h);
}

#endif
