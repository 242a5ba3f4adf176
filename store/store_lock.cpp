#include "store/store_lock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "report/printer_seam.h"
#include "store/login_name.h"
#include "store/stale_lock.h"
#include "store/store_leftovers.h"
#include "store/store_outcome.h"
#include "store/vlm_store.h"
#include "common/util/file_status.h"

// Design notes: how a run waits for the lock.
//
// 1. A holder keeps its lock file's flock (exclusive) from before the file
//    appears at the name until after it has left it (stale_lock.cpp). A
//    waiting run therefore opens the file standing at the name and asks for
//    its flock, exclusive, blocking: the kernel wakes it the moment the
//    holder lets go, so the lock never stands free while its waiters sleep
//    out a pause, and a wait costs a few system calls instead of an
//    attempt every few milliseconds.
// 2. A waiter that obtains the flock of a file no longer linked (its holder
//    removed the name, then closed) keeps that flock until its own lock is
//    gone (queue_fd). The runs that asked for the same flock after it stay
//    asleep behind it instead of all waking to compete for the name at
//    every release; each returns from its wait only when the run ahead of
//    it has finished. (A run that arrives while the name is free still
//    takes it first; the queued run then waits on that run's file.)
// 3. A waiter only ever holds the flock of a file that has left the name,
//    and only ever waits for the flock of a file that stood at the name
//    after that one left: the file waited for is always newer than any file
//    held, so no two waiters can wait for each other. A free flock on a file
//    still at the name (its holder ended without removing it, or it is not
//    a lock of ours) is let go at once and judged by the next attempt, as
//    any lock is; when that attempt cannot take it, the run polls as in
//    note 4, so waiters never spin on such a file.
// 4. A lock that cannot be opened or flocked (another user's, or on a file
//    system without flocks) is polled: attempts with pauses from about
//    0.1 ms, doubling up to about 10 ms.
// 5. A timer ticks every 10 ms while a run waits (SIGURG, whose default is
//    to be ignored, so that a tick left pending afterwards is harmless). A
//    tick interrupts the blocked flock so that the run can check the wait
//    that OBRAN_VLM_WAIT allows, and whether the name still stands for the
//    file it waits on (a holder on another host, whose release no local
//    flock sees). SIGINT and the tick are let through only while the run
//    blocks or pauses, never during an attempt or a message, whose calls
//    would otherwise fail with EINTR.
// 6. A lock whose holder has ended but that this user may not remove (a
//    sticky directory: stale_lock.cpp, note 8) can only go when its owner,
//    or root, removes it; no attempt of this run can change that. It is
//    said once, with whom, and the run waits for it no longer than
//    OBRAN_VLM_WAIT allows; without a bound it gives up at once, as a wait
//    that ran out does (the measure is not stored), instead of trying for
//    ever. While it waits it polls (note 4): the file's flock is free, so
//    blocking for it would return at once, again and again.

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

// The lock this process holds (its descriptor was handed to the caller),
// so that the unlock can check that the name still stands for it.
vlm_lock_file held_lock;

// One attempt at the lock: own is put at the lock name by an exclusive
// link, or, when the lock found there may be taken (its holder provably
// gone, or break_age allows), in its place (stale_lock.h). The signals are
// held back before the attempt, so that no interrupt can fall between the
// moment own stands at the name and holding them; when the attempt fails
// they are let through again at once. Returns the held descriptor (own is
// then spent), or -1 with errno set (EEXIST: another lock stands there) and
// *found describing that lock when it was examined.
int try_lock(const char *lock_name, vlm_lock_file *own, bool take_over, int64_t break_age, vlm_lock_info *found)
{
    sigemptyset(&held_signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&held_signals, s);
    sigprocmask(SIG_BLOCK, &held_signals, &mask_before_lock);
    *found = vlm_lock_info();
    found->state = vlm_lock_alive;
    bool held = vlm_lock_file_publish(own, lock_name) == 0;
    int attempt_errno = errno;
    if (!held && attempt_errno == EEXIST && take_over && path_exists(lock_name)) {
        held = vlm_take_over_lock(lock_name, own, break_age, found) == 0;
        attempt_errno = EEXIST;
        // A lock left behind means a run was killed: its temporaries, if it
        // made any, go too (a rare road, so the directory is read only here).
        if (held && vlm_remove_leftovers(own->directory) != 0) {
            // An unreadable directory keeps them; nothing else depends on it.
        }
    }
    if (!held) {
        sigprocmask(SIG_SETMASK, &mask_before_lock, nullptr);
        errno = attempt_errno;
        return -1;
    }
    // Nothing is written between the link and here, so the write signals
    // need changing only once the lock is held.
    ignore_write_signals();
    held_lock = *own;
    held_lock.temporary = nullptr;
    held_lock.directory = nullptr;
    return vlm_lock_file_release_fd(own);
}

