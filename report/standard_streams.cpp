#include "report/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool descriptor_is_closed(int fd)
{
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

}  // namespace

int vlm_open_standard_streams()
{
    int status = 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO && status == 0; ++fd) {
        if (!descriptor_is_closed(fd))
            continue;
        // The lower descriptors are open by now, so open() gives the lowest
        // free number: fd itself. The dup2 only guards that assumption.
        const int null_fd = open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
        if (null_fd < 0) {
            status = 1;
        } else if (null_fd != fd) {
            if (dup2(null_fd, fd) != fd)
                status = 1;
            close(null_fd);
        }
    }
    return status;
}
