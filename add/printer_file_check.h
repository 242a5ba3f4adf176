// The printer library's file, checked before the printer program loads it.
//
// dlopen maps the library's load segments from the file: a file cut inside
// them kills the process with SIGBUS when a page past its end is touched,
// and a file of another build may run constructors of its own. So the file
// is first compared with what the build recorded of it: its size, the end
// of its load segments, and the hash of the bytes up to there (all that
// dlopen maps; the debug information after it is covered by the size).
// Qt-free, and reads at most the recorded extent, whatever the file holds.
#ifndef VLM_ADD_PRINTER_FILE_CHECK_H
#define VLM_ADD_PRINTER_FILE_CHECK_H

#include <cstddef>
#include <cstdint>

// What the build recorded of the library it made.
struct vlm_printer_record {
    uint64_t size;    // the file's size in bytes
    uint64_t extent;  // the end of its furthest load segment in the file
    uint64_t hash;    // vlm_content_hash of its first extent bytes
};

// The biggest extent the check reads; a bigger one is never accepted.
enum : uint64_t { VLM_PRINTER_LARGEST_EXTENT = 64ull << 20 };

// The end in the file of the furthest PT_LOAD segment of the 64-bit ELF
// image whose first size bytes are bytes, into *extent. 1 when the bytes are
// no such image of this host's byte order, or its program headers lie
// outside them, or a segment's file range overflows.
int vlm_elf_load_extent(const unsigned char *bytes, size_t size, uint64_t *extent);

// Reads the file on descriptor fd (left open) and compares it with record:
// a regular file of record.size bytes whose load segments end at
// record.extent inside it and whose first record.extent bytes hash to
// record.hash. 0 when it matches, 1 otherwise (errno unchanged).
int vlm_check_printer_file(int fd, const vlm_printer_record &record);

#endif
