#include "store/index_undo.h"

#include <sys/stat.h>
#include <unistd.h>

#include "store/store_io.h"

int vlm_undo_begin(vlm_index_undo *undo, FILE *stream)
{
    struct stat st;
    undo->fd = dup(fileno(stream));
    if (undo->fd < 0 || fstat(undo->fd, &st) != 0)
        return 1;
    undo->size = st.st_size;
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
    c.length = pread(undo->fd, c.bytes, VLM_INDEX_ENTRY_SIZE, entry);
    ++undo->changes;

    const int32_t words[VLM_INDEX_ENTRY_WORDS] = {static_cast<int32_t>(key), static_cast<int32_t>(offset)};
    return fseek(stream, entry, SEEK_SET) == 0 && vlm_write_words(&words[0], 1, stream) == 1 &&
                   vlm_write_words(&words[1], 1, stream) == 1
               ? 0
               : 1;
}

int vlm_cut_to_whole_entries(FILE *stream)
{
    struct stat st;
    if (fflush(stream) != 0 || fstat(fileno(stream), &st) != 0)
        return 1;
    const off_t partial = st.st_size % static_cast<off_t>(VLM_INDEX_ENTRY_SIZE);
    return partial == 0 || ftruncate(fileno(stream), st.st_size - partial) == 0 ? 0 : 1;
}
