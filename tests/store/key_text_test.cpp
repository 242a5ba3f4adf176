// A key's text: "0x" and 8 lowercase hexadecimal digits, written in place
// without a terminating NUL, and read back by the names catalogue's parser.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "report/key_text.h"
#include "store/names_catalogue.h"

namespace {

TEST(KeyText, WritesTenCharactersAndReadsBack)
{
    struct key_case {
        uint32_t key;
        const char *text;
    };
    const key_case cases[] = {
        {0x00000000u, "0x00000000"}, {0xffffffffu, "0xffffffff"}, {0x56505294u, "0x56505294"},
        {0xABCDEF01u, "0xabcdef01"}, {0x0000000fu, "0x0000000f"}, {0xf0000000u, "0xf0000000"},
        {0x12345678u, "0x12345678"},
    };
    for (const key_case &c : cases) {
        char buffer[VLM_KEY_TEXT_LENGTH + 4];
        memset(buffer, '#', sizeof buffer);
        char *end = vlm_put_key_text(c.key, buffer + 2);
        EXPECT_EQ(end, buffer + 2 + VLM_KEY_TEXT_LENGTH) << c.text;
        EXPECT_EQ(std::string(buffer + 2, end), c.text);
        // Nothing written before or after the text.
        EXPECT_EQ(std::string(buffer, 2), "##") << c.text;
        EXPECT_EQ(std::string(end, 2), "##") << c.text;
        uint32_t back = ~c.key;
        EXPECT_TRUE(vlm_parse_key_text(buffer + 2, &back)) << c.text;
        EXPECT_EQ(back, c.key) << c.text;
    }
}

}  // namespace
