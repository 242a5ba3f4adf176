// The names catalogue of a store: the file name behind each file key, in the
// optional file "<metric>.<user>.<count>.names" beside the store.
//
// A store keeps only 32-bit keys; vlm_add appends a line to the catalogue the
// first time a key enters the store's index, and vlm_dump reads it back to
// show names instead of keys. One line per key:
//
//   0x56505294<TAB>src/a.c<LF>
//
// the key as vlm_dump prints it ("0x" and 8 lowercase hexadecimal digits), a
// tab, and the name as it was passed, with backslash, line feed and tab
// written as "\\", "\n" and "\t". Lines are written whole or not at all as
// far as readers can tell: a line cut short (a full disk) is ended by the
// next append with a tab (which no whole line holds) and a line feed, so
// that it stays on a line of its own and names no key. Names are keyed as passed ("a.c" and
// "./a.c" are two keys), and two names may share a key (a "shared" key): the
// first line of a key names it, and a later line of the same key whose name
// is keyed to it (as vlm_add writes one for another name that reaches a known
// key) adds that name after the first; a later line whose name has another
// key (an edited catalogue) is passed over. The catalogue is a convenience that can be
// rebuilt (vlm_dump --repair --names=FILE): nothing here reports, and a
// catalogue that cannot be written never fails an add (the add warns).
#ifndef VLM_STORE_NAMES_CATALOGUE_H
#define VLM_STORE_NAMES_CATALOGUE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "store/key_map.h"
#include "report/key_text.h"

// Reads a key's text (app/key_text.h) from the first VLM_KEY_TEXT_LENGTH bytes
// of text, into *key; what follows them is not looked at. false for any
// other text (uppercase digits too); reads no further than a NUL byte.
bool vlm_parse_key_text(const char *text, uint32_t *key);

// The catalogue line of key and name (as above, with its line feed) in a
// fresh malloc'd NUL-terminated buffer that the caller frees; its length
// through length. Null when out of memory.
char *vlm_names_line(uint32_t key, const char *name, size_t *length);

// Appends the line of key and name to the catalogue file names_file in one
// write(2) on a descriptor opened with O_APPEND, so that lines of concurrent
// writers never interleave; a catalogue that does not end in a line feed (a
// line cut short) gets a tab and a line feed in front of the line, in the
// same write, so that the cut line stays on its own and names no key. The file
// is created when missing (mode 0666 less the umask, as the store's files),
// opened without following a symbolic link, and left alone unless it is a
// regular file with one link (errno EMLINK for a hard link). 0 when the
// whole line was written; 1 otherwise (errno set: ENOSPC for a write cut
// short; nothing reported). A catalogue that ends in this very line already
// (an add killed before its record wrote it) is left as it is: 0.
int vlm_names_append(const char *names_file, uint32_t key, const char *name);

// Reads one catalogue line (without its line feed) into *key and the
// unescaped name (length bytes at line, no NUL required); name must have
// room for length + 1 bytes and is NUL-terminated. false for a line that is
// not one (bad key text, no tab, an unknown escape, a NUL byte or a second
// tab: a line glued to a line cut short; the key text and a tab alone but
// for the key of the empty name, whose line that is: a line cut short after
// its key text); *key and the bytes of name are then not to be used.
bool vlm_names_parse_line(const char *line, size_t length, uint32_t *key, char *name);

// A table from keys to names in memory: every distinct name of a key, in the
// order they were added. Zero-initialised it is empty. Every allocation is
// checked; memory grows with the names held, not the store.
struct vlm_names {
    vlm_key_map keys;      // key -> offset of its first name in text
    vlm_key_map further;   // offset of a name -> offset of the next name of its key
    uint32_t *shared = nullptr;  // keys of two names or more, in the order of their first names
    size_t shared_count = 0;
    size_t shared_capacity = 0;
    char *text = nullptr;    // NUL-terminated names, one after the other (all of them)
    size_t used = 0;
    size_t capacity = 0;
    // Set by the caller before reading a catalogue: its line of the empty
    // file name (vlm_add -file=, the key of "") names that key with "", as
    // for a backup (vlm_dump --csv) that must carry it. Unset, that line is
    // passed over, as a name shown nowhere.
    bool with_empty_name = false;
};

// Adds name (length bytes) for key unless the table already names key: the
// first name of a key stays. *added (may be null) says whether it was
// added. 0 success, 1 when out of memory (nothing changed).
int vlm_names_add(vlm_names *names, uint32_t key, const char *name, size_t length, bool *added = nullptr);

// Adds name (length bytes, no NUL byte) for key after the names it has,
// unless key has this very name already; a key's second name makes it
// shared. *added (may be null) says whether it was added. 0 success, 1 when
// out of memory (nothing changed).
int vlm_names_add_another(vlm_names *names, uint32_t key, const char *name, size_t length, bool *added = nullptr);

// The first name of key, or null; valid until the next addition.
const char *vlm_names_find(const vlm_names *names, uint32_t key);

// The name of the same key after name (the first name of a key or one this
// function returned), or null after its last; valid until the next addition.
const char *vlm_names_next(const vlm_names *names, const char *name);

// Whether key has two names or more. A test seam: the tests check the
// shared keys through it; the tools read names->shared themselves.
bool vlm_names_is_shared(const vlm_names *names, uint32_t key);

// Releases the table and leaves it empty.
void vlm_names_free(vlm_names *names);

// What reading a file of names gives back besides its status.
enum vlm_names_read_status {
    VLM_NAMES_READ_OK = 0,
    VLM_NAMES_READ_FAILED = 1,   // open or read failed: errno set
    VLM_NAMES_READ_NO_MEMORY = 2,
};

// Adds every line of the catalogue file names_file that vlm_names_parse_line
// accepts (other lines are skipped, and so is a last line without its line
// feed: a write cut short): the first line of a key names it, a later line
// adds its name when that name is keyed to the key and is not there yet; the
// line of the empty name (the key of "" and a tab) only when
// names->with_empty_name is set (the key table of the add takes it always).
// A missing file is an empty catalogue.
// The file is opened as the store's files are (no link, regular files only).
vlm_names_read_status vlm_names_read_catalogue(vlm_names *names, const char *names_file);

// Adds the names listed one per line (as "git ls-files" or "find" print
// them; a carriage return before the line feed is dropped, empty lines are
// skipped) from the open descriptor fd, each keyed as vlm_add keys a file
// name. Names too long to be keyed are skipped. The caller owns fd.
vlm_names_read_status vlm_names_read_list(vlm_names *names, int fd);

// Calls line for every line (without its line feed) read from fd, and for a
// last one without a line feed when with_unended is set; stops when line
// returns false. Lines are
// gathered in a malloc'd buffer that grows with the longest line. A line
// callback returning false means it ran out of memory.
vlm_names_read_status vlm_names_for_each_line(int fd, bool with_unended,
                                              bool (*line)(void *context, const char *text, size_t length),
                                              void *context);

#endif
