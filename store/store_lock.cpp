#include "store/store_lock.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "app/console_output.h"
#include "store/vlm_store.h"
#include "common/util/file_status.h"

namespace {

// Written by the SIGINT handler, read afresh after every lock attempt.
volatile sig_atomic_t break_flag = 0;

// The signals held back while this process holds a lock, and the mask that
// was in force before.
sigset_t held_signals;
sigset_t mask_before_lock;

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
    const int fd = open(lock_name, lock_flags, lock_mode);
    const int open_errno = errno;
    if (fd < 0)
        sigprocmask(SIG_SETMASK, &mask_before_lock, nullptr);
    errno = open_errno;
    return fd;
}

void report_in_use(const char *lock_name)
{
    vlm_report_error(QCoreApplication::translate(
                         "Error",
                         "File is currently in use.\n  Please break\n      or wait until previous task has "
                         "finished\n      or remove file: %1",
                         "%1 is a file name")
                         .arg(QString::fromLocal8Bit(lock_name)));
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
        pause_before_retry(&delay_us, &seed);
    }
    const bool user_break = break_flag != 0;
    if (user_break && fd >= 0) {
        // The attempt that won the lock came too late: a run never leaves a
        // lock file of its own behind.
        close(fd);
        remove(lock_name);
        sigprocmask(SIG_SETMASK, &mask_before_lock, nullptr);
        fd = -1;
    }
    break_flag = 1;
    signal(SIGINT, saved);

    if (user_break) {
        vlm_report_error(QCoreApplication::translate(
                             "Error",
                             "User break.\n  File is still in use.\n  Please wait until previous task has "
                             "finished\n      or remove file: %1",
                             "%1 is a file name")
                             .arg(QString::fromLocal8Bit(lock_name)));
        return -1;
    }
    vlm_report_error(QCoreApplication::translate("Error", "File is now available"));
    return fd;
}

}  // namespace

void vlm_on_sigint(int signal_number)
{
    if (signal_number == SIGINT)
        break_flag = 1;
}

int vlm_lock_store(const char *lock_name)
{
    // A lock that exists at the attempt but is gone when looked at was just
    // released by its holder: the attempt is simply made again. The bound
    // stops on a name that can never be created, such as a dangling link.
    int fd = -1;
    int open_errno = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fd = try_lock(lock_name);
        if (fd >= 0)
            return fd;
        open_errno = errno;
        if (path_exists(lock_name))
            return wait_for_lock(lock_name);
        if (open_errno != EEXIST)
            break;
    }
    vlm_report_error(QCoreApplication::translate("Error", "Cannot open file :%1\n", "%1 is a file name")
                         .arg(QString::fromLocal8Bit(lock_name)));
    vlm_report_error(QCoreApplication::translate("Error", "Reason is : %1\n", "%1 is a system message")
                         .arg(QString::fromLocal8Bit(strerror(open_errno))));
    return -1;
}

int vlm_unlock_store(int lock_fd, const char *lock_name)
{
    // The descriptor is released even when close reports an error, so the
    // lock file is removed in either case: a lock left behind would stop
    // every later run although nobody holds the store.
    int status = 0;
    const bool closed = close(lock_fd) == 0;
    int unlock_errno = errno;
    const bool removed = remove(lock_name) == 0;
    if (closed)
        unlock_errno = errno;
    if (!closed || !removed) {
        vlm_report_error(QCoreApplication::translate("Error", "Error unlocking transaction"));
        errno = unlock_errno;
        perror("");
        status = 1;
    }
    // Signals that arrived while the lock was held are delivered now.
    sigprocmask(SIG_SETMASK, &mask_before_lock, nullptr);
    return status;
}
