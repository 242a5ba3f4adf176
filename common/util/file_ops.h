// File-name and file-system steps with the library's error reports: the
// current system error text, appending an extension, and removing or renaming
// a file where any failure ends the process with the system's reason.
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_UTIL_FILE_OPS_H
#define KESTAL_UTIL_FILE_OPS_H

// The system's text for the current errno; owned by the C library, not to be
// released, and valid until the next call that changes it.
const char *sys_error_text();

// Stores through out a fresh text (mem_alloc, caller frees): file_name
// followed by extension ("a.c" + ".o" gives "a.c.o"). An empty or null name,
// an empty or null extension, or an extension not starting with '.' is an
// internal error (status 9), checked in that order.
void path_append_extension(const char *file_name, const char *extension, char **out);

// Removes a file or an empty directory; returns 0. On failure a fatal message
// with the path and the system's reason ends the process (status 7).
int file_remove(const char *path);

// Renames old_path to new_path; returns 0. On failure a fatal message with
// both paths and the system's reason ends the process (status 7).
int file_rename(const char *old_path, const char *new_path);

#endif
