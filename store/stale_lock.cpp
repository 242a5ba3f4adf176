#include "store/stale_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// This boot's id, read once. It is opened with openat and closed with
// close_range rather than the program's own open and close, so that a run
// makes the same counted I/O calls as before the record existed (the
// fault-injection builds wrap and number open and close).
const char *this_boot_id()
{
    static char boot_id[VLM_LOCK_BOOT_ID_SIZE + 1];
    static bool read_once = false;
    if (!read_once) {
        read_once = true;
        const int fd = openat(AT_FDCWD, "/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
        ssize_t n = -1;
        if (fd >= 0) {
            do {
                n = read(fd, boot_id, VLM_LOCK_BOOT_ID_SIZE);
            } while (n < 0 && errno == EINTR);
            close_range(static_cast<unsigned>(fd), static_cast<unsigned>(fd), 0);
        }
        // The id is the file's first line; one that fills the field without
        // ending is no id.
        boot_id[n > 0 ? n : 0] = '\0';
        char *end = strchr(boot_id, '\n');
        if (end != nullptr)
            *end = '\0';
        else if (n == VLM_LOCK_BOOT_ID_SIZE)
            boot_id[0] = '\0';
    }
    return boot_id;
}

const char *this_host()
{
    static char host[VLM_LOCK_HOST_SIZE + 1];
    if (host[0] == '\0' && gethostname(host, VLM_LOCK_HOST_SIZE) != 0)
        host[0] = '\0';
    host[VLM_LOCK_HOST_SIZE] = '\0';
    return host;
}

// Looks at the lock file open on fd: its record, its age and its state.
// holds_flock says whether this process obtained the flock of that inode.
void judge(int fd, const struct stat &st, bool holds_flock, vlm_lock_info *info)
{
    unsigned char bytes[VLM_LOCK_RECORD_SIZE + 1];
    const ssize_t n = S_ISREG(st.st_mode) ? pread(fd, bytes, sizeof bytes, 0) : -1;
    info->has_record = n > 0 && vlm_decode_lock_record(bytes, static_cast<size_t>(n), &info->record);
    const int64_t now = static_cast<int64_t>(time(nullptr));
    info->age = now - (info->has_record ? info->record.created : static_cast<int64_t>(st.st_mtime));
    if (info->age < 0)
        info->age = 0;

    const char *host = this_host();
    const char *boot = this_boot_id();
    if (!info->has_record) {
        info->state = vlm_lock_unknown;
        info->reason = vlm_lock_no_record;
    } else if (host[0] == '\0' || strcmp(info->record.host, host) != 0) {
        info->state = vlm_lock_unknown;
        info->reason = vlm_lock_other_host;
    } else if (holds_flock || (boot[0] != '\0' && strcmp(info->record.boot_id, boot) != 0)) {
        // A live holder keeps the flock from before it writes the record
        // until after it removes the file, so a free flock under a whole
        // record means the holder has ended; a lock of another boot was
        // held by a process of a machine that has since restarted.
        info->state = vlm_lock_gone;
    } else {
        info->state = vlm_lock_alive;
    }
}

// Examines lock_name and, when remove_if_gone is set and the holder is
// provably gone, removes it. Returns true when this call removed the file.
//
// Why several processes may do this at once without ever removing a live
// lock: the decision and the removal are both made while this process holds
// the flock of the very inode it examined (opened once, here). A live holder
// owns that flock from before its record exists until after its file is
// removed, so holding it with a whole record under it proves the holder
// ended. Before removing, the name is checked to still refer to that inode
// (same device and inode number): the inode cannot be freed and its number
// reused while it is open here, and only a process holding its flock ever
// removes that name, so between the check and the removal nobody else can
// remove it or put a new lock in its place. A lock created since then is a
// new inode, which fails the check and is left alone. A second process
// that examined the same stale inode either fails to get the flock (and
// removes nothing) or gets it after the removal and finds the name gone or
// pointing at another inode.
bool examine(const char *lock_name, bool remove_if_gone, vlm_lock_info *info)
{
    *info = vlm_lock_info();
    const int fd = open(lock_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat st;
        if (errno == ENOENT || lstat(lock_name, &st) != 0) {
            info->state = vlm_lock_absent;
        } else {
            // There, but unreadable (another user's file, a link): never ours to judge.
            info->state = vlm_lock_unknown;
            info->reason = vlm_lock_no_record;
            info->age = static_cast<int64_t>(time(nullptr)) - static_cast<int64_t>(st.st_mtime);
        }
        return false;
    }
    bool removed = false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        info->state = vlm_lock_unknown;
        info->reason = vlm_lock_no_record;
    } else {
        const bool holds_flock = S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
        // A holder removes its file before it drops the flock: a flock
        // free on a file no longer linked is a lock released as it should
        // be, between the open above and the flock, not one left behind.
        struct stat now;
        if (holds_flock && fstat(fd, &now) == 0 && now.st_nlink == 0)
            info->state = vlm_lock_absent;
        else
            judge(fd, st, holds_flock, info);
        struct stat named;
        if (remove_if_gone && holds_flock && info->state == vlm_lock_gone && lstat(lock_name, &named) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            removed = unlink(lock_name) == 0;
    }
    // Closing drops the flock, after the removal.
    close(fd);
    return removed;
}

}  // namespace

void vlm_own_lock_record(vlm_lock_record *record)
{
    *record = vlm_lock_record();
    record->pid = static_cast<uint32_t>(getpid());
    record->created = static_cast<int64_t>(time(nullptr));
    snprintf(record->boot_id, sizeof record->boot_id, "%s", this_boot_id());
    snprintf(record->host, sizeof record->host, "%s", this_host());
    snprintf(record->program, sizeof record->program, "%s", program_invocation_short_name);
}

int vlm_inspect_lock(const char *lock_name, vlm_lock_info *info)
{
    examine(lock_name, false, info);
    return 0;
}

int vlm_take_over_lock(const char *lock_name, vlm_lock_info *info)
{
    return examine(lock_name, true, info) ? 0 : 1;
}
