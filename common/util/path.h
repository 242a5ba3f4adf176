// Helpers on file paths held as NUL-terminated byte strings, with '/' as the
// only separator.
//
// Results are either positions inside the argument (valid as long as the
// argument is), fresh texts from mem_alloc owned by the caller (mem_free), or
// the process-wide buffer of path_cwd. Single-threaded.
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_UTIL_PATH_H
#define KESTAL_UTIL_PATH_H

// True when the first byte is not '/' (the empty path is relative).
bool path_is_relative(const char *path);

// The position in path from which it starts with exactly one slash when it
// starts with two or more; otherwise path itself. Copies nothing.
const char *path_collapse_root(const char *path);

// The position just after the last '/' of path, or path itself without one.
const char *path_basename(const char *path);

// Stores through result a fresh text holding path up to and including its
// last '/', or null when path has no '/'.
void path_dirname(const char *path, char **result);

// A fresh text: path with its "." components dropped and each ".." removed
// together with the component before it (unless that is a ".."); every
// component is followed by one slash, doubled slashes are kept, and a path
// that normalises to nothing (or a null or empty path) gives the empty text.
char *path_normalize(const char *path);

// Stores through result a fresh text: directory, one '/' unless directory
// already ends in one, then name. An empty directory gives "/" + name.
void path_join(const char *directory, const char *name, char **result);

// The current working directory followed by '/', in a process-wide buffer
// that is never released. The directory is asked for once per process; later
// changes of the working directory are not seen. When the system cannot tell
// the directory, a fatal message ends the process (status 7).
const char *path_cwd();

#endif
