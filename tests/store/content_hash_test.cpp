// The content hash taken in pieces: whatever the pieces' sizes, the same
// hash as the bytes in one piece, and a changed byte anywhere tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/content_hash.h"

namespace {

// Returns size bytes from a Mersenne Twister seeded with seed, so the same seed always gives the
// same bytes; each byte keeps the low 8 bits of one draw.
std::vector<unsigned char> random_bytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (unsigned char &b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

TEST(ContentHash, PiecesOfAnySizeGiveTheHashOfTheWhole)
{
    // A fixed seed makes the piece sizes the same on every run.
    std::mt19937 random(26);
    for (size_t size : {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 100, 1000, 16384, 88692}) {
        // Seeding by size gives each length its own bytes; size 0 gives no bytes, so no update is
        // made and the started hasher alone must match.
        const std::vector<unsigned char> bytes = random_bytes(size, static_cast<unsigned>(size));
        const uint64_t whole = vlm_content_hash(bytes.data(), bytes.size());
        for (size_t largest : {1, 3, 31, 32, 33, 4096, 65536}) {
            vlm_content_hasher h = vlm_hash_start(size);
            for (size_t at = 0; at < size;) {
                // Each piece is 1 to largest bytes, cut to what is left: size 7, largest 3, at 6
                // gives a piece of 1.
                const size_t piece = std::min(size - at, static_cast<size_t>(random() % largest) + 1);
                vlm_hash_update(&h, bytes.data() + at, piece);
                at += piece;
            }
            EXPECT_EQ(vlm_hash_value(h), whole) << size << " bytes in pieces of up to " << largest;
        }
    }
}

TEST(ContentHash, AChangedByteOrLengthTells)
{
    const std::vector<unsigned char> bytes = random_bytes(1000, 1);
    const uint64_t whole = vlm_content_hash(bytes.data(), bytes.size());
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::vector<unsigned char> changed = bytes;
        // Flips the low bit at each of the 1000 positions in turn.
        changed[at] ^= 0x01;
        EXPECT_NE(vlm_content_hash(changed.data(), changed.size()), whole) << at;
    }
    // Drops the last byte, so a shorter length must change the hash too.
    EXPECT_NE(vlm_content_hash(bytes.data(), bytes.size() - 1), whole);
}

}  // namespace
