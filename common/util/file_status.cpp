/*
 * Answers existence and modification time of a path through stat, clearing errno after a failed
 * query so no stale error remains.
 */
#include "common/util/file_status.h"

#include <cerrno>
#include <sys/stat.h>

int path_exists(const char *path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return 1;
    errno = 0;
    return 0;
}

int32_t path_mtime(const char *path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return static_cast<int32_t>(static_cast<uint32_t>(st.st_mtime));
    errno = 0;
    return 0;
}
