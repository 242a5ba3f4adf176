// A store's value labels file ("<metric>.<user>.<count>.labels",
// store_names.h): one label per line, each ending in a line feed, as
// vlm_dump --set-labels stores them. Which labels are right is the caller's
// concern; here are the file's read and its write under the store's lock.
#ifndef VLM_STORE_VALUE_LABELS_FILE_H
#define VLM_STORE_VALUE_LABELS_FILE_H

#include <cstddef>
#include <string>
#include <vector>

// A labels file larger than this is not one that --set-labels wrote.
inline constexpr size_t VLM_LARGEST_LABELS_FILE = 1 << 16;

enum vlm_labels_read_status {
    VLM_LABELS_READ_OK,
    VLM_LABELS_READ_FAILED,     // cannot be opened or read: errno set (ENOENT: no labels file)
    VLM_LABELS_READ_TOO_LARGE,  // more than VLM_LARGEST_LABELS_FILE bytes
    VLM_LABELS_READ_UNENDED,    // the last line has no line feed
};

// Reads the labels file labels_name (a symbolic link is not followed, only
// a regular file is read) into *lines, one string per line without its line
// feed (an empty file: none). Reports nothing; *lines is filled only with
// VLM_LABELS_READ_OK.
vlm_labels_read_status vlm_read_labels_file(const char *labels_name, std::vector<std::string> *lines);

// Takes the store's lock (lock_name; vlm_lock_store, which waits and reports
// as for an add), writes the length bytes of content whole under a
// temporary name beside labels_name (owner, group and mode of db_name) and
// renames it over labels_name; length 0 removes labels_name instead (a
// missing file is no failure). Then releases the lock.
// 0 when the file was written or removed, with *unlocked false when the lock
// could not be released (reported by vlm_unlock_store); 1 when the lock was
// not taken or the write failed (reported: "Unable to write"), nothing
// changed.
int vlm_write_labels_file(const char *labels_name, const char *db_name, const char *lock_name,
                          const char *content, size_t length, bool *unlocked);

#endif
