// The add's lookup of its keys through the store's key table
// (key_table_file.h), with the full index scan (index_scan.h) as the
// fallback, and the table kept up to date with the add.
//
// The table is a cache: one it cannot trust is rebuilt from the index and
// the names catalogue, and one that cannot be had at all (no memory, a
// read-only directory, I/O errors) leaves the add to the scan, which finds
// the same entries. Every entry the table gives is read back from the index
// and must hold its key, so a table that lies is caught before it is used.
// Runs under the store's lock, like the rest of an add.
#ifndef VLM_STORE_KEY_LOOKUP_H
#define VLM_STORE_KEY_LOOKUP_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "store/index_scan.h"
#include "store/key_table_file.h"

// The lookup's state from the lookup to the add's end. vlm_key_lookup()
// holds nothing; vlm_close_key_lookup releases what it holds.
struct vlm_key_lookup {
    std::string keys_name;    // the table's file name
    std::string names_name;   // the names catalogue's
    vlm_keys_table table;     // open while usable
    bool usable = false;      // the entries below came from the table
    vlm_keys_match match;     // the measure key's slots, when usable
};

// Finds the entries of key, last_key and previous_key in the index stream
// index (of size bytes, as vlm_scan_index_keys takes them) into *scan, as
// vlm_scan_index_keys finds them, through the table when it can be had
// (fingerprint, 0 for none, is looked for among key's names), else by the
// scan. The stream's position may move. index_st (may be null) is the
// index's status as found at its open, of size bytes, which spares the
// table's open a look at it. 0, or 1 after a read error of the scan
// (nothing reported).
int vlm_lookup_keys(vlm_key_lookup *lookup, const char *index_name, const char *db_name, FILE *index,
                    long long size, uint32_t key, uint64_t fingerprint, uint32_t last_key, uint32_t previous_key,
                    vlm_index_scan *scan, const struct stat *index_st = nullptr);

// Whether the measure's key is known to the table under names, none of
// them fingerprint's: a further name reaching the key. *all_unknown tells
// that no name of the key is known (a table rebuilt without a catalogue).
bool vlm_key_has_other_names(const vlm_key_lookup &lookup, uint64_t fingerprint, bool *all_unknown);

// After the add's last write to the index open as index_fd, which wrote
// key's entry at byte position entry: records it (and fingerprint, 0 for
// none) in the table, takes in the catalogue lines the add appended, and
// stamps the index (vlm_keys_stamp_index). A table that cannot be updated
// is left for the next add to catch up; nothing is reported.
void vlm_note_key_entry(vlm_key_lookup *lookup, int index_fd, uint32_t key, long entry, uint64_t fingerprint);

// Closes the table. lookup holds nothing afterwards.
void vlm_close_key_lookup(vlm_key_lookup *lookup);

// Removes the key table beside index_name, for a store whose index is made
// anew (the new file may get the old one's inode number).
void vlm_remove_key_table(const char *index_name);

#endif
