/*
 * Compares the printer library's file with the build's record of it without loading it: fstat
 * gives its type and size, then only the recorded extent is read, its ELF program headers are
 * walked again to find where the load segments end, and those bytes are hashed.
 * vlm_elf_load_extent serves both this check and the build tool that writes the record.
 */
#include "add/printer_file_check.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include "add/translation_choice.h"

namespace {

// Reads size bytes at offset 0 of fd into bytes; whether all were read.
bool read_all(int fd, unsigned char *bytes, size_t size)
{
    size_t got = 0;
    while (got < size) {
        // pread at explicit offsets leaves the descriptor's file position untouched; a return of 0
        // means the file ended before size bytes, which counts as failure.
        const ssize_t n = pread(fd, bytes + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool is_host_order(unsigned char data)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Header fields are copied straight into host structs, so only images in this host's byte
    // order can be read correctly.
    return data == ELFDATA2LSB;
#else
    return data == ELFDATA2MSB;
#endif
}

}  // namespace

int vlm_elf_load_extent(const unsigned char *bytes, size_t size, uint64_t *extent)
{
    Elf64_Ehdr header;
    if (size < sizeof header)
        return 1;
    memcpy(&header, bytes, sizeof header);
    if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        !is_host_order(header.e_ident[EI_DATA]) || header.e_phentsize != sizeof(Elf64_Phdr) ||
        header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return 1;
    // The program headers must lie inside the bytes read (e_phnum is at
    // most 0xfffe, so the product cannot overflow).
    const uint64_t table_size = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    if (header.e_phoff > size || table_size > size - header.e_phoff)
        return 1;
    uint64_t end = 0;
    bool loads = false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        memcpy(&segment, bytes + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type != PT_LOAD)
            continue;
        // For example, p_offset 0xfffffffffffff000 with p_filesz 0x2000 would wrap to a small end,
        // so such a header is rejected instead.
        if (segment.p_filesz > UINT64_MAX - segment.p_offset)
            return 1;
        loads = true;
        if (segment.p_offset + segment.p_filesz > end)
            end = segment.p_offset + segment.p_filesz;
    }
    if (!loads)
        return 1;
    *extent = end;
    return 0;
}

int vlm_check_printer_file(int fd, const vlm_printer_record &record)
{
    const int saved_errno = errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) != record.size || record.extent > record.size ||
        record.extent > VLM_PRINTER_LARGEST_EXTENT) {
        errno = saved_errno;
        return 1;
    }
    const size_t extent = static_cast<size_t>(record.extent);
    // At least one byte, since malloc(0) may return null and would look like failure; an extent of
    // 0 then fails in vlm_elf_load_extent.
    unsigned char *bytes = static_cast<unsigned char *>(malloc(extent > 0 ? extent : 1));
    uint64_t found_extent = 0;
    // Short-circuit order: the hash is computed only after the read and the header walk agree with
    // the record.
    const bool matches = bytes != nullptr && read_all(fd, bytes, extent) &&
                         vlm_elf_load_extent(bytes, extent, &found_extent) == 0 &&
                         found_extent == record.extent && vlm_content_hash(bytes, extent) == record.hash;
    free(bytes);
    errno = saved_errno;
    return matches ? 0 : 1;
}
