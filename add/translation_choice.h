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
#ifndef VLM_ADD_TRANSLATION_CHOICE_H
#define VLM_ADD_TRANSLATION_CHOICE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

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
// LOADS and MISSING. For LOADS, qm_size and qm_hash (may be null) receive
// the size and content hash of the file the search reaches.
vlm_translation_choice vlm_choose_translation(const char *dir, char *name, uint64_t *qm_size = nullptr,
                                              uint64_t *qm_hash = nullptr);

// For a run that cannot ask Qt (its printer library did not load) after
// vlm_choose_translation answered VLM_TRANSLATION_UNSURE: whether the
// missing-translation warning is due, and the locale name it names. Qt's
// name may not be known, but its language is: the one of a first LANGUAGE
// entry the build recorded that says more than the locale value or another
// language; else the value's, with "C" when the value or the entry is a
// name the build did not record (Qt may read those as the C locale). The
// warning is due when dir holds no file that Qt's search for any of these
// languages could reach ("vlmadd", "vlmadd.qm", "vlmadd_<language>" and
// every name that continues it with '.' or '_'). name (VLM_LOCALE_NAME_SIZE
// bytes) receives the name Qt most likely derives; it is filled either way.
bool vlm_translation_missing_without_qt(const char *dir, char *name);

// The hash of size bytes that the build records for each translation it
// ships: 64-bit words in the host's order (the tail zero-padded), four
// lanes each mixed by multiplication, then folded, so that a translation of
// some 90 KiB is hashed at close to the speed memory is read at (two
// instructions a word, the lanes independent) at each start. Any change of
// a single word changes its lane (xor and multiplication by an odd number
// are one-to-one). The build and vlm_add run on the same host order; a
// build for another one records hashes that never match, and the choice is
// then left to Qt.
//
// The bytes may come in pieces: vlm_hash_begin with the whole size, then
// vlm_hash_blocks with pieces whose sizes are multiples of
// VLM_HASH_BLOCK, then vlm_hash_end with the rest (fewer bytes than a
// block, or any number); vlm_content_hash does it for bytes in one piece.
struct vlm_content_hasher {
    uint64_t lane[4];
};
constexpr size_t VLM_HASH_BLOCK = 32;
constexpr uint64_t vlm_hash_multiplier = 0xFF51AFD7ED558CCDull;

inline void vlm_hash_begin(vlm_content_hasher *h, uint64_t size)
{
    *h = {{0x9E3779B97F4A7C15ull ^ size, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull}};
}

inline uint64_t vlm_hash_word(const unsigned char *at)
{
    uint64_t word;
    memcpy(&word, at, 8);
    return word;
}

// Whole blocks only: size is a multiple of VLM_HASH_BLOCK.
inline void vlm_hash_blocks(vlm_content_hasher *h, const unsigned char *bytes, size_t size)
{
    uint64_t l0 = h->lane[0], l1 = h->lane[1], l2 = h->lane[2], l3 = h->lane[3];
    for (size_t i = 0; i + VLM_HASH_BLOCK <= size; i += VLM_HASH_BLOCK) {
        l0 = (l0 ^ vlm_hash_word(bytes + i)) * vlm_hash_multiplier;
        l1 = (l1 ^ vlm_hash_word(bytes + i + 8)) * vlm_hash_multiplier;
        l2 = (l2 ^ vlm_hash_word(bytes + i + 16)) * vlm_hash_multiplier;
        l3 = (l3 ^ vlm_hash_word(bytes + i + 24)) * vlm_hash_multiplier;
    }
    *h = {{l0, l1, l2, l3}};
}

// The last bytes (whole blocks among them are hashed as blocks), and the
// hash of everything.
inline uint64_t vlm_hash_end(vlm_content_hasher *h, const unsigned char *bytes, size_t size)
{
    const size_t blocks = size - size % VLM_HASH_BLOCK;
    vlm_hash_blocks(h, bytes, blocks);
    uint64_t hash = h->lane[0];
    const auto mix = [&hash](uint64_t word) {
        hash = (hash ^ word) * vlm_hash_multiplier;
        hash ^= hash >> 32;
    };
    mix(h->lane[1]);
    mix(h->lane[2]);
    mix(h->lane[3]);
    size_t i = blocks;
    for (; i + 8 <= size; i += 8)
        mix(vlm_hash_word(bytes + i));
    if (i < size) {
        uint64_t word = 0;
        memcpy(&word, bytes + i, size - i);
        mix(word);
    }
    return hash;
}

inline uint64_t vlm_content_hash(const unsigned char *bytes, size_t size)
{
    vlm_content_hasher h;
    vlm_hash_begin(&h, size);
    return vlm_hash_end(&h, bytes, size);
}

#endif
