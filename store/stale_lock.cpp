#include "store/stale_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Design notes: why a take-over never removes a live lock.
//
// 1. A file appears at the lock name only whole: a maker links (or
//    exchanges) a file whose record it has written and whose flock it
//    holds (lock_file.h). No empty or record-less file of ours is ever seen
//    there.
// 2. A holder keeps its flock until after its file has left the name (the
//    unlock removes the name, then closes). So a whole record of this
//    kernel under a free flock, still at the name (link count above 0),
//    proves that its holder has ended.
// 3. A take-over examines the file through one open descriptor and holds
//    its flock, taken without waiting, until it is done; the inode cannot be
//    freed and its number reused meanwhile, and no second take-over can
//    hold the same flock at the same time. A look that takes nothing over
//    (vlm_inspect_lock) takes a shared flock and lets it go at once: a free
//    flock on a file at the name cannot be taken again by its holder, so
//    the answer stays true after the flock is let go.
// 4. A take-over never removes the lock name. It exchanges the name with
//    its own whole lock (renameat2 RENAME_EXCHANGE): atomically, its own
//    lock stands at the name and the file that stood there at that very
//    instant is under the take-over's private name. If that file is the one
//    it examined (same device and inode), it removes it by the private
//    name: exactly what it judged. Anything else (a person removed the
//    examined lock and another run put its lock there in between) is
//    exchanged back while the take-over's own lock, which is live and held,
//    still stands at the name; in between no other run could take the name,
//    since a live lock stood there.
// 5. A second take-over of the same stale file either fails to take its
//    flock (and judges it alive for now), or takes it once the first has
//    finished and finds the file no longer linked: absent.
// 6. On a file system without the exchange (NFS), the take-over checks that
//    the name still refers to the examined inode, removes the name, and then
//    competes for it as any run does. Only a person removing the lock by hand
//    within that instant could make it remove another lock there.

