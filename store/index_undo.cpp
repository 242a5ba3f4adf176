#include "store/index_undo.h"

#include <unistd.h>

#include "store/store_io.h"

int vlm_undo_begin(vlm_index_undo *undo, FILE *stream, off_t size)
{
    undo->fd = dup(fileno(stream));
    if (undo->fd < 0)
        return 1;
    undo->size = size;
    undo->end = size;
    return 0;
}

void vlm_undo_restore(vlm_index_undo *undo)
{
    while (undo->changes > 0) {
        --undo->changes;
        const vlm_index_change &c = undo->change[undo->changes];
        if (c.length > 0 && pwrite(undo->fd, c.bytes, static_cast<size_t>(c.length), c.position) != c.length)
            break;
    }
    if (ftruncate(undo->fd, undo->size) != 0) {
        // Nothing more can be done; the next update checks the index.
    }
}

void vlm_undo_close(vlm_index_undo *undo)
{
    if (undo->fd >= 0)
        close(undo->fd);
    undo->fd = -1;
    undo->changes = 0;
}

int vlm_write_entry(FILE *stream, vlm_index_undo *undo, long entry, uint32_t key, uint32_t offset)
{
    // The bytes about to be replaced are read through the duplicate, past
    // the stream's buffer: whatever the stream still holds goes out first.
    fflush(stream);
    vlm_index_change &c = undo->change[undo->changes];
    c.position = entry;
    // Nothing stands at or beyond the file's end: an entry added there has
    // no bytes to keep, and the file need not be read.
    c.length = static_cast<off_t>(entry) >= undo->end ? 0 : pread(undo->fd, c.bytes, VLM_INDEX_ENTRY_SIZE, entry);
    ++undo->changes;

    const int32_t words[VLM_INDEX_ENTRY_WORDS] = {static_cast<int32_t>(key), static_cast<int32_t>(offset)};
    if (fseek(stream, entry, SEEK_SET) != 0 || vlm_write_words(&words[0], 1, stream) != 1 ||
        vlm_write_words(&words[1], 1, stream) != 1)
        return 1;
    const off_t entry_end = static_cast<off_t>(entry) + static_cast<off_t>(VLM_INDEX_ENTRY_SIZE);
    if (entry_end > undo->end)
        undo->end = entry_end;
    return 0;
}

int vlm_cut_to_whole_entries(FILE *stream, const vlm_index_undo &undo)
{
    // The length is known from the writes: the file need not be looked at.
    if (fflush(stream) != 0)
        return 1;
    const off_t partial = undo.end % static_cast<off_t>(VLM_INDEX_ENTRY_SIZE);
    return partial == 0 || ftruncate(fileno(stream), undo.end - partial) == 0 ? 0 : 1;
}
