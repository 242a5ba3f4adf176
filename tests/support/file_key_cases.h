// Test support: names and the file keys the store must give them.
#ifndef VLM_TESTS_FILE_KEY_CASES_H
#define VLM_TESTS_FILE_KEY_CASES_H

#include <cstdint>
#include <string>

struct file_key_case {
    std::string name;
    uint32_t key;
};

// Short names, the empty name (not key 0), a name filling a whole word (a
// word of zero bytes follows it) and a byte read as a negative number.
const file_key_case file_key_cases[] = {
    {"abc", 0x56505294u},
    {"", 0x94949494u},
    {"abcd", 0xACA0A4B8u},
    {"a\xE9", 0x55469494u},
};

#endif
