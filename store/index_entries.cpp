/*
 * Walks an index file's whole entries in file order, handing each to a callback until the end or
 * until the callback says stop. The second function opens the file by name, runs the walk and
 * closes it. Blocks are read with pread at explicit offsets, and a partial entry left at a block's
 * end is carried to the block's front so the next read completes it.
 */
#include "store/index_entries.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "store/coding.h"
#include "store/store_format.h"
#include "store/store_io.h"

int vlm_for_each_index_entry(int fd, bool (*visit)(void *context, const vlm_index_entry &entry), void *context)
{
    unsigned char block[VLM_INDEX_SCAN_BLOCK];
    size_t held = 0;       // bytes in block, a partial entry's at most after a pass
    uint64_t position = 0; // file offset of block[0]
    for (;;) {
        // Reads after the carried bytes, at their file offset, so the descriptor's own position is
        // never used.
        const ssize_t n = pread(fd, block + held, sizeof block - held, static_cast<off_t>(position + held));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 1;
        // End of file: fewer than one entry's bytes may remain held, and they are dropped
        // unvisited.
        if (n == 0)
            return 0;
        held += static_cast<size_t>(n);
        size_t e = 0;
        for (; e + VLM_INDEX_ENTRY_SIZE <= held; e += VLM_INDEX_ENTRY_SIZE) {
            const vlm_index_entry entry = {position + e, vlm_get_le32(block + e),
                                           vlm_get_le32(block + e + VLM_WORD_SIZE)};
            if (!visit(context, entry))
                return 0;
        }
        // With 8-byte entries and 20 bytes held, e stops at 16: 4 bytes move to the front and
        // position advances by 16.
        memmove(block, block + e, held - e);
        held -= e;
        position += e;
    }
}

int vlm_for_each_index_entry_of(const char *index_name, int open_flags,
                                bool (*visit)(void *context, const vlm_index_entry &entry), void *context,
                                bool *opened)
{
    const int fd = vlm_open_regular(index_name, O_RDONLY | open_flags);
    if (opened != nullptr)
        *opened = fd >= 0;
    if (fd < 0)
        return 1;
    const int status = vlm_for_each_index_entry(fd, visit, context);
    // close may change errno, so the walk's errno is kept for the caller.
    const int saved = errno;
    close(fd);
    errno = saved;
    return status;
}