namespace {

// Looks at the lock file open on fd: its record, its age and its state.
// holds_flock says whether this process obtained the flock of that inode.
void judge(int fd, const struct stat &st, bool holds_flock, vlm_lock_info *info)
{
    unsigned char bytes[VLM_LOCK_RECORD_SIZE + 1];
    const ssize_t n = S_ISREG(st.st_mode) ? pread(fd, bytes, sizeof bytes, 0) : -1;
    info->has_record = n > 0 && vlm_decode_lock_record(bytes, static_cast<size_t>(n), &info->record);
    info->owner = st.st_uid;
    const int64_t now = static_cast<int64_t>(time(nullptr));
    info->age = vlm_lock_age(now, info->has_record ? info->record.created : static_cast<int64_t>(st.st_mtime));

    const char *host = vlm_this_host();
    const char *boot = vlm_this_boot_id();
    info->same_host = info->has_record && host[0] != '\0' && strcmp(info->record.host, host) == 0;
    if (!info->has_record) {
        info->state = vlm_lock_unknown;
        info->reason = vlm_lock_no_record;
    } else if (boot[0] == '\0' || info->record.boot_id[0] == '\0') {
        info->state = vlm_lock_unknown;
        info->reason = vlm_lock_no_boot_id;
    } else if (strcmp(info->record.boot_id, boot) == 0) {
        // The same kernel: its flock tells, whatever host name the holder
        // had (a container has its own).
        info->state = holds_flock ? vlm_lock_gone : vlm_lock_alive;
    } else if (info->same_host) {
        // A lock of another boot of this machine: its holder ended when the
        // machine restarted.
        info->state = vlm_lock_gone;
    } else {
        info->state = vlm_lock_unknown;
        info->reason = vlm_lock_other_host;
    }
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Puts own at lock_name in place of the examined file (notes 4 and 6).
// True when own stands there and the examined file is gone from the name.
// Own keeps its private name until it stands at the lock name (an unnamed
// file once linked and unlinked again could not be linked any more).
bool replace_examined(const char *lock_name, const struct stat &examined, vlm_lock_file *own)
{
    if (vlm_lock_file_name_privately(own) != 0)
        return false;
    if (renameat2(AT_FDCWD, own->temporary, AT_FDCWD, lock_name, RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT)
            return vlm_lock_file_publish(own, lock_name) == 0;  // the name is free: compete for it
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        struct stat named;
        if (lstat(lock_name, &named) != 0 || !same_file(named, examined) || unlink(lock_name) != 0)
            return false;
        return vlm_lock_file_publish(own, lock_name) == 0;
    }
    struct stat displaced;
    if (lstat(own->temporary, &displaced) == 0 && same_file(displaced, examined)) {
        // The examined file, and only it, is removed: by the private name.
        // Own now has the lock name alone.
        vlm_lock_file_drop_name(own);
        return true;
    }
    // Another lock stood at the name: it goes back, and own returns to its
    // private name.
    if (vlm_lock_file_is_at(*own, lock_name) &&
        renameat2(AT_FDCWD, own->temporary, AT_FDCWD, lock_name, RENAME_EXCHANGE) == 0)
        return false;
    // Own was moved away meanwhile: the private name keeps what it holds
    // (never removed here), and own is made afresh.
    free(own->temporary);
    own->temporary = nullptr;
    char *lock_name_copy = strdup(lock_name);
    vlm_lock_file_close(own);
    if (lock_name_copy != nullptr)
        vlm_lock_file_build(lock_name_copy, own);
    free(lock_name_copy);
    return false;
}

// Examines lock_name and, when own is given and the lock may be taken,
// puts own in its place. Returns true when own now stands at the name.
bool examine(const char *lock_name, vlm_lock_file *own, int64_t break_age, vlm_lock_info *info)
{
    *info = vlm_lock_info();
    const int fd = open(lock_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int open_error = errno;
        struct stat st;
        if (open_error == ENOENT || lstat(lock_name, &st) != 0) {
            info->state = vlm_lock_absent;
        } else {
            // There, but not ours to open (another user's file, a link).
            info->state = vlm_lock_unknown;
            info->reason = open_error == EACCES || open_error == EPERM ? vlm_lock_unreadable : vlm_lock_no_record;
            info->open_error = open_error;
            info->owner = st.st_uid;
            info->age = vlm_lock_age(static_cast<int64_t>(time(nullptr)), static_cast<int64_t>(st.st_mtime));
        }
        return false;
    }
    bool taken = false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        info->state = vlm_lock_unknown;
        info->reason = vlm_lock_no_record;
    } else {
        // A look that changes nothing only tests the flock: a shared one,
        // let go at once, so that even a look stopped right here (Ctrl-Z on
        // a listing) keeps no flock that a take-over would find held.
        const bool holds_flock =
            S_ISREG(st.st_mode) && flock(fd, (own == nullptr ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
        if (holds_flock && own == nullptr)
            flock(fd, LOCK_UN);
        // A holder removes its file before it drops the flock: a flock
        // free on a file no longer linked is a lock released as it should
        // be, between the open above and the flock, not one left behind.
        struct stat now;
        if (holds_flock && fstat(fd, &now) == 0 && now.st_nlink == 0)
            info->state = vlm_lock_absent;
        else
            judge(fd, st, holds_flock, info);
        info->flock_free = holds_flock;
        const bool may_take = holds_flock && (info->state == vlm_lock_gone ||
                                              (break_age >= 0 && info->state == vlm_lock_unknown &&
                                               info->age >= break_age));
        if (own != nullptr && may_take)
            taken = replace_examined(lock_name, st, own);
    }
    // Closing drops the flock, after the replacement.
    close(fd);
    return taken;
}

}  // namespace

int64_t vlm_lock_age(int64_t now, int64_t then)
{
    if (then >= now)
        return 0;
    int64_t age = 0;
    return __builtin_sub_overflow(now, then, &age) ? INT64_MAX : age;
}

void vlm_inspect_lock(const char *lock_name, vlm_lock_info *info)
{
    examine(lock_name, nullptr, -1, info);
}

int vlm_take_over_lock(const char *lock_name, vlm_lock_file *own, int64_t break_age, vlm_lock_info *info)
{
    return examine(lock_name, own, break_age, info) ? 0 : 1;
}
