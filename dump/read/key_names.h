// The file names vlm_dump shows for keys: the store's names catalogue
// (store/names_catalogue.h), and names listed with --names=FILE, each keyed
// as vlm_add keys a file name, for stores whose writers kept no catalogue.
#ifndef VLM_DUMP_KEY_NAMES_H
#define VLM_DUMP_KEY_NAMES_H

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "dump/read/find_stores.h"
#include "dump/text/dump_status.h"
#include "dump/text/output_buffer.h"
#include "store/names_catalogue.h"

// The catalogue file of a store: its file names' stem with ".names".
std::string dump_names_file(const store_file_names &files);

// Fills names: the store's catalogue first (the first line of a key wins),
// then the names of the list list_name ("-": the standard input; null: none)
// for keys the catalogue leaves unnamed. A catalogue that cannot be read
// gets a warning on the standard error stream and is left out; a list that
// cannot be read, or memory running out, is reported and gives
// DUMP_FAILURE. The caller frees names.
dump_status dump_load_names(const store_file_names &files, const char *list_name, vlm_names *names);

// The name shown for key on one line: its name, or every name of a shared
// key (store/names_catalogue.h) in catalogue order joined with " | "
// ("a.c | b.c"); null when names (may be null) has none. The text is the
// table's or *joined's, valid until either changes.
const char *dump_shown_name(const vlm_names *names, uint32_t key, std::string *joined);

// The mark after a shared key's names in the per-file summary's table and
// in the chart's legend (translated): "(shared key)".
QString dump_shared_key_mark();

// The names of names (may be null) that key shares with given_name: every
// name of key but given_name, in catalogue order.
std::vector<const char *> dump_other_names(const vlm_names *names, uint32_t key, const char *given_name);

// name as a table or a message shows it: on one line, with backslash, line
// feed and tab written as in the catalogue and every other control character
// as "\xNN" (vlm_control_escape).
QString dump_name_text(const char *name);

// Whether the store of files holds a record of key, in *known: its index
// names the key, or else its records hold one; true as well when the index
// cannot be read (that cannot be told). DUMP_FAILURE after a reported
// failure to read the records (*known then true), else DUMP_OK.
dump_status dump_store_has_key(const store_file_names &files, uint32_t key, bool *known);

// The names of names (the catalogue's lines, in order) that end with the
// same path as file_name (src/a.c for ./src/a.c or a.c), at most most of
// them; they point into names.
std::vector<const char *> dump_names_like(const vlm_names &names, const char *file_name, size_t most);

// For --file=file_name (key: its key): first, when the catalogue gives key
// names other than file_name, a note on the standard error stream naming
// them (their records are one). DUMP_OK when the store holds a record
// of key, or when that cannot be told (no index). Otherwise reports "No
// records of file ..." and, on following lines, the names of the catalogue
// that end with the same path (src/a.c for ./src/a.c or a.c), and returns
// DUMP_FAILURE.
dump_status dump_check_file_known(const store_file_names &files, const char *file_name, uint32_t key,
                                  const vlm_names &names);

// --repair --names=list_name: reads the list, then has the store append to
// its catalogue a line for every key of its index that the list names and
// the catalogue does not (store/names_repair.h); lines already there are
// kept. Says on the standard output stream how many lines were
// added; reports failures (DUMP_FAILURE).
dump_status dump_repair_names(const store_file_names &files, const char *list_name);

// --check: writes to out a warning line for every shared key of the store's
// catalogue, in catalogue order, naming the key and its names. A catalogue
// that cannot be read is passed over in silence (the check is of the store);
// memory running out is reported and gives DUMP_FAILURE, else DUMP_OK.
dump_status dump_warn_shared_keys(output_buffer *out, const store_file_names &files);

// The key of file_name in *key and, with a store (files may be null: none
// selected), the other names that its catalogue gives that key, in
// catalogue order, in *others (copies). DUMP_FAILURE for a name that cannot
// be keyed or names that cannot be loaded (reported), else DUMP_OK.
dump_status dump_key_of(const store_file_names *files, const char *file_name, uint32_t *key,
                        std::vector<std::string> *others);

// --key-of=file_name: its key's text on the standard output stream and,
// with a store (files may be null: none selected), a line for each other
// name that the store's catalogue gives that key. DUMP_OK, or DUMP_FAILURE
// for a name that cannot be keyed or an output that fails (reported).
dump_status dump_show_key_of(const store_file_names *files, const char *file_name);

#endif
