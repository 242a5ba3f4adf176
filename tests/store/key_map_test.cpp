// The key map behind the rebuild, the replay and the checker: any 32-bit
// key (0 and keys that share their low or high bits included) keeps its
// own value across growth, and a key is added once.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "store/key_map.h"

namespace {

TEST(KeyMap, KeepsEveryKeyThroughGrowth)
{
    vlm_key_map map;
    std::map<uint32_t, uint32_t> expected;
    // Keys that differ only in high bits, only in low bits, and the extremes.
    for (uint32_t i = 0; i < 5000; ++i)
        for (const uint32_t key : {i << 20, i, 0xFFFFFFFFu - i})
            if (expected.emplace(key, static_cast<uint32_t>(expected.size())).second) {
                uint32_t *slot = nullptr;
                bool added = false;
                ASSERT_EQ(vlm_key_map_insert(&map, key, expected[key], &slot, &added), 0);
                EXPECT_TRUE(added) << key;
                EXPECT_EQ(*slot, expected[key]);
            }
    EXPECT_EQ(map.size, expected.size());
    for (const auto &kv : expected) {
        const uint32_t *value = vlm_key_map_find(&map, kv.first);
        ASSERT_NE(value, nullptr) << kv.first;
        EXPECT_EQ(*value, kv.second) << kv.first;
        // A second insertion finds the key and leaves its value alone.
        uint32_t *slot = nullptr;
        bool added = true;
        ASSERT_EQ(vlm_key_map_insert(&map, kv.first, 12345, &slot, &added), 0);
        EXPECT_FALSE(added);
        EXPECT_EQ(*slot, kv.second);
    }
    EXPECT_EQ(vlm_key_map_find(&map, 0x12345678u), nullptr);
    vlm_key_map_free(&map);
    EXPECT_EQ(vlm_key_map_find(&map, 0), nullptr);
}

}  // namespace
