// This process's own lock file: built complete (holder record written,
// flock and open file description lock taken) before it ever appears at the
// store's lock name, then put there with one exclusive link.
//
// A lock file at the name therefore always carries its record and its
// holder's locks from its first instant: a run killed at any point leaves
// either no lock or a whole one that a later run can prove stale. The file
// is made without a name (O_TMPFILE) where the file system allows it, so a
// kill leaves nothing behind; elsewhere under a private temporary name
// ".vlm-XXXXXX" beside the lock, flocked for its whole life, which later
// runs and repairs recognise and remove once its maker has ended.
#ifndef VLM_STORE_LOCK_FILE_H
#define VLM_STORE_LOCK_FILE_H

#include <cstdint>
#include <sys/types.h>

#include "store/lock_format.h"

// This boot's id (empty when /proc cannot be read) and this host's name,
// each read on the first call and kept.
const char *vlm_this_boot_id();
const char *vlm_this_host();

// Fills in the record of this process taking a lock now: pid, time, boot
// id, host and program name. After the first call it neither reads a file
// nor allocates.
void vlm_own_lock_record(vlm_lock_record *record);

// A lock file of this process. Owned by one caller; ended by
// vlm_lock_file_close.
struct vlm_lock_file {
    int fd = -1;                // open for reading and writing, flock and
                                // open file description lock (F_OFD_SETLK) held
    char *directory = nullptr;  // malloc'd: the lock name's directory
    char *temporary = nullptr;  // malloc'd private name of the file, or null
    dev_t dev = 0;              // identity of the file, for comparisons by name
    ino_t ino = 0;
    int64_t created = 0;        // the time its record names
};

// Builds this process's lock file for lock_name: a new file in its
// directory (mode 0644 before the umask: the record holds no secret, and a
// group that shares the root can then judge each other's locks), its flock
// and its open file description lock (a write lock over the whole file,
// where the kernel and file system have them) taken and its record written. 0 with *out filled; 1 with errno set and
// nothing left behind.
int vlm_lock_file_build(const char *lock_name, vlm_lock_file *out);

// Puts the file at lock_name with one exclusive link. 0 when it now stands
// there (this process holds the lock); 1 with errno set otherwise (EEXIST:
// another lock stands at the name).
int vlm_lock_file_publish(vlm_lock_file *lock, const char *lock_name);

// Gives the file a private name in its directory, for a caller that must
// rename it (an exchange with the lock name). 0 when lock->temporary names
// it; 1 with errno set.
int vlm_lock_file_name_privately(vlm_lock_file *lock);

// Removes the private name, if any (the file itself stays while it is
// open or has another name). 0, or 1 with errno set.
int vlm_lock_file_drop_name(vlm_lock_file *lock);

// Whether path names this very file now (lstat: same device and inode).
bool vlm_lock_file_is_at(const vlm_lock_file &lock, const char *path);

// Removes the private name, closes the file (dropping its flock) and frees
// what *lock owns; *lock is empty afterwards. The lock name is never
// touched here. Returns close's status: 0, or 1 with errno set.
int vlm_lock_file_close(vlm_lock_file *lock);

// Hands the descriptor over to a caller that keeps it (the held lock), and
// frees the rest of *lock; the private name, if any, is removed first.
int vlm_lock_file_release_fd(vlm_lock_file *lock);

#endif
