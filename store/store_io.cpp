#include "store/store_io.h"


#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/coding.h"
#include "store/store_format.h"
#include "store/store_names.h"
#include "store/store_outcome.h"

int vlm_open_regular(const char *name, int flags, mode_t mode, struct stat *st)
{
    // O_NONBLOCK makes opening a FIFO return at once instead of waiting for
    // its other end.
    const int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat own;
    if (st == nullptr)
        st = &own;
    int error_number = 0;
    if (fstat(fd, st) != 0)
        error_number = errno;
    else if (S_ISDIR(st->st_mode))
        error_number = EISDIR;
    else if (!S_ISREG(st->st_mode))
        error_number = VLM_NOT_REGULAR_ERRNO;
    // O_NONBLOCK stays set: reads and writes of a regular file never wait
    // for the other end of anything, and nothing else looks at it, so
    // clearing it would be a call for nothing.
    if (error_number == 0)
        return fd;
    close(fd);
    errno = error_number;
    return -1;
}

void vlm_note_open_failure(int error_number)
{
    if (error_number == EISDIR || error_number == ELOOP || error_number == VLM_NOT_REGULAR_ERRNO)
        vlm_note_outcome(VLM_OUTCOME_NOT_REGULAR);
}

void vlm_note_not_regular(int error_number)
{
    if (error_number == VLM_NOT_REGULAR_ERRNO)
        vlm_note_outcome(VLM_OUTCOME_NOT_REGULAR);
}

vlm_arg vlm_open_failure_reason(int error_number)
{
    // The reason goes into a message about to be reported: the kind is
    // noted with it.
    if (error_number == VLM_NOT_REGULAR_ERRNO)
        vlm_note_outcome(VLM_OUTCOME_NOT_REGULAR);
    return error_number == VLM_NOT_REGULAR_ERRNO
               ? vlm_text_arg(VLM_TR("Error", "not a regular file (a FIFO, socket or device)", ""))
               : vlm_errno_arg(error_number);
}

namespace {

// A buffered stream in mode on the descriptor fd, which it takes over: fd
// is closed when no stream can be made.
FILE *stream_on_descriptor(int fd, const char *mode, vlm_stream_buffer *buffer)
{
    FILE *stream = fdopen(fd, mode);
    if (stream == nullptr) {
        const int saved = errno;
        close(fd);
        errno = saved;
    } else if (buffer != nullptr && setvbuf(stream, buffer->bytes, _IOFBF, sizeof buffer->bytes) != 0) {
        // Left with a buffer of the C library's own.
    }
    return stream;
}

}  // namespace

FILE *vlm_open_stream(const char *name, const char *mode, vlm_stream_buffer *buffer, struct stat *st)
{
    // Store files are never reached through a symbolic link: in a shared
    // store root a planted link must not redirect the writes.
    const bool append = mode[0] == 'a';
    const bool update = append || strchr(mode, '+') != nullptr;
    const int flags = (update ? O_RDWR : O_RDONLY) | O_NOFOLLOW | (append ? O_CREAT | O_APPEND : 0);
    const int fd = vlm_open_regular(name, flags, 0666, st);
    if (fd < 0)
        return nullptr;
    return stream_on_descriptor(fd, mode, buffer);
}

FILE *vlm_stream_on(int fd, const char *mode, vlm_stream_buffer *buffer)
{
    const int copy = dup(fd);
    if (copy < 0)
        return nullptr;
    return stream_on_descriptor(copy, mode, buffer);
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

int vlm_cut_file(int fd, uint64_t size)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return 1;
    if (st.st_nlink > 1) {
        errno = EMLINK;
        return 1;
    }
    return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : 1;
}

namespace {

// Gives the new file fd the owner, group and mode of model, or the mode of a
// plain creation without one. False when the owner or group could not be
// given; a mode that cannot be given fails the whole (status 1).
int take_attributes(int fd, const char *model, bool *owner_kept)
{
    struct stat st;
    *owner_kept = true;
    if (model == nullptr || lstat(model, &st) != 0 || !S_ISREG(st.st_mode)) {
        const mode_t mask = umask(0);
        umask(mask);
        return fchmod(fd, 0666 & ~mask) == 0 ? 0 : 1;
    }
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        // The group alone may still be given by a member of it.
        *owner_kept = false;
        if (fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Left with the creator's group.
        }
    }
    // After the owner: a change of owner clears the set-id bits.
    return fchmod(fd, st.st_mode & 07777) == 0 ? 0 : 1;
}

}  // namespace

int vlm_begin_replacement(const char *target, const char *model, vlm_replacement *out)
{
    *out = vlm_replacement();
    const char *slash = strrchr(target, '/');
    char *name = vlm_temporary_name_template(slash == nullptr ? nullptr : target,
                                             slash == nullptr ? 0 : static_cast<size_t>(slash - target));
    if (name == nullptr)
        return 1;
    // mkostemp creates with O_EXCL: an existing file, FIFO or link at the
    // name is never opened, and the name is tried afresh.
    const int fd = mkostemp(name, O_CLOEXEC);
    int error_number = fd < 0 ? errno : 0;
    bool owner_kept = true;
    // The flock lives on the open file, which a duplicate keeps open when the
    // caller closes fd (or a stream made on it) before the rename.
    int lock_fd = -1;
    if (fd >= 0 && (flock(fd, LOCK_EX | LOCK_NB) != 0 || (lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0 ||
                    take_attributes(fd, model, &owner_kept) != 0)) {
        error_number = errno;
        if (lock_fd >= 0)
            close(lock_fd);
        close(fd);
        unlink(name);
    }
    if (error_number != 0) {
        free(name);
        errno = error_number;
        return 1;
    }
    out->temporary = name;
    out->fd = fd;
    out->lock_fd = lock_fd;
    out->owner_kept = owner_kept;
    return 0;
}

int vlm_end_replacement(vlm_replacement *r, const char *target, bool commit)
{
    int status = 1;
    int error_number = 0;
    if (r->fd >= 0 && close(r->fd) != 0) {
        error_number = errno;
        commit = false;
    }
    r->fd = -1;
    if (r->temporary != nullptr) {
        if (commit && rename(r->temporary, target) == 0) {
            status = 0;
        } else {
            if (commit)
                error_number = errno;
            unlink(r->temporary);
        }
        free(r->temporary);
        r->temporary = nullptr;
    }
    if (r->lock_fd >= 0)
        close(r->lock_fd);
    r->lock_fd = -1;
    if (error_number != 0)
        errno = error_number;
    return status;
}

int vlm_write_whole(int fd, const void *bytes, size_t length)
{
    const char *p = static_cast<const char *>(bytes);
    size_t written = 0;
    while (written < length) {
        const ssize_t n = write(fd, p + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        written += static_cast<size_t>(n);
    }
    return 0;
}

int vlm_read_exact(int fd, void *bytes, size_t length, uint64_t position)
{
    unsigned char *p = static_cast<unsigned char *>(bytes);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, p + done, length - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EBADMSG;
        done += static_cast<size_t>(n);
    }
    return 0;
}