void report_in_use(const char *lock_name)
{
    vlm_report_message(vlm_msg(VLM_TR("Error",
                                    "File is currently in use.\n  Please break\n      or wait until previous task has "
                                    "finished\n      or remove file: %1",
                                    "%1 is a file name"),
                             {vlm_bytes_arg(lock_name)}));
}

// Tells that the lock just taken replaced one whose holder is provably gone.
// A lock broken on request is told by the one who asked.
void tell_take_over(const char *lock_name, const vlm_lock_info &info)
{
    if (info.state != vlm_lock_gone)
        return;
    vlm_report_message(vlm_msg(
        VLM_TR("Error", "Lock file %1 was left by process %2, which has ended; the lock, %3 s old, was taken over",
               "%1 is a file name, %2 a process id, %3 a number of seconds"),
        {vlm_bytes_arg(lock_name), vlm_number_arg(info.record.pid), vlm_number_arg(info.age)}));
}

// Says once why a waiting run can neither judge nor remove the lock.
void tell_unjudgeable(const char *lock_name, const vlm_lock_info &info, bool *told)
{
    if (*told || info.state != vlm_lock_unknown || info.reason != vlm_lock_unreadable)
        return;
    *told = true;
    vlm_report_message(vlm_msg(VLM_TR("Error",
                                    "Lock file %1 cannot be opened by this user (%2), so whether its holder has "
                                    "ended cannot be judged here; this run waits until it is removed",
                                    "%1 is a file name, %2 a system message"),
                             {vlm_bytes_arg(lock_name), vlm_errno_arg(info.open_error)}));
}

// Whether the lock found is one whose holder has ended but that this
// process may not remove (design note 6).
bool is_stuck(const vlm_lock_info &info)
{
    return info.state == vlm_lock_gone && !info.removable;
}

// The name of user uid from the user file, or its number.
void owner_text(uid_t uid, char *text, size_t size)
{
    if (vlm_login_name_from_files(uid, "/etc/nsswitch.conf", "/etc/passwd", text, size) != 0)
        snprintf(text, size, "%lu", static_cast<unsigned long>(uid));
}

// Says once that the lock's holder has ended but that this user cannot
// remove it, and who can.
void tell_stuck(const char *lock_name, const vlm_lock_info &info, bool *told)
{
    if (*told || !is_stuck(info))
        return;
    *told = true;
    char owner[256];
    owner_text(info.owner, owner, sizeof owner);
    vlm_report_message(vlm_msg(VLM_TR("Error",
                                    "Lock file %1 was left by process %2, which has ended, but this user cannot "
                                    "remove it: it belongs to user %3 and its directory is sticky; only user %3 "
                                    "(with vlm_dump --repair) or root can remove it",
                                    "%1 is a file name, %2 a process id, %3 a user name; vlm_dump --repair is a "
                                    "command"),
                             {vlm_bytes_arg(lock_name), vlm_number_arg(info.record.pid), vlm_bytes_arg(owner)}));
}

// Says that the run gives up on a lock it cannot take over, without a bound
// to wait for its owner.
void tell_gave_up_stuck(const char *lock_name)
{
    vlm_note_outcome(VLM_OUTCOME_BUSY);
    vlm_report_message(vlm_msg(VLM_TR("Error",
                                    "Gave up on lock file %1, which this user cannot take over: the measure was "
                                    "not stored (OBRAN_VLM_WAIT=SECONDS waits that long for it to be removed)",
                                    "%1 is a file name; OBRAN_VLM_WAIT is an environment variable name, SECONDS "
                                    "stands for a number"),
                             {vlm_bytes_arg(lock_name)}));
}

// How long a run may wait for a busy store: OBRAN_VLM_WAIT, in seconds.
struct wait_limit {
    bool bounded = false;
    double seconds = 0;
    const char *text = nullptr;  // the variable's value as set
};

// The wait set by vlm_set_lock_wait, read in place of OBRAN_VLM_WAIT.
const char *wait_override = nullptr;

// Whether this process has said that OBRAN_VLM_WAIT is not a number of
// seconds: a process that waits for a lock more than once says it once.
bool told_malformed_wait = false;

