#include "store/store_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "store/store_format.h"

FILE *vlm_open_stream(const char *name, const char *mode)
{
    // Store files are never reached through a symbolic link: in a shared
    // store root a planted link must not redirect the writes.
    const bool append = mode[0] == 'a';
    const bool update = append || strchr(mode, '+') != nullptr;
    const int flags = (update ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | (append ? O_CREAT | O_APPEND : 0);
    const int fd = open(name, flags, 0666);
    if (fd < 0)
        return nullptr;
    FILE *stream = fdopen(fd, mode);
    if (stream == nullptr) {
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    return stream;
}

size_t vlm_write_words(const int32_t *words, size_t count, FILE *stream)
{
    unsigned char buffer[VLM_WORDS_PER_BLOCK * VLM_WORD_SIZE];
    size_t done = 0;
    while (done < count) {
        const size_t chunk = count - done < VLM_WORDS_PER_BLOCK ? count - done : VLM_WORDS_PER_BLOCK;
        for (size_t i = 0; i < chunk; ++i)
            vlm_put_le32(buffer + i * VLM_WORD_SIZE, static_cast<uint32_t>(words[done + i]));
        const size_t written = fwrite(buffer, VLM_WORD_SIZE, chunk, stream);
        done += written;
        if (written != chunk)
            break;
    }
    return done;
}

size_t vlm_read_words(int32_t *words, size_t count, FILE *stream)
{
    unsigned char buffer[VLM_WORDS_PER_BLOCK * VLM_WORD_SIZE];
    size_t done = 0;
    while (done < count) {
        const size_t chunk = count - done < VLM_WORDS_PER_BLOCK ? count - done : VLM_WORDS_PER_BLOCK;
        const size_t read = fread(buffer, VLM_WORD_SIZE, chunk, stream);
        for (size_t i = 0; i < read; ++i)
            words[done + i] = static_cast<int32_t>(vlm_get_le32(buffer + i * VLM_WORD_SIZE));
        done += read;
        if (read != chunk)
            break;
    }
    return done;
}

int vlm_read_record_key(FILE *stream, uint64_t offset, uint32_t *key)
{
    int32_t word = 0;
    if (fseek(stream, static_cast<long>(offset + VLM_WORD_SIZE), SEEK_SET) != 0 ||
        vlm_read_words(&word, 1, stream) != 1)
        return 1;
    *key = static_cast<uint32_t>(word);
    return 0;
}
