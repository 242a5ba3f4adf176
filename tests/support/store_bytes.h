// Test support: store files written and read as little-endian words.
#ifndef VLM_TESTS_STORE_BYTES_H
#define VLM_TESTS_STORE_BYTES_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The bytes of 32-bit words in little-endian order.
inline std::string le_words(std::initializer_list<int64_t> words)
{
    std::string bytes;
    for (int64_t w : words) {
        const uint32_t u = static_cast<uint32_t>(w);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
    return bytes;
}

// Word i of a store file's bytes, as a signed 32-bit number.
inline int32_t word_at(const std::string &bytes, size_t i)
{
    uint32_t u = 0;
    for (int b = 3; b >= 0; --b)
        u = (u << 8) | static_cast<unsigned char>(bytes.at(4 * i + b));
    return static_cast<int32_t>(u);
}

// The first value of each record of a database of one value (16-byte
// records: time, key, value, total), oldest first.
inline std::vector<int32_t> first_values(const std::string &db_bytes)
{
    std::vector<int32_t> out;
    for (size_t r = 0; r + 16 <= db_bytes.size(); r += 16)
        out.push_back(word_at(db_bytes, r / 4 + 2));
    return out;
}

#endif
