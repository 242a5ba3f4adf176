// The lookup of an update: one pass over the index file that finds the
// entries of up to three keys at once (the measure's key, and the keys of
// the database's last record and of the record before it).
//
// Groups of entries that hold neither key are passed over with a few vector
// compares; an index of 256 KiB or more is read through read-only mappings
// of one window at a time, a smaller one (or what a mapping cannot reach)
// through the stream in blocks.
#ifndef VLM_INDEX_SCAN_H
#define VLM_INDEX_SCAN_H

#include <cstdint>
#include <cstdio>

// What one pass over the index found. Positions are byte positions in the
// index file; offsets are record offsets in the database file.
struct vlm_index_scan {
    bool found = false;        // the measure's key
    long entry = 0;            // byte position of its entry
    uint32_t offset = 0;       // its record offset
    bool last_found = false;   // the last record's key
    long last_entry = 0;
    uint32_t last_offset = 0;
    bool previous_found = false;  // the key of the record before the last
    long previous_entry = 0;
    uint32_t previous_offset = 0;
    long whole_end = 0;        // where the last whole entry ends (when scanned to the end)
};

// Reads the index stream from its start into scan (which starts out as
// vlm_index_scan()): the first entry of a key wins, and a trailing partial
// entry is never compared. Stops as soon as the three keys are found;
// whole_end is set only when the scan reached the end. Moves the stream's
// position. size is the file's length as the caller knows it (the stream
// not written since), or -1 to have it looked up. 0 success, 1 after a read
// error (nothing reported).
int vlm_scan_index_keys(FILE *stream, long long size, uint32_t key, uint32_t last_key, uint32_t previous_key,
                        vlm_index_scan *scan);

#endif