// Reads OBRAN_VLM_WAIT: unset or empty, no bound; a decimal number of
// seconds (digits, with an optional fraction), that bound. A value that is
// not a number of seconds (a typo in a launcher: "30s", " 5", "1e1") is
// reported once per process and taken as 0: a free store is written at
// once, a busy one given up at once, so that a typo never costs the
// measure of a store nobody holds.
void read_wait_limit(wait_limit *limit)
{
    *limit = wait_limit();
    const char *text = wait_override != nullptr ? wait_override : getenv("OBRAN_VLM_WAIT");
    if (text == nullptr || text[0] == '\0')
        return;
    double seconds = 0;
    const char *p = text;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true)
        seconds = seconds * 10 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, digits = true, scale /= 10)
            seconds += (*p - '0') * scale;
    }
    if (!digits || *p != '\0' || seconds > 1e9) {
        if (!told_malformed_wait)
            vlm_report_message(vlm_msg(VLM_TR("Error",
                                            "OBRAN_VLM_WAIT is not a number of seconds: %1",
                                            "OBRAN_VLM_WAIT is an environment variable name; %1 is its value"),
                                     {vlm_bytes_arg(text)}));
        told_malformed_wait = true;
        // The give-up message names the bound applied, not the typo.
        seconds = 0;
        text = "0";
    }
    limit->bounded = true;
    limit->seconds = seconds;
    limit->text = text;
}

double seconds_since(const struct timespec &start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// The older lock file whose flock this waiting run obtained when its holder
// let go (design note 2), held until this run's own lock is gone; -1 when
// none.
int queue_fd = -1;

// Lets go of the older lock file held since the wait, which wakes the run
// waiting behind this one.
void leave_queue()
{
    if (queue_fd >= 0)
        close(queue_fd);
    queue_fd = -1;
}

// Removes the lock name when it still stands for this process's held lock,
// then closes the lock's descriptor (dropping the flock), then lets go of
// the file held since the wait, if any. Sets *ours to whether the name was
// this process's, *removed to whether it was removed. 0 when all went well;
// 1 with errno set by the failing call.
int release_lock(int lock_fd, const char *lock_name, bool *ours, bool *removed)
{
    // The file leaves the name before its descriptor is closed: closing
    // drops the flock, and a whole record under a free flock tells waiting
    // processes that the holder is gone, which must never be seen while the
    // name still stands for this lock. A name that no longer stands for it
    // (someone removed it by hand, and another lock stands there now) is
    // never removed.
    *ours = held_lock.fd != lock_fd || vlm_lock_file_is_at(held_lock, lock_name);
    *removed = *ours && remove(lock_name) == 0;
    int release_errno = errno;
    const bool closed = close(lock_fd) == 0;
    if (!closed)
        release_errno = errno;
    if (held_lock.fd == lock_fd)
        held_lock = vlm_lock_file();
    leave_queue();
    errno = release_errno;
    return closed && *removed ? 0 : 1;
}

// The tick of a waiting run only has to interrupt a blocked call.
void on_tick(int) {}

const long first_pause_us = 100;
const long last_pause_us = 10000;
const long tick_ns = 10 * 1000 * 1000;

// What a waiting run keeps between its attempts.
struct lock_wait {
    const char *lock_name = nullptr;
    const wait_limit *limit = nullptr;
    struct timespec start = {};
    sigset_t before;          // the signal mask before the wait
    sigset_t attempting;      // during attempts and messages: SIGINT and the tick held
    sigset_t sleeping;        // while blocked or paused: as before, the tick let through
    struct sigaction int_before = {};
    struct sigaction tick_before = {};
    int timer = -1;           // the kernel's timer id; -1: none, so a flock is never waited for
    long delay_us = first_pause_us;  // the next polling pause
    unsigned seed = 0;
    bool poll_next = false;   // the next wait polls (design note 3)
};

// Whether the wait that OBRAN_VLM_WAIT allows has run out.
bool wait_is_over(const lock_wait &w)
{
    return w.limit->bounded && w.limit->seconds - seconds_since(w.start) <= 0;
}

// Puts SIGINT's handler (without restarting interrupted calls) and the
// tick in place, with both held (design note 5).
void start_waiting(lock_wait *w, const char *lock_name, const wait_limit &limit)
{
    w->lock_name = lock_name;
    w->limit = &limit;
    clock_gettime(CLOCK_MONOTONIC, &w->start);
    w->seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));

    sigemptyset(&w->attempting);
    sigaddset(&w->attempting, SIGINT);
    sigaddset(&w->attempting, SIGURG);
    sigprocmask(SIG_BLOCK, &w->attempting, &w->before);
    sigprocmask(SIG_SETMASK, nullptr, &w->attempting);
    w->sleeping = w->before;
    sigdelset(&w->sleeping, SIGURG);

    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = vlm_on_sigint;
    sigaction(SIGINT, &action, &w->int_before);
    action.sa_handler = on_tick;
    sigaction(SIGURG, &action, &w->tick_before);

    // The timer is made through the system calls themselves: the C
    // library's timer_create also brings in its machinery for timers that
    // start threads, about 70 KB of a static vlm_add. The kernel's timer id
    // is an int, and the tick goes to this thread alone.
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGURG;
    event._sigev_un._tid = gettid();
    int timer = -1;
    if (syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &timer) != 0)
        return;
    const struct itimerspec every = {{0, tick_ns}, {0, tick_ns}};
    if (syscall(SYS_timer_settime, timer, 0, &every, nullptr) != 0) {
        syscall(SYS_timer_delete, timer);
        return;
    }
    w->timer = timer;
}

