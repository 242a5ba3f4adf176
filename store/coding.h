// Little-endian numbers as every file of a store (records, index, lock
// record, key table) and vlm_dump's ship cursor hold them: the store never
// writes a C structure to disk, so its files read the same on any host.
// dst and src point at 4 (le32) or 8 (le64) bytes the caller owns.
#ifndef VLM_STORE_CODING_H
#define VLM_STORE_CODING_H

#include <cstdint>

inline void vlm_put_le32(unsigned char *dst, uint32_t value)
{
    dst[0] = static_cast<unsigned char>(value);
    dst[1] = static_cast<unsigned char>(value >> 8);
    dst[2] = static_cast<unsigned char>(value >> 16);
    dst[3] = static_cast<unsigned char>(value >> 24);
}

inline uint32_t vlm_get_le32(const unsigned char *src)
{
    return static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8) |
           (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[3]) << 24);
}

inline void vlm_put_le64(unsigned char *dst, uint64_t value)
{
    vlm_put_le32(dst, static_cast<uint32_t>(value));
    vlm_put_le32(dst + 4, static_cast<uint32_t>(value >> 32));
}

inline uint64_t vlm_get_le64(const unsigned char *src)
{
    return static_cast<uint64_t>(vlm_get_le32(src)) | (static_cast<uint64_t>(vlm_get_le32(src + 4)) << 32);
}

#endif
