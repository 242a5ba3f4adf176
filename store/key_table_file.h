// The key table file beside a store's index (layout in key_table_format.h):
// opening and validating it, looking a key up, bringing it up to an index
// that grew without it, inserting a key's entry and names, writing it afresh
// from the index and the names catalogue, and checking it against the index.
//
// Every call here runs only while the caller holds the store's lock
// (store_lock.h): nothing here locks, and a table written by two runs at
// once would be damaged. The header, read at the open, is kept in memory and
// not read again while every write of it succeeds: under the lock nobody
// else changes it. Descriptors and names are the caller's. Nothing
// here reports: each call returns 0 or 1 with errno set, and the caller
// chooses the message. A table that fails any check gives EBADMSG, one that
// describes another index (or more of it than there is) ESTALE: the caller
// then rebuilds it (vlm_keys_rebuild), never trusts it.
#ifndef VLM_STORE_KEY_TABLE_FILE_H
#define VLM_STORE_KEY_TABLE_FILE_H

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

#include "store/key_table_format.h"

// An open key table. vlm_keys_table() holds nothing.
struct vlm_keys_table {
    int fd = -1;                 // the table file, open for reading and writing; owned
    const char *name = nullptr;  // its name, borrowed: must outlive the table (growth renames over it)
    vlm_keys_header header;      // as last read or written
    bool header_current = false; // header is the file's: read or written whole since the open, no write failed
};

// Fingerprints listed by a lookup; a key holds more names only after many
// names collided on its 32-bit key.
enum : size_t { VLM_KEYS_LISTED_NAMES = 8 };

// What a lookup found for a key.
struct vlm_keys_match {
    bool found = false;   // the key has an entry in the index
    uint32_t entry = 0;   // its entry number (byte position / 8), when found
    size_t names = 0;     // its slots: one per name, an unknown name (0) counted too
    uint64_t fingerprints[VLM_KEYS_LISTED_NAMES] = {};  // the first min(names, 8) of them, in probe order
    bool has_name = false;  // the fingerprint asked for is one of all its slots (never for 0)
};

// Opens the table file keys_name (no symbolic link, a regular file with one
// link) and validates it for the index open as index_fd: magic, version,
// header check, slot count, file size, the index's device and inode, a
// described length no longer than the index, and, unless the index stamp
// and end keys show the index untouched since the table was written
// (vlm_keys_index_untouched), the digest of the described entries' keys (a
// read of them). 0 with *table open (the index may still hold entries past
// the described length: vlm_keys_catch_up); 1 with errno (ENOENT missing,
// EBADMSG damaged, ESTALE another index, other keys or a table of the older
// version, EMLINK linked, or open's or read's) and *table closed. keys_name is kept in
// *table, not copied. index_st (may be null: the index is looked at) is the
// index's status as found at its open, when nothing changed it since.
int vlm_keys_open(const char *keys_name, int index_fd, vlm_keys_table *table,
                  const struct stat *index_st = nullptr);

// Whether a table of header may be trusted without reading the whole index
// open as index_fd (index: its status): the index stamp is its modification
// time, the described length its whole length, and its first and last
// entries hold the header's first and last keys (at most two reads of 4
// bytes; a read that fails answers false). key_table_format.h says why.
bool vlm_keys_index_untouched(const vlm_keys_header &header, int index_fd, const struct stat &index);

// Closes the table's descriptor and leaves it holding nothing.
void vlm_keys_close(vlm_keys_table *table);

// Looks key up: one read of the header and one read of VLM_KEYS_PROBE_SLOTS
// slots per group probed. fingerprint (0: none) is looked for among all the
// key's slots. 0 with *match filled (found false for a key not in the
// table); 1 with errno (EBADMSG for a slot or header whose check fails).
int vlm_keys_lookup(vlm_keys_table *table, uint32_t key, uint64_t fingerprint, vlm_keys_match *match);

// Records that key has its entry at entry number entry, under the name of
// fingerprint (0: not known). Nothing is written for a key+fingerprint
// already there, or a 0 fingerprint of a key already there; a known
// fingerprint takes the place of the key's unknown one. entry is one the
// table describes, or the one right after (the entry just appended to the
// index: the described length then grows by one entry). Slots are written
// first, the header last; a table that would pass half load is written
// afresh with twice the slots and renamed over table->name. 0, or 1 with
// errno (EINVAL for an entry past the next one or a key the table holds at
// another entry: nothing written; EBADMSG, EFBIG, ENOMEM, or a write's).
int vlm_keys_insert(vlm_keys_table *table, uint32_t key, uint32_t entry, uint64_t fingerprint);

// After the caller's last write to the index open as index_fd, which the
// table describes whole: sets the index's modification time to now and
// records it as the index stamp (key_table_format.h), so that the next
// open trusts the table without reading the index. A file system that does
// not keep the nanoseconds gets no stamp (0). 0, or 1 with errno (ESTALE
// for an index the table does not describe whole, EBADMSG, or a write's).
int vlm_keys_stamp_index(vlm_keys_table *table, int index_fd);

// Brings the table up to the whole entries of the index open as index_fd
// that it does not describe yet (appended by a writer that does not keep
// the table): each key new to the table gets a slot with an unknown name,
// and the described length becomes the index's. 0, or 1 with errno as
// vlm_keys_insert, or a read's.
int vlm_keys_catch_up(vlm_keys_table *table, int index_fd);

// Brings the table up to the names catalogue catalogue_name: every whole
// line past the names length the table records, of a key the table holds,
// gives that key the line's name (a table put back from an older copy, or
// lines appended by a program that does not keep the table); the names
// length becomes the catalogue's, up to its last whole line. 0 (also for a
// missing catalogue the table took nothing from), or 1 with errno: ESTALE
// for a catalogue shorter than the table's names length, missing, or no
// longer ending a line there (the caller rebuilds), ENOMEM, or as
// vlm_keys_insert.
int vlm_keys_catch_up_names(vlm_keys_table *table, const char *catalogue_name);

// Writes the table of the index open as index_fd afresh: every key of its
// whole entries at its first entry, with one slot for each distinct name of
// the key in the names catalogue catalogue_name (null or missing: none) and
// a slot with an unknown name for a key without a catalogue line; the names
// length is the catalogue's up to its last whole line. Written to
// a temporary beside keys_name with the owner, group and mode of model_name
// (the database; a killed rebuild's temporary is a leftover that
// vlm_remove_leftovers removes), then renamed over keys_name. With table
// not null the new table is opened into it (closed first). 0, or 1 with
// errno (ENOMEM, EFBIG, a read's or a write's) and keys_name as it was.
int vlm_keys_rebuild(const char *keys_name, int index_fd, const char *catalogue_name, const char *model_name,
                     vlm_keys_table *table);

// Checks the whole table against the described part of the index open as
// index_fd: every slot's check, the used count, the keys digest, every key at the first
// entry of its key in the index and reachable from its home slot, every
// slot's entry holding the slot's key. A slot of an entry past the described
// ones (a run killed between an insert's slot and its header, or inside a
// catch-up) agrees when that entry holds its key first. 0 when all agree; 1
// with errno (EBADMSG for any disagreement, ENOMEM, or a read's).
int vlm_keys_check(vlm_keys_table *table, int index_fd);

#endif
