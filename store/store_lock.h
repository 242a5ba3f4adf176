// The lock file that serialises the runs adding to one store, and the
// signals held back while it is held.
#ifndef VLM_STORE_LOCK_H
#define VLM_STORE_LOCK_H

#include "store/stale_lock.h"

// Takes the store's lock file, waiting while another process holds it
// (woken when the holder lets go; polling a lock it cannot flock), until
// SIGINT breaks the wait or the wait that OBRAN_VLM_WAIT allows (seconds;
// unset: no bound; a value that is not a number of seconds is said once
// per process and taken as 0) runs out. The lock file carries this
// process's record and flock from its first instant (store/lock_file.h); a
// lock whose holder is provably gone is replaced, with a one-line notice
// (store/stale_lock.h). A lock this user cannot open is said once. A lock
// whose holder has ended but that this user may not remove (a sticky
// directory) is said once, with who can remove it, and waited for only as
// long as OBRAN_VLM_WAIT allows: without it the run gives up at once. From the
// moment the lock is held until vlm_unlock_store, SIGINT, SIGTERM, SIGHUP
// and SIGQUIT are held back and delivered after the lock is gone, and
// SIGPIPE and SIGXFSZ are ignored so that writes fail instead. Reports
// every outcome it prints (in use, now available, taken over, user break,
// gave up, cannot take over, cannot open, a malformed OBRAN_VLM_WAIT).
// Returns the lock's descriptor, or -1.
int vlm_lock_store(const char *lock_name);

// Makes seconds (not copied: it must stay valid until the next call; a
// value as OBRAN_VLM_WAIT takes) the wait that vlm_lock_store allows in
// place of OBRAN_VLM_WAIT; null goes back to the environment.
void vlm_set_lock_wait(const char *seconds);

// What vlm_lock_store_now returns when another process may hold the lock.
enum { VLM_LOCK_BUSY = -2 };

// Takes the lock like vlm_lock_store (a provably stale one with its notice)
// but never waits: when the lock is held by a live process, or by one that
// cannot be proved gone, or was left by a gone holder but may not be
// removed by this process (held_by->removable false), it prints nothing,
// fills *held_by and returns VLM_LOCK_BUSY. Otherwise the lock's descriptor, or -1 after a report.
int vlm_lock_store_now(const char *lock_name, vlm_lock_info *held_by);

// As vlm_lock_store_now, and also takes a lock that cannot be judged
// (vlm_lock_unknown) when no process holds its flock and it is at least
// break_age seconds old, telling nothing: the caller says what it broke.
int vlm_lock_store_breaking(const char *lock_name, int64_t break_age, vlm_lock_info *held_by);

// Removes the lock file, when the name still stands for this process's
// lock, then closes it (dropping its flock), then puts
// back the signal dispositions and lets held-back signals through.
// 0 success; 1 after "Error unlocking transaction" and the system's text,
// or after saying that the name no longer stood for this lock (someone
// removed it by hand: the store may have had two writers).
int vlm_unlock_store(int lock_fd, const char *lock_name);

#endif
