/*
 * Reads and writes a store's labels file. The read loads the whole file in blocks, checks its size
 * and its final line feed, then splits it on line feeds. The write takes the store's lock. It then
 * either removes the file (length 0) or writes a replacement begun beside it and ended over it. It
 * releases the lock before any failure is reported.
 */
#include "store/value_labels_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "report/printer_seam.h"
#include "store/store_io.h"
#include "store/store_lock.h"

vlm_labels_read_status vlm_read_labels_file(const char *labels_name, std::vector<std::string> *lines)
{
    const int fd = vlm_open_regular(labels_name, O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return VLM_LABELS_READ_FAILED;
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        // close can change errno, so read's errno is saved and restored for the caller, which
        // learns the reason from errno.
        if (n < 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return VLM_LABELS_READ_FAILED;
        }
        if (n == 0)
            break;
        text.append(block, static_cast<size_t>(n));
        // Reading stops as soon as the text passes the limit, so an oversized file costs at most
        // one block more than VLM_LARGEST_LABELS_FILE bytes.
        if (text.size() > VLM_LARGEST_LABELS_FILE)
            break;
    }
    close(fd);
    if (text.size() > VLM_LARGEST_LABELS_FILE)
        return VLM_LABELS_READ_TOO_LARGE;
    if (!text.empty() && text.back() != '\n')
        return VLM_LABELS_READ_UNENDED;
    std::vector<std::string> read;
    // The unended check above ensures every line ends in a line feed, so find never returns npos
    // here. For example, "a\nb\n" gives "a" and "b", and "\n" gives one empty string.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        read.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    lines->swap(read);
    return VLM_LABELS_READ_OK;
}

int vlm_write_labels_file(const char *labels_name, const char *db_name, const char *lock_name,
                          const char *content, size_t length, bool *unlocked)
{
    const int lock_fd = vlm_lock_store(lock_name);
    if (lock_fd < 0)
        return 1;
    bool done = false;
    int error_number = 0;
    if (length == 0) {
        done = unlink(labels_name) == 0 || errno == ENOENT;
        error_number = errno;
    } else {
        vlm_replacement replacement;
        if (vlm_begin_replacement(labels_name, db_name, &replacement) == 0) {
            error_number = vlm_write_whole(replacement.fd, content, length);
            const bool whole = error_number == 0;
            done = vlm_end_replacement(&replacement, labels_name, whole) == 0;
            // When the write itself failed, error_number already holds its error. Only a failure
            // while ending the replacement takes errno.
            if (!done && whole)
                error_number = errno;
        } else {
            error_number = errno;
        }
    }
    *unlocked = vlm_unlock_store(lock_fd, lock_name) == 0;
    if (!done) {
        vlm_report_message(vlm_msg(VLM_TR("Dump", "Unable to write %1: %2", "%1 is a file name; %2 a system message"),
                                 {vlm_bytes_arg(labels_name), vlm_open_failure_reason(error_number)}));
        return 1;
    }
    return 0;
}
