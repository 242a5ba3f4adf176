// The cursor of --ship: how far a store's database has been shipped to one
// destination (an engine and its URL), one small file per store and
// destination, replaced whole after each batch the engine accepted.
//
// Layout, every number little-endian:
//   offset  size  field
//        0     8  magic "VLMSHIP\n"
//        8     4  version (1)
//       12     4  engine (0 Prometheus, 1 InfluxDB: dump_engine)
//       16     8  device of the database file (st_dev)
//       24     8  inode of the database file (st_ino)
//       32     8  digest of the database's first record (its bytes as stored)
//       40     8  position: the byte after the last record acknowledged
//                 (or left out); every record before it is shipped
//       48     8  pending: the end of the batch sent after position whose
//                 verdict is not known yet (== position when none); the
//                 engine may hold the records of [position, pending)
//       56     8  last second: the time of the record before position (0 at 0)
//       64     4  flags: bit 0 set when the records before position go
//                 forward in time (no record before an earlier one)
//       68     4  N, the URL's length in bytes (1 to DUMP_CURSOR_MAX_URL)
//       72     N  the URL, as requests go to it (dump_engine_url)
//     72+N     8  check: SipHash-2-4 (name_fingerprint.h) of bytes [0, 72+N)
//                 under the cursor's own key
// The file is written beside its final name (a temporary, output_file.h),
// flushed to the disk and renamed over the old one, so that a reader sees
// the old cursor or the new one whole, whenever the writer is killed.
#ifndef VLM_DUMP_SHIP_CURSOR_H
#define VLM_DUMP_SHIP_CURSOR_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t DUMP_CURSOR_HEADER_SIZE = 72;
constexpr size_t DUMP_CURSOR_MAX_URL = 8192;
constexpr uint32_t DUMP_CURSOR_VERSION = 1;
constexpr uint32_t DUMP_CURSOR_ORDERED = 1;

struct dump_ship_cursor {
    uint32_t engine = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t first_digest = 0;
    uint64_t position = 0;
    uint64_t pending = 0;
    int64_t last_second = 0;
    uint32_t flags = DUMP_CURSOR_ORDERED;
    std::string url;
};

enum dump_cursor_read {
    DUMP_CURSOR_READ,     // *out filled
    DUMP_CURSOR_MISSING,  // no cursor file
    DUMP_CURSOR_DAMAGED,  // too short or long, wrong magic, version or check
    DUMP_CURSOR_FAILED,   // the file could not be read (errno set)
};

// The digest of a record's bytes as the database stores them.
uint64_t dump_cursor_digest(const void *bytes, size_t length);

// The cursor's bytes, as laid out above.
std::string dump_encode_cursor(const dump_ship_cursor &cursor);

// Reads bytes as a cursor into *out; false when they are not one.
bool dump_decode_cursor(const std::string &bytes, dump_ship_cursor *out);

// Reads the cursor file name into *out. Nothing is reported.
dump_cursor_read dump_read_cursor(const std::string &name, dump_ship_cursor *out);

// Replaces the cursor file name whole with cursor, as output_file.h
// publishes a file of vlm_dump's own state (DUMP_OUTPUT_STATE: a temporary
// beside name, flushed, renamed over name, its directory flushed). 0, or 1
// with errno set (the old file is left as it was, no temporary left).
// Nothing is reported.
int dump_write_cursor(const std::string &name, const dump_ship_cursor &cursor);

#endif
