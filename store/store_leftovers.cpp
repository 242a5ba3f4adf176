#include "store/store_leftovers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/store_io.h"
#include "store/store_names.h"

namespace {

// Whether name is one that vlm_begin_replacement makes: the prefix and six
// characters of mkostemp's.
bool is_temporary_name(const char *name)
{
    const size_t prefix = sizeof VLM_REPLACEMENT_PREFIX - 1;
    return strncmp(name, VLM_REPLACEMENT_PREFIX, prefix) == 0 && strlen(name) == prefix + 6;
}

// Removes the temporary name of directory dir (open as dir_fd) when it is
// left over; true when it was removed.
bool remove_when_left_over(int dir_fd, const char *name, time_t now)
{
    // Opened without following a link and without blocking, as every store
    // file is: a FIFO or a link planted at such a name is passed over.
    const int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat held, at_name;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && now - held.st_mtime >= VLM_LEFTOVER_MIN_AGE &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The flock is ours: no live run holds this file. The name must still
        // be the file locked, not one that replaced it since the open.
        if (fstatat(dir_fd, name, &at_name, AT_SYMLINK_NOFOLLOW) == 0 && at_name.st_dev == held.st_dev &&
            at_name.st_ino == held.st_ino)
            removed = unlinkat(dir_fd, name, 0) == 0;
    }
    close(fd);
    return removed;
}

}  // namespace

int vlm_remove_leftovers(const char *directory, vlm_leftover_reporter tell, void *context)
{
    DIR *dir = opendir(directory);
    if (dir == nullptr)
        return 1;
    const int dir_fd = dirfd(dir);
    const time_t now = time(nullptr);
    errno = 0;
    while (const struct dirent *entry = readdir(dir)) {
        if (!is_temporary_name(entry->d_name) || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        if (remove_when_left_over(dir_fd, entry->d_name, now) && tell != nullptr)
            tell(context, entry->d_name);
        errno = 0;
    }
    const int read_errno = errno;
    closedir(dir);
    if (read_errno != 0) {
        errno = read_errno;
        return 1;
    }
    return 0;
}

char *vlm_directory_of(const char *name)
{
    const char *slash = strrchr(name, '/');
    if (slash == nullptr)
        return strdup(".");
    const size_t length = slash == name ? 1 : static_cast<size_t>(slash - name);
    char *dir = static_cast<char *>(malloc(length + 1));
    if (dir == nullptr)
        return nullptr;
    memcpy(dir, name, length);
    dir[length] = '\0';
    return dir;
}