// Stops the tick and puts back the handlers and the mask of before the
// wait; with held set, the signals held with the lock stay held until it
// is gone. Ticks and an interrupt still pending reach this wait's handlers
// first, never the ones put back.
void stop_waiting(lock_wait *w, bool held)
{
    if (w->timer >= 0)
        syscall(SYS_timer_delete, w->timer);
    sigset_t after = w->before;
    if (held) {
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&after, s);
        mask_before_lock = w->before;
    }
    sigprocmask(SIG_SETMASK, &after, nullptr);
    sigaction(SIGURG, &w->tick_before, nullptr);
    sigaction(SIGINT, &w->int_before, nullptr);
}

// Sleeps for a polling pause (design note 4), SIGINT and the tick let
// through: from about 0.1 ms, doubling up to about 10 ms, each pause varied
// by up to a quarter so that waiting processes do not retry in step, and
// never past the end of the allowed wait.
void poll_pause(lock_wait *w)
{
    const long jitter = w->delay_us / 4;
    long pause = w->delay_us - jitter + (jitter > 0 ? static_cast<long>(rand_r(&w->seed) % (2 * jitter + 1)) : 0);
    const double left = w->limit->bounded ? w->limit->seconds - seconds_since(w->start) : 1.0;
    if (left * 1e6 < static_cast<double>(pause))
        pause = left > 0 ? static_cast<long>(left * 1e6) + 1 : 0;
    struct timespec ts = {pause / 1000000, (pause % 1000000) * 1000};
    if (!break_flag)
        ppoll(nullptr, 0, &ts, &w->sleeping);
    w->delay_us = w->delay_us * 2 > last_pause_us ? last_pause_us : w->delay_us * 2;
}

