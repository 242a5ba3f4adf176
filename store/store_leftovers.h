// Temporaries left behind: the ".vlm-XXXXXX" files that vlm_begin_replacement
// (store_io.h) makes beside a store file hold a flock for their whole life,
// so that the one of a run that was killed before its rename can be told
// from the one of a run still writing, and removed.
#ifndef VLM_STORE_STORE_LEFTOVERS_H
#define VLM_STORE_STORE_LEFTOVERS_H

#include <ctime>

// How old (seconds since its last change) a temporary must be before it can
// be removed: a temporary is created before its flock is taken, so a fresh
// one without a flock may still be about to get it.
inline constexpr time_t VLM_LEFTOVER_MIN_AGE = 5;

// Called with the file name (without its directory) of each temporary
// removed; context is passed through.
typedef void (*vlm_leftover_reporter)(void *context, const char *name);

// Removes from directory every ".vlm-XXXXXX" regular file whose flock can be
// taken at once (never waiting for one) and that was last changed at least
// VLM_LEFTOVER_MIN_AGE seconds ago, after checking that the name still holds
// the same file (device and inode number). Reports nothing itself: tell
// (may be null) is called for each file removed. Files that cannot be opened
// or removed are left as they are. 0, or 1 with errno set when the directory
// cannot be read.
int vlm_remove_leftovers(const char *directory, vlm_leftover_reporter tell = nullptr, void *context = nullptr);

// The directory part of a store file's name ("." for a name without a
// slash, "/" for one directly below it), in a fresh malloc'd buffer that the
// caller frees; null when out of memory.
char *vlm_directory_of(const char *name);

#endif
