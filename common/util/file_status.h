// File status queries: existence and modification time of a path, through
// stat (symbolic links are followed).
//
// A failed query returns 0 and sets errno to 0: a caller that still needs the
// error number of an earlier call must save it first.
#ifndef KESTAL_UTIL_FILE_STATUS_H
#define KESTAL_UTIL_FILE_STATUS_H

#include <cstdint>

// 1 when stat succeeds on path (any kind of file), else 0.
int path_exists(const char *path);
// Modification time in seconds since the epoch, low 32 bits; 0 on failure.
// Kept for programs built on the library; the tools do not call it.
int32_t path_mtime(const char *path);

#endif
