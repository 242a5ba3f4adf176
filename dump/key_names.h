// The file names vlm_dump shows for keys: the store's names catalogue
// (store/names_catalogue.h), and names listed with --names=FILE, each keyed
// as vlm_add keys a file name, for stores whose writers kept no catalogue.
#ifndef VLM_DUMP_KEY_NAMES_H
#define VLM_DUMP_KEY_NAMES_H

#include <QString>
#include <cstdint>
#include <string>

#include "dump/dump_status.h"
#include "dump/store_selection.h"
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

// name as a table or a message shows it: on one line, with backslash, line
// feed and tab written as in the catalogue and every other control character
// as "\xNN" (vlm_control_escape).
QString dump_name_text(const char *name);

// For --file=file_name (key: its key): DUMP_OK when the store holds a record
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

#endif
