#include "store/name_fingerprint.h"

#include "store/coding.h"

namespace {

// Fixed keys: the fingerprints are stored in files and must be the same in
// every run. Two keys, so that a name's fingerprint and a slot's check of
// the same bytes differ.
const unsigned char fingerprint_key[VLM_SIPHASH_KEY_SIZE] = {'v', 'e', 'l', 'm', 'o', 'r', 'a', ' ',
                                                             'n', 'a', 'm', 'e', 's', ' ', 'f', '1'};
const unsigned char check_key[VLM_SIPHASH_KEY_SIZE] = {'v', 'e', 'l', 'm', 'o', 'r', 'a', ' ',
                                                       'k', 'e', 'y', 's', ' ', 'c', 'k', '1'};

inline uint64_t rotate(uint64_t x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

struct sip_state {
    uint64_t v0, v1, v2, v3;
};

inline void sip_round(sip_state &s)
{
    s.v0 += s.v1;
    s.v1 = rotate(s.v1, 13);
    s.v1 ^= s.v0;
    s.v0 = rotate(s.v0, 32);
    s.v2 += s.v3;
    s.v3 = rotate(s.v3, 16);
    s.v3 ^= s.v2;
    s.v0 += s.v3;
    s.v3 = rotate(s.v3, 21);
    s.v3 ^= s.v0;
    s.v2 += s.v1;
    s.v1 = rotate(s.v1, 17);
    s.v1 ^= s.v2;
    s.v2 = rotate(s.v2, 32);
}

inline void sip_compress(sip_state &s, uint64_t m)
{
    s.v3 ^= m;
    sip_round(s);
    sip_round(s);
    s.v0 ^= m;
}

uint64_t never_zero(uint64_t h)
{
    return h == 0 ? 1 : h;
}

}  // namespace

uint64_t vlm_siphash24(const unsigned char key[VLM_SIPHASH_KEY_SIZE], const void *data, size_t length)
{
    const uint64_t k0 = vlm_get_le64(key);
    const uint64_t k1 = vlm_get_le64(key + 8);
    sip_state s = {k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
                   k1 ^ 0x7465646279746573ull};
    const unsigned char *p = static_cast<const unsigned char *>(data);
    const size_t whole = length - length % 8;
    for (size_t i = 0; i < whole; i += 8)
        sip_compress(s, vlm_get_le64(p + i));
    // The last word: the bytes left over, and the length's low byte on top.
    uint64_t last = static_cast<uint64_t>(length & 0xFF) << 56;
    for (size_t i = whole; i < length; ++i)
        last |= static_cast<uint64_t>(p[i]) << (8 * (i - whole));
    sip_compress(s, last);
    s.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        sip_round(s);
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

uint64_t vlm_name_fingerprint(const char *name, size_t length)
{
    return never_zero(vlm_siphash24(fingerprint_key, name, length));
}

uint64_t vlm_keys_check_hash(const void *data, size_t length)
{
    return never_zero(vlm_siphash24(check_key, data, length));
}
