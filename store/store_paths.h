// Names and lock of a store, for callers other than the add transaction
// (which uses the same functions).
#ifndef VLM_STORE_PATHS_H
#define VLM_STORE_PATHS_H

// The store root, OBRAN_VLM_ROOT as the environment holds it (an empty value
// counts as set). Null after reporting that it is unset or does not exist;
// only existence is tested, not the kind of file.
const char *vlm_store_root();

// The user part of store names: the override of vlm_set_user, else
// OBRAN_VLM_USER (even empty), else the login name of the effective user.
// Null when none can be found. The text belongs to the store or the system.
const char *vlm_resolve_user();

// "<root>/<metric>.<user>.<count><ending>" in a fresh malloc'd buffer of
// exactly the size needed (the caller frees it); null when out of memory.
char *vlm_store_file_name(const char *root, const char *metric, const char *user, int count,
                          const char *ending);

// Takes the store's lock file, waiting (with backoff) while another process
// holds it, until SIGINT breaks the wait. From the moment the lock is held
// until vlm_unlock_store, SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back
// and delivered after the lock is gone. Reports every outcome it prints
// (in use, now available, user break, cannot open). Returns the lock's
// descriptor, or -1.
int vlm_lock_store(const char *lock_name);

// Closes and removes the lock file, then lets held-back signals through.
// 0 success; 1 after "Error unlocking transaction" and the system's text.
int vlm_unlock_store(int lock_fd, const char *lock_name);

#endif