// Blocks for the flock of the lock file open on fd (st: its identity), the
// interrupt and the tick let through. True once this run holds the flock;
// false when the user broke the wait, the allowed wait ran out, or the name
// no longer stands for the file; false with *unusable set when the flock
// cannot be waited for here.
bool block_for_flock(lock_wait *w, int fd, const struct stat &st, bool *unusable)
{
    for (;;) {
        // An interrupt let through by the mask has run its handler before
        // the flag is read; one that comes after is cut short by a tick.
        sigprocmask(SIG_SETMASK, &w->sleeping, nullptr);
        const int taken = break_flag ? -1 : flock(fd, LOCK_EX);
        const int flock_errno = taken == 0 || break_flag ? EINTR : errno;
        sigprocmask(SIG_SETMASK, &w->attempting, nullptr);
        if (taken == 0)
            return true;
        if (flock_errno != EINTR) {
            *unusable = true;
            return false;
        }
        if (break_flag || wait_is_over(*w))
            return false;
        struct stat now;
        if (lstat(w->lock_name, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
            return false;
    }
}

// Waits until the next attempt at the lock is worth making (design notes
// 1 to 4): blocks for the flock of the lock file at the name, keeping it
// when its holder has let go, or polls.
void wait_turn(lock_wait *w)
{
    if (!w->poll_next && w->timer >= 0) {
        const int fd = open(w->lock_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            return;  // the holder has just let go
        struct stat st;
        bool unusable = true;
        bool taken = false;
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            unusable = false;
            taken = block_for_flock(w, fd, st, &unusable);
        }
        if (taken && fstat(fd, &st) == 0 && st.st_nlink == 0) {
            leave_queue();
            queue_fd = fd;
            w->delay_us = first_pause_us;
            return;
        }
        if (fd >= 0)
            close(fd);
        // A free flock on a file still at the name: the next attempt judges
        // it, and if it cannot take it the wait after that one polls.
        w->poll_next = taken;
        if (!unusable)
            return;
    }
    w->poll_next = false;
    poll_pause(w);
}

enum wait_end { wait_held, wait_break, wait_timeout, wait_stuck };

// Waits while another process holds the lock file, taking over a lock whose
// holder is provably gone. Returns the new lock descriptor, or -1 when the
// user broke off the wait with SIGINT, the allowed wait ran out, or the
// lock cannot be taken over by this user and no wait is allowed (design
// note 6). *told_stuck: whether that lock was already told.
int wait_for_lock(const char *lock_name, vlm_lock_file *own, const wait_limit &limit, bool *told_stuck)
{
    // The handler is in place before the user is told to break, so that an
    // interrupt answering the message always ends the wait as a user break:
    // one held during the message runs the handler before any attempt.
    break_flag = 0;
    lock_wait w;
    start_waiting(&w, lock_name, limit);
    // A lock that only its owner can remove was told as such: breaking or
    // waiting for the previous task is no advice for it.
    if (!*told_stuck)
        report_in_use(lock_name);
    sigprocmask(SIG_SETMASK, &w.sleeping, nullptr);
    sigprocmask(SIG_SETMASK, &w.attempting, nullptr);

    int fd = -1;
    bool told_unjudgeable = false;
    wait_end end = wait_held;
    while (!break_flag) {
        // A holder that dies while others wait leaves its lock behind: each
        // attempt looks whether it is provably gone, and takes it if so.
        vlm_lock_info info;
        fd = try_lock(lock_name, own, true, -1, &info);
        if (fd >= 0)
            tell_take_over(lock_name, info);
        if (break_flag || fd >= 0)
            break;
        tell_unjudgeable(lock_name, info, &told_unjudgeable);
        tell_stuck(lock_name, info, told_stuck);
        if (is_stuck(info) && !limit.bounded) {
            end = wait_stuck;
            break;
        }
        if (wait_is_over(w)) {
            end = wait_timeout;
            break;
        }
        if (is_stuck(info))
            w.poll_next = true;
        wait_turn(&w);
    }
    if (break_flag && end == wait_held)
        end = wait_break;
    if (end != wait_held && fd >= 0) {
        // The attempt that won the lock came too late: a run never leaves a
        // lock file of its own behind. The file goes before its flock does.
        bool ours = false, removed = false;
        release_lock(fd, lock_name, &ours, &removed);
        restore_signals();
        fd = -1;
    }
    if (fd < 0)
        leave_queue();
    stop_waiting(&w, fd >= 0);
    break_flag = 1;

    if (end == wait_break) {
        vlm_report_message(vlm_msg(VLM_TR("Error",
                                        "User break.\n  File is still in use.\n  Please wait until previous task has "
                                        "finished\n      or remove file: %1",
                                        "%1 is a file name"),
                                 {vlm_bytes_arg(lock_name)}));
        return -1;
    }
    if (end == wait_stuck) {
        tell_gave_up_stuck(lock_name);
        return -1;
    }
    if (end == wait_timeout) {
        vlm_note_outcome(VLM_OUTCOME_BUSY);
        vlm_report_message(vlm_msg(VLM_TR("Error",
                                        "Gave up waiting for lock file %1 after %2 s (OBRAN_VLM_WAIT): the measure "
                                        "was not stored",
                                        "%1 is a file name, %2 a number of seconds; OBRAN_VLM_WAIT is an "
                                        "environment variable name"),
                                 {vlm_bytes_arg(lock_name), vlm_bytes_arg(limit.text)}));
        return -1;
    }
    vlm_report_message(vlm_msg(VLM_TR("Error", "File is now available", "")));
    return fd;
}

}  // namespace

void vlm_on_sigint(int signal_number)
{
    if (signal_number == SIGINT)
        break_flag = 1;
}

namespace {

// Reports that the lock file cannot be made, with the reason; a system
// that ran out of memory is noted so.
int report_cannot_lock(const char *lock_name, const vlm_arg &reason)
{
    if (reason.kind == VLM_ARG_ERRNO && reason.error_number == ENOMEM)
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
    vlm_report_message(
        vlm_msg(VLM_TR("Error", "Cannot open file :%1\n", "%1 is a file name"), {vlm_bytes_arg(lock_name)}));
    vlm_report_message(vlm_msg(VLM_TR("Error", "Reason is : %1\n", "%1 is a system message"), {reason}));
    return -1;
}

// Takes the lock: at once when it is free or its holder is provably gone
// (or, with break_age >= 0, when it may be broken); otherwise waits for it
// when wait is set, or returns VLM_LOCK_BUSY with *held_by describing the
// lock, printing nothing about it.
int lock_store(const char *lock_name, bool wait, int64_t break_age, vlm_lock_info *held_by)
{
    wait_limit limit;
    if (wait)
        read_wait_limit(&limit);
    // This run's own lock file, whole before it can ever be seen at the name.
    vlm_lock_file own;
    if (vlm_lock_file_build(lock_name, &own) != 0)
        return report_cannot_lock(lock_name, vlm_errno_arg(errno));

    // A lock that exists at the attempt but is gone when looked at was just
    // released by its holder: the attempt is simply made again. The bound
    // stops on a name that can never be made, such as a dangling link.
    int fd = -1;
    int attempt_errno = 0;
    bool dangling_link = false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fd = try_lock(lock_name, &own, true, break_age, held_by);
        if (fd >= 0) {
            tell_take_over(lock_name, *held_by);
            return fd;
        }
        attempt_errno = errno;
        if (path_exists(lock_name)) {
            if (wait) {
                // A lock this user cannot take over is said at once; without a
                // bound the run gives up on it without waiting (design note 6).
                bool told_stuck = false;
                tell_stuck(lock_name, *held_by, &told_stuck);
                if (told_stuck && !limit.bounded) {
                    vlm_lock_file_close(&own);
                    tell_gave_up_stuck(lock_name);
                    return -1;
                }
                fd = wait_for_lock(lock_name, &own, limit, &told_stuck);
                vlm_lock_file_close(&own);
                return fd;
            }
            // The holder may have let go between the attempt and the look, or
            // another process may be taking a stale lock over right now. A
            // gone holder's lock that this process may not remove stays.
            if (held_by->state == vlm_lock_absent || (held_by->state == vlm_lock_gone && held_by->removable))
                continue;
            vlm_lock_file_close(&own);
            return VLM_LOCK_BUSY;
        }
        if (attempt_errno != EEXIST)
            break;
        // A name that exists only as a link to nothing: a link is never made
        // through it, so no attempt can ever succeed.
        struct stat st;
        if (lstat(lock_name, &st) == 0 && S_ISLNK(st.st_mode)) {
            dangling_link = true;
            break;
        }
    }
    vlm_lock_file_close(&own);
    return report_cannot_lock(
        lock_name, dangling_link ? vlm_text_arg(VLM_TR("Error",
                                                       "the lock file name is a symbolic link, which a lock is "
                                                       "never made through",
                                                       ""))
                                 : vlm_errno_arg(attempt_errno));
}

}  // namespace

