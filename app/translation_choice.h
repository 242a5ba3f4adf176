// Whether vlm_add's translation would load, decided without Qt.
//
// Qt's translator loads "vlmadd_<name>" from the translation directory,
// where name is QLocale::system().name(), searching vlmadd_<name>.qm,
// vlmadd_<name>, then the same with the name cut at its last '_', and so on.
// A successful add prints nothing, so vlm_add only needs to know, at start,
// whether the missing-translation warning is due. It decides that here when
// the answer is certain: the locale variables have a plain form whose Qt name
// the build recorded (locale_facts), and the file the search reaches is one
// of the translations the build made and saw load (or there is none). In
// every other case it answers VLM_TRANSLATION_UNSURE, and vlm_add asks Qt.
#ifndef VLM_APP_TRANSLATION_CHOICE_H
#define VLM_APP_TRANSLATION_CHOICE_H

#include <cstddef>
#include <cstdint>

enum vlm_translation_choice {
    VLM_TRANSLATION_LOADS,    // Qt's search reaches a translation the build saw load
    VLM_TRANSLATION_MISSING,  // Qt's search reaches no file: the warning is due
    VLM_TRANSLATION_UNSURE,   // only Qt can tell
};

// The longest locale name the choice reports, with its NUL.
enum { VLM_LOCALE_NAME_SIZE = 32 };

// Decides for the translation directory dir (bytes) and the environment of
// the process (LC_ALL, LC_MESSAGES, LC_NUMERIC, LANG, LANGUAGE). name
// (VLM_LOCALE_NAME_SIZE bytes) receives the locale name Qt derives, for
// LOADS and MISSING.
vlm_translation_choice vlm_choose_translation(const char *dir, char *name);

// The hash of size bytes that the build records for each translation it
// ships: 64-bit words (little-endian, the tail zero-padded) mixed by
// multiplication, so that a translation of some 40 KiB is hashed in a few
// microseconds at each start.
inline uint64_t vlm_content_hash(const unsigned char *bytes, size_t size)
{
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
    for (size_t i = 0; i < size; i += 8) {
        uint64_t word = 0;
        for (size_t b = 0; b < 8 && i + b < size; ++b)
            word |= static_cast<uint64_t>(bytes[i + b]) << (8 * b);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    return hash;
}

#endif
