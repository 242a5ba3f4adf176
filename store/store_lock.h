// The lock file that serialises the runs adding to one store, and the
// signals held back while it is held.
#ifndef VLM_STORE_LOCK_H
#define VLM_STORE_LOCK_H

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