void vlm_set_lock_wait(const char *seconds)
{
    wait_override = seconds;
}

int vlm_lock_store(const char *lock_name)
{
    vlm_lock_info held_by;
    return lock_store(lock_name, true, -1, &held_by);
}

int vlm_lock_store_now(const char *lock_name, vlm_lock_info *held_by)
{
    return lock_store(lock_name, false, -1, held_by);
}

int vlm_lock_store_breaking(const char *lock_name, int64_t break_age, vlm_lock_info *held_by)
{
    return lock_store(lock_name, false, break_age, held_by);
}

int vlm_unlock_store(int lock_fd, const char *lock_name)
{
    // A file that cannot be removed is left with its record, so the next run
    // takes it over once this process has ended.
    bool ours = false, removed = false;
    int status = 0;
    if (release_lock(lock_fd, lock_name, &ours, &removed) != 0) {
        const int unlock_errno = errno;
        if (!ours) {
            vlm_report_message(vlm_msg(VLM_TR("Error",
                                            "Lock file %1 was removed or replaced by another process while this run "
                                            "held it: the store may have had two writers at once (check it with "
                                            "vlm_dump --check); a lock file must never be removed by hand",
                                            "%1 is a file name; vlm_dump --check is a command"),
                                     {vlm_bytes_arg(lock_name)}));
        } else {
            vlm_report_message(vlm_msg(VLM_TR("Error", "Error unlocking transaction", "")));
            errno = unlock_errno;
            perror("");
        }
        status = 1;
    }
    // Signals that arrived while the lock was held are delivered now.
    restore_signals();
    return status;
}
