// Directories below the store root that are symbolic links: a metric or user
// name holding slashes names directories below OBRAN_VLM_ROOT, and a link
// planted among them would carry a store's writes out of the root.
#ifndef VLM_STORE_DIRECTORY_LINKS_H
#define VLM_STORE_DIRECTORY_LINKS_H

// Checks each directory that the store of metric and user passes through
// below root ("<root>/<metric>.<user>." up to its last slash) with lstat, and
// refuses the store when one is a symbolic link: 1 after reporting it by its
// path; 0 otherwise. A name without a slash makes no system call. A
// directory that is missing or cannot be looked at is left to the open that
// follows, which reports it.
int vlm_check_store_directories(const char *root, const char *metric, const char *user);

#endif
