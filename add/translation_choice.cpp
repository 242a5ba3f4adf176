#include "add/translation_choice.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report/utf8_text.h"

namespace {

// Offsets of NUL-terminated strings in vlm_locale_name_text (offsets, not
// pointers, so that the table is not relocated at each start).
struct locale_name_entry {
    uint32_t key;   // a locale variable's value up to its codeset or modifier
    uint32_t name;  // QLocale::system().name() for it
};

struct shipped_translation {
    uint64_t size;
    uint64_t hash;
};

// vlm_locale_name_text, vlm_locale_names (sorted by key with strcmp) and
// vlm_shipped_translations, written by the build from Qt's own answers.
#include "locale_facts.inc"

// The biggest translation file the choice reads to compare with the
// shipped ones; a bigger one is not one of them.
const size_t largest_shipped = 1 << 20;

const char *env(const char *name)
{
    const char *value = getenv(name);
    return value != nullptr ? value : "";
}

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The Qt name for a locale value "key[.codeset][@modifier]" whose key the
// build recorded; null when unknown.
const char *known_name(const char *value)
{
    char key[VLM_LOCALE_NAME_SIZE];
    size_t n = 0;
    while (value[n] != '\0' && value[n] != '.' && value[n] != '@') {
        if (n + 1 == sizeof key || !is_name_char(value[n]))
            return nullptr;
        key[n] = value[n];
        ++n;
    }
    key[n] = '\0';
    // Codeset and modifier: plain words only.
    for (const char *p = value + n; *p != '\0'; ++p) {
        if (!is_name_char(*p) && *p != '.' && *p != '@')
            return nullptr;
    }
    size_t low = 0, high = sizeof vlm_locale_names / sizeof vlm_locale_names[0];
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int order = strcmp(vlm_locale_name_text + vlm_locale_names[mid].key, key);
        if (order == 0)
            return vlm_locale_name_text + vlm_locale_names[mid].name;
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

// The name Qt derives from the environment, or null when it is not certain.
const char *system_locale_name()
{
    const char *all = env("LC_ALL");
    const char *value = *all != '\0' ? all : *env("LC_MESSAGES") != '\0' ? env("LC_MESSAGES") : env("LANG");
    // The numeric category is not known to matter; a differing one is left
    // to Qt.
    const char *numeric = env("LC_NUMERIC");
    if (*all == '\0' && *numeric != '\0' && strcmp(numeric, value) != 0)
        return nullptr;
    // Qt reads "C" and "POSIX" as the C locale before it looks at LANGUAGE.
    if (*value == '\0' || strcmp(value, "C") == 0 || strcmp(value, "POSIX") == 0)
        return "C";
    // Any other value may be refined by LANGUAGE.
    if (*env("LANGUAGE") != '\0')
        return nullptr;
    if (strncmp(value, "C.", 2) == 0)
        return strchr(value, '@') == nullptr ? "C" : nullptr;
    return known_name(value);
}

// Whether the regular file at path holds one of the shipped translations;
// its hash into *hash when it does. The file is read and hashed a piece at
// a time through one static buffer: no allocation, no deep stack, and the
// buffer stays in the cache. It must end where its size said.
bool is_shipped(const char *path, const struct stat &st, uint64_t *hash_out)
{
    if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > largest_shipped)
        return false;
    bool shipped = false;
    for (const shipped_translation &t : vlm_shipped_translations)
        shipped = shipped || t.size == static_cast<uint64_t>(st.st_size);
    if (!shipped)
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const size_t size = static_cast<size_t>(st.st_size);
    vlm_content_hasher hasher = vlm_hash_start(size);
    static unsigned char buffer[16384];
    size_t got = 0;  // bytes read so far
    bool failed = false;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
        if (got > size)
            break;  // longer than its size said
        vlm_hash_update(&hasher, buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (failed || got != size)
        return false;
    const uint64_t hash = vlm_hash_value(hasher);
    bool matches = false;
    for (const shipped_translation &t : vlm_shipped_translations)
        matches = matches || (t.size == size && t.hash == hash);
    *hash_out = hash;
    return matches;
}

enum candidate_state { CANDIDATE_ABSENT, CANDIDATE_FILE, CANDIDATE_UNSURE };

// How Qt's search sees path: absent (no such name, or not a regular file),
// a readable regular file it loads, or something only Qt can judge.
candidate_state look_at(const char *path, struct stat *st)
{
    if (stat(path, st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? CANDIDATE_ABSENT : CANDIDATE_UNSURE;
    if (!S_ISREG(st->st_mode))
        return CANDIDATE_ABSENT;
    return access(path, R_OK) == 0 ? CANDIDATE_FILE : CANDIDATE_UNSURE;
}

// The language part of a locale value or LANGUAGE entry ("de" of
// "de_AT.UTF-8"), lower-cased as Qt reads it, into language (size bytes);
// empty when it is not a plain word that fits.
void language_of(const char *value, size_t length, char *language, size_t size)
{
    size_t n = 0;
    while (n < length && value[n] != '_' && value[n] != '-' && value[n] != '.' && value[n] != '@') {
        const char c = value[n];
        if (n + 1 == size || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            n = 0;
            break;
        }
        language[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        ++n;
    }
    language[n] = '\0';
}

// Whether the directory entry file is one that Qt's search for a name of
// language could reach.
bool reachable_for(const char *file, const char *language)
{
    static const char base[] = "vlmadd";
    if (strncmp(file, base, sizeof base - 1) != 0)
        return false;
    const char *rest = file + sizeof base - 1;
    if (strcmp(rest, "") == 0 || strcmp(rest, ".qm") == 0)
        return true;
    if (*rest != '_' || *language == '\0')
        return false;
    const size_t length = strlen(language);
    if (strncmp(rest + 1, language, length) != 0)
        return false;
    const char after = rest[1 + length];
    return after == '\0' || after == '.' || after == '_';
}

void copy_name(const char *from, char *name)
{
    const size_t n = strnlen(from, VLM_LOCALE_NAME_SIZE - 1);
    memcpy(name, from, n);
    name[n] = '\0';
}

}  // namespace

bool vlm_translation_missing_without_qt(const char *dir, char *name)
{
    const char *all = env("LC_ALL");
    const char *value = *all != '\0' ? all : *env("LC_MESSAGES") != '\0' ? env("LC_MESSAGES") : env("LANG");
    const char *language_list = env("LANGUAGE");
    const size_t first_length = strcspn(language_list, ":");

    // The languages Qt's name may have, at most three.
    enum { LANGUAGE_SIZE = 16 };
    char languages[3][LANGUAGE_SIZE] = {};
    const char *value_name = nullptr;
    if (*value == '\0' || strcmp(value, "C") == 0 || strcmp(value, "POSIX") == 0 || strncmp(value, "C.", 2) == 0) {
        copy_name("C", name);
        copy_name("C", languages[0]);
    } else {
        value_name = known_name(value);
        language_of(value, strlen(value), languages[0], LANGUAGE_SIZE);
        copy_name(value_name != nullptr ? value_name : "C", name);
        bool unknown = value_name == nullptr;
        // A first LANGUAGE entry that says more than the value or another
        // language is the one Qt names.
        if (first_length > 0 && first_length < VLM_LOCALE_NAME_SIZE) {
            char first[VLM_LOCALE_NAME_SIZE];
            memcpy(first, language_list, first_length);
            first[first_length] = '\0';
            language_of(first, first_length, languages[1], LANGUAGE_SIZE);
            const char *first_name = known_name(first);
            unknown = unknown || first_name == nullptr;
            const bool says_less = strchr(first, '_') == nullptr && strcmp(languages[1], languages[0]) == 0;
            if (!says_less)
                copy_name(first_name != nullptr ? first_name : "C", name);
            // A recorded entry that says more or another language is Qt's
            // answer alone; the value's language is then out of the search.
            if (first_name != nullptr && !says_less) {
                copy_name(languages[1], languages[0]);
                unknown = false;
            }
        }
        if (unknown)
            copy_name("C", languages[2]);
    }

    DIR *listing = opendir(dir);
    if (listing == nullptr)
        return true;  // Qt's search reads nothing from it either
    bool reachable = false;
    while (!reachable) {
        const dirent *entry = readdir(listing);
        if (entry == nullptr)
            break;
        for (const char *language : languages)
            reachable = reachable || reachable_for(entry->d_name, language);
    }
    closedir(listing);
    return !reachable;
}

vlm_translation_choice vlm_choose_translation(const char *dir, char *name, uint64_t *qm_size, uint64_t *qm_hash)
{
    const char *locale_name = system_locale_name();
    // Qt reaches a directory whose name is not UTF-8 through a descriptor of
    // it, which may fail where a plain look-up succeeds.
    if (locale_name == nullptr || !vlm_is_utf8(dir))
        return VLM_TRANSLATION_UNSURE;
    const size_t name_length = strlen(locale_name);
    if (name_length >= VLM_LOCALE_NAME_SIZE)
        return VLM_TRANSLATION_UNSURE;
    memcpy(name, locale_name, name_length + 1);

    // <dir>/vlmadd_<name>, with room for ".qm".
    static const char prefix[] = "/vlmadd_";
    char path[PATH_MAX];
    const size_t dir_length = strlen(dir);
    if (dir_length + sizeof prefix + name_length + 3 > sizeof path)
        return VLM_TRANSLATION_UNSURE;
    memcpy(path, dir, dir_length);
    memcpy(path + dir_length, prefix, sizeof prefix);
    memcpy(path + dir_length + sizeof prefix - 1, locale_name, name_length + 1);
    const size_t base_start = dir_length + 1;  // where "vlmadd_..." begins

    for (;;) {
        const size_t end = strlen(path);
        struct stat st;
        memcpy(path + end, ".qm", 4);
        candidate_state state = look_at(path, &st);
        if (state == CANDIDATE_ABSENT) {
            path[end] = '\0';
            state = look_at(path, &st);
        }
        if (state == CANDIDATE_UNSURE)
            return VLM_TRANSLATION_UNSURE;
        if (state == CANDIDATE_FILE) {
            uint64_t hash = 0;
            if (!is_shipped(path, st, &hash))
                return VLM_TRANSLATION_UNSURE;
            if (qm_size != nullptr)
                *qm_size = static_cast<uint64_t>(st.st_size);
            if (qm_hash != nullptr)
                *qm_hash = hash;
            return VLM_TRANSLATION_LOADS;
        }
        // Cut the file name at its last '_' (not at its first character).
        char *cut = strrchr(path + base_start, '_');
        if (cut == nullptr || cut == path + base_start)
            return VLM_TRANSLATION_MISSING;
        *cut = '\0';
    }
}
