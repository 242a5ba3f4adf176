#include "store/store_lock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/message_output.h"
#include "store/stale_lock.h"
#include "store/vlm_store.h"
#include "common/util/file_status.h"

namespace {

// Written by the SIGINT handler, read afresh after every lock attempt.
volatile sig_atomic_t break_flag = 0;

// The signals held back while this process holds a lock, and the mask that
// was in force before.
sigset_t held_signals;
sigset_t mask_before_lock;

// SIGPIPE and SIGXFSZ are ignored while the lock is held, so that a closed
// standard error pipe or a file-size limit makes a write fail (EPIPE,
// EFBIG) and the failure path takes the update back and removes the lock,
// instead of ending the process with the lock left behind. Their
// dispositions before the lock, put back when it is gone.
struct sigaction pipe_before_lock;
struct sigaction xfsz_before_lock;

void ignore_write_signals()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &pipe_before_lock);
    sigaction(SIGXFSZ, &ignore, &xfsz_before_lock);
}

// Puts back the dispositions and the mask of before the lock.
void restore_signals()
{
    sigaction(SIGPIPE, &pipe_before_lock, nullptr);
    sigaction(SIGXFSZ, &xfsz_before_lock, nullptr);
    sigprocmask(SIG_SETMASK, &mask_before_lock, nullptr);
}

// Marks a freshly created lock file as this process's: takes its flock,
// which the kernel drops however the process ends, then writes the record
// that names the holder. The flock is taken first and kept until after the
// file is removed, so that a record under a free flock proves the holder
// gone. Waiting for the flock is short: another process holds it only while
// it looks at the file. Without the flock (a file system that refuses it) no
// record is written, and others keep waiting for this lock as for any
// unknown one.
void mark_lock(int fd)
{
    int locked;
    do
        locked = flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return;
    vlm_lock_record record;
    vlm_own_lock_record(&record);
    unsigned char bytes[VLM_LOCK_RECORD_SIZE];
    vlm_encode_lock_record(record, bytes);
    // A short or failed write leaves a record that is not ours: the lock is
    // then treated as unknown, never as stale.
    const ssize_t written = pwrite(fd, bytes, sizeof bytes, 0);
    (void)written;
}

const int lock_flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
const mode_t lock_mode = 0600;

// One attempt at the lock. The signals are held back before the attempt, so
// that no interrupt can fall between creating the lock file and holding them;
// when the attempt fails they are let through again at once.
int try_lock(const char *lock_name)
{
    sigemptyset(&held_signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&held_signals, s);
    sigprocmask(SIG_BLOCK, &held_signals, &mask_before_lock);
    ignore_write_signals();
    const int fd = open(lock_name, lock_flags, lock_mode);
    const int open_errno = errno;
    if (fd < 0)
        restore_signals();
    else
        mark_lock(fd);
    errno = open_errno;
    return fd;
}

void report_in_use(const char *lock_name)
{
    vlm_report_error(vlm_msg(VLM_TR("Error", "File is currently in use.\n  Please break\n      or wait until previous task has "
                         "finished\n      or remove file: %1", "%1 is a file name"), {vlm_bytes_arg(lock_name)}));
}

// Removes the lock file when its holder is provably gone and says so in one
// line. True when this process removed it.
bool take_over_stale_lock(const char *lock_name, vlm_lock_info *info)
{
    if (vlm_take_over_lock(lock_name, info) != 0)
        return false;
    vlm_report_error(vlm_msg(VLM_TR("Error", "Lock file %1 was left by process %2, which has ended; the lock, %3 s old, was taken over", "%1 is a file name, %2 a process id, %3 a number of seconds"), {vlm_bytes_arg(lock_name), vlm_number_arg(info->record.pid), vlm_number_arg(info->age)}));
    return true;
}

// Pauses between two lock attempts: from about 0.1 ms, doubling up to about
// 10 ms, each pause varied by up to a quarter so that waiting processes do
// not retry in step. An interrupt ends the pause early.
void pause_before_retry(long *delay_us, unsigned *seed)
{
    const long jitter = *delay_us / 4;
    const long pause = *delay_us - jitter + (jitter > 0 ? static_cast<long>(rand_r(seed) % (2 * jitter + 1)) : 0);
    struct timespec ts = {0, pause * 1000};
    nanosleep(&ts, nullptr);
    *delay_us = *delay_us * 2 > 10000 ? 10000 : *delay_us * 2;
}

