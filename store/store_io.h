// Word I/O on store files: opening a store file as a stream, and moving
// 32-bit little-endian words between memory and a stream.
//
// Nothing here reports: each function says what went wrong through its
// result (and errno), and the caller chooses the message.
//
// Every store file is opened without blocking and refused unless it is a
// regular file, so that a FIFO or device at a store name can neither hang a
// run nor swallow its writes.
#ifndef VLM_STORE_IO_H
#define VLM_STORE_IO_H

#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <sys/types.h>

#include "report/message_text.h"

// errno of an open refused because the file is neither a regular file nor a
// directory (a FIFO, a socket, a device); a directory gives EISDIR.
inline constexpr int VLM_NOT_REGULAR_ERRNO = ENODEV;

// Opens name with open(2) flags (O_CLOEXEC is added) without ever blocking:
// a FIFO or device at a store name is refused, not waited on. Anything but a
// regular file is closed again: -1 with errno EISDIR or
// VLM_NOT_REGULAR_ERRNO; other failures leave open's errno. The caller
// closes the descriptor. With st not null, the file's status as found at the
// open is stored there, so that the caller need not look again. Nothing is
// noted (store_outcome.h): many callers take a missing or odd file for none
// at all; one that reports the failure notes its kind with the report
// (vlm_open_failure_reason, vlm_note_open_failure).
int vlm_open_regular(const char *name, int flags, mode_t mode = 0666, struct stat *st = nullptr);

// The reason an open failed, for a message: the system's text, or for
// VLM_NOT_REGULAR_ERRNO a text saying that the file is not a regular file
// (and VLM_OUTCOME_NOT_REGULAR noted, store_outcome.h).
vlm_arg vlm_open_failure_reason(int error_number);

// Notes VLM_OUTCOME_NOT_REGULAR (store_outcome.h) for an open of a store
// file that failed with error_number because something other than a regular
// file holds its name: a directory (EISDIR), a symbolic link refused by
// O_NOFOLLOW (ELOOP), a FIFO, socket or device. For the failures whose
// messages name no reason, called where they are reported; nothing is
// reported.
void vlm_note_open_failure(int error_number);

// Notes VLM_OUTCOME_NOT_REGULAR when error_number is vlm_open_regular's
// refusal of a FIFO, socket or device (VLM_NOT_REGULAR_ERRNO), and nothing
// else: for the failures outside the add whose messages name no reason
// (the checker, the repair), called where they are reported.
void vlm_note_not_regular(int error_number);

// The buffer of a store stream, owned by its caller so that the stream's
// first read, write or seek need not look at the file again to size one.
// It must outlive the stream.
inline constexpr size_t VLM_STREAM_BUFFER_SIZE = 4096;
struct vlm_stream_buffer {
    char bytes[VLM_STREAM_BUFFER_SIZE];
};

// Opens a store file as a buffered stream in mode "rb", "r+b", "ab" or "a+b"
// (the last two create it when missing), refusing a symbolic link in the last
// component and anything but a regular file, as vlm_open_regular. With buffer
// not null the stream uses it; with st not null the file's status as found at
// the open is stored there. The caller closes the stream. Null with errno set
// on failure.
FILE *vlm_open_stream(const char *name, const char *mode, vlm_stream_buffer *buffer = nullptr,
                      struct stat *st = nullptr);

// Opens a buffered stream in mode "rb", "r+b" or "ab" on a duplicate of fd, a
// store file opened and checked by vlm_open_regular, so that one open of a
// file serves the streams an add needs of it in turn. With buffer not null
// the stream uses it. Closing the stream closes the duplicate, never fd.
// Null with errno set on failure.
FILE *vlm_stream_on(int fd, const char *mode, vlm_stream_buffer *buffer = nullptr);

// Cuts the regular file open as fd to size bytes, refusing (errno EMLINK)
// when the file has other names than the store's: a hard link planted at a
// store name must not get the file it links to cut. 0, or 1 with errno set.
int vlm_cut_file(int fd, uint64_t size);

// A file written beside a store file and renamed over it once complete.
struct vlm_replacement {
    char *temporary = nullptr;  // malloc'd name, owned; null once ended
    int fd = -1;                // open for writing, owned; the caller may close it before the end
    int lock_fd = -1;           // a duplicate of fd holding the flock until the end, owned
    bool owner_kept = true;     // false when the model's owner or group could not be given
};

// Creates the replacement of target: a new empty file under a short unique
// name in target's directory, made with exclusive creation so that nothing
// already there is opened or truncated. It takes the owner, group and mode
// of model (the file it replaces, or another file of the store when that is
// missing; null or absent: mode 0666 less the umask). An owner or group that
// cannot be given (a user who is not root) leaves owner_kept false, for the
// caller to say so; the mode is always kept. The file carries a flock
// (LOCK_EX) until vlm_end_replacement, so that vlm_remove_leftovers
// (store_leftovers.h) never takes it for the leftover of an ended run. 0 with
// *out filled, or 1 with errno set and nothing left behind.
int vlm_begin_replacement(const char *target, const char *model, vlm_replacement *out);

// Ends a replacement: closes its descriptor and, when commit is set and the
// close succeeded, renames it over target; otherwise removes it. The flock
// goes last, once the name is gone. 0 when it was renamed, 1 when it was
// removed instead (errno set after a failure).
int vlm_end_replacement(vlm_replacement *r, const char *target, bool commit);

// Writes the length bytes at bytes whole to fd, going on after a short
// write or EINTR. 0, or the system's error number (EIO for a write that
// wrote nothing); the bytes before the failure may have been written.
int vlm_write_whole(int fd, const void *bytes, size_t length);

// Reads length bytes at byte position of fd whole with pread, going on
// after a short read or EINTR. 0, EBADMSG when the file ends before (a file
// too short is damaged), or the system's error number.
int vlm_read_exact(int fd, void *bytes, size_t length, uint64_t position);

// Move count words between memory and stream, each as 4 little-endian bytes
// (fread/fwrite with an item size of 4). Return the number of whole words
// moved.
size_t vlm_write_words(const int32_t *words, size_t count, FILE *stream);
size_t vlm_read_words(int32_t *words, size_t count, FILE *stream);

#endif
