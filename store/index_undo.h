// Writing index entries in place, keeping what they replace so that a
// failed update can put the index file back as it was.
//
// An update changes at most two entries (the one brought forward after a
// crash and the measure's own) and may add one at the end; the undo keeps
// their former bytes and the file's length, through a duplicate descriptor
// that outlives the index stream.
#ifndef VLM_INDEX_UNDO_H
#define VLM_INDEX_UNDO_H

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

#include "store/store_format.h"

struct vlm_index_change {
    long position;
    ssize_t length;  // bytes that stood there (fewer at the end of the file)
    unsigned char bytes[VLM_INDEX_ENTRY_SIZE];
};

// The undo record of one update. Starts closed (fd -1, no changes).
struct vlm_index_undo {
    int fd = -1;       // a duplicate of the index stream's descriptor
    off_t size = 0;    // the file's length when the update began
    off_t end = 0;     // its length after the entries written since
    int changes = 0;
    vlm_index_change change[2];
};

// Opens the undo on an index stream whose file is size bytes long (as found
// when it was opened; nothing has been written since): duplicates its
// descriptor and notes the length. 0 success; 1 when the descriptor cannot be
// duplicated.
int vlm_undo_begin(vlm_index_undo *undo, FILE *stream, off_t size);

// Puts the remembered bytes back and cuts the file to its former length; the
// index stream must be closed already. Best effort: a failure is left to the
// next update, which checks the index.
void vlm_undo_restore(vlm_index_undo *undo);

// Closes the duplicate descriptor, if open, and forgets the changes.
void vlm_undo_close(vlm_index_undo *undo);

// Writes the entry (key, offset) at byte position entry of the index stream,
// first remembering in undo the bytes it replaces. 0 success, 1 failure
// (nothing reported).
int vlm_write_entry(FILE *stream, vlm_index_undo *undo, long entry, uint32_t key, uint32_t offset);

// Flushes the index stream and cuts a trailing partial entry off the file, so
// that entries stay 8-byte aligned; the file's length is the one undo keeps
// (its entries all written through vlm_write_entry). 0 success, 1 failure
// (nothing reported).
int vlm_cut_to_whole_entries(FILE *stream, const vlm_index_undo &undo);

#endif