// Waits while another process holds the lock file. Returns the new lock
// descriptor, or -1 when the user broke off the wait with SIGINT.
int wait_for_lock(const char *lock_name)
{
    // The handler is in place before the user is told to break, so that an
    // interrupt answering the message always ends the wait as a user break.
    break_flag = 0;
    void (*saved)(int) = signal(SIGINT, vlm_on_sigint);
    report_in_use(lock_name);

    long delay_us = 100;
    unsigned seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));
    int fd = -1;
    while (!break_flag) {
        fd = try_lock(lock_name);
        if (break_flag || fd >= 0)
            break;
        // A holder that dies while others wait leaves its lock for ever:
        // each failed attempt looks whether it is provably gone.
        vlm_lock_info info;
        if (take_over_stale_lock(lock_name, &info))
            delay_us = 100;
        else
            pause_before_retry(&delay_us, &seed);
    }
    const bool user_break = break_flag != 0;
    if (user_break && fd >= 0) {
        // The attempt that won the lock came too late: a run never leaves a
        // lock file of its own behind. The file goes before its flock does.
        remove(lock_name);
        close(fd);
        restore_signals();
        fd = -1;
    }
    break_flag = 1;
    signal(SIGINT, saved);

    if (user_break) {
        vlm_report_error(vlm_msg(VLM_TR("Error", "User break.\n  File is still in use.\n  Please wait until previous task has "
                             "finished\n      or remove file: %1", "%1 is a file name"), {vlm_bytes_arg(lock_name)}));
        return -1;
    }
    vlm_report_error(vlm_msg(VLM_TR("Error", "File is now available", "")));
    return fd;
}

}  // namespace

void vlm_on_sigint(int signal_number)
{
    if (signal_number == SIGINT)
        break_flag = 1;
}

namespace {

// Takes the lock: at once when it is free or its holder is provably gone;
// otherwise waits for it when wait is set, or returns VLM_LOCK_BUSY with
// *held_by describing the lock, printing nothing about it.
int lock_store(const char *lock_name, bool wait, vlm_lock_info *held_by)
{
    // A lock that exists at the attempt but is gone when looked at was just
    // released by its holder: the attempt is simply made again. The bound
    // stops on a name that can never be created, such as a dangling link.
    int fd = -1;
    int open_errno = 0;
    bool dangling_link = false;
    // The boot id and host name are read and kept now, so that writing the
    // record once the lock is held reads no file and allocates nothing.
    vlm_lock_record warm_up;
    vlm_own_lock_record(&warm_up);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fd = try_lock(lock_name);
        if (fd >= 0)
            return fd;
        open_errno = errno;
        if (path_exists(lock_name)) {
            // A lock whose holder is provably gone is removed and the attempt
            // made again; any other lock is waited for.
            if (take_over_stale_lock(lock_name, held_by))
                continue;
            if (wait)
                return wait_for_lock(lock_name);
            // The holder may have let go between the attempt and the look, or
            // another process may be taking a stale lock over right now.
            if (held_by->state == vlm_lock_absent || held_by->state == vlm_lock_gone)
                continue;
            return VLM_LOCK_BUSY;
        }
        if (open_errno != EEXIST)
            break;
        // A name that exists only as a link to nothing: exclusive creation
        // never follows it, so no attempt can ever succeed.
        struct stat st;
        if (lstat(lock_name, &st) == 0 && S_ISLNK(st.st_mode)) {
            dangling_link = true;
            break;
        }
    }
    vlm_report_error(vlm_msg(VLM_TR("Error", "Cannot open file :%1\n", "%1 is a file name"), {vlm_bytes_arg(lock_name)}));
    const vlm_arg reason =
        dangling_link
            ? vlm_text_arg(VLM_TR("Error", "the lock file name is a symbolic link, which a lock is never made through", ""))
            : vlm_errno_arg(open_errno);
    vlm_report_error(vlm_msg(VLM_TR("Error", "Reason is : %1\n", "%1 is a system message"), {reason}));
    return -1;
}

}  // namespace

int vlm_lock_store(const char *lock_name)
{
    vlm_lock_info held_by;
    return lock_store(lock_name, true, &held_by);
}

int vlm_lock_store_now(const char *lock_name, vlm_lock_info *held_by)
{
    return lock_store(lock_name, false, held_by);
}

int vlm_unlock_store(int lock_fd, const char *lock_name)
{
    // The file is removed before its descriptor is closed: closing drops the
    // flock, and a whole record under a free flock tells waiting processes
    // that the holder is gone, which must never be seen while the name still
    // stands for this lock. A file that cannot be removed is left with its
    // record, so the next run takes it over once this process has ended.
    int status = 0;
    const bool removed = remove(lock_name) == 0;
    int unlock_errno = errno;
    const bool closed = close(lock_fd) == 0;
    if (!closed)
        unlock_errno = errno;
    if (!closed || !removed) {
        vlm_report_error(vlm_msg(VLM_TR("Error", "Error unlocking transaction", "")));
        errno = unlock_errno;
        perror("");
        status = 1;
    }
    // Signals that arrived while the lock was held are delivered now.
    restore_signals();
    return status;
}
