#include "store/stale_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "store/store_leftovers.h"

// Design notes: why a take-over never removes a live lock, and why a look
// never holds up a writer.
//
// 1. A file appears at the lock name only whole: a maker links (or
//    exchanges) a file whose record it has written and whose locks it
//    holds (lock_file.h): its flock (exclusive) and an open file
//    description lock (F_OFD_SETLK, a write lock over the whole file). No
//    empty or record-less file of ours is ever seen there.
// 2. A holder keeps both locks until after its file has left the name (the
//    unlock removes the name, then closes; closing drops both, as does the
//    kernel however the process ends). So a whole record of this kernel
//    under a free flock, still at the name (link count above 0), proves
//    that its holder has ended.
// 3. A take-over examines the file through one open descriptor and holds
//    its flock, taken without waiting, until it is done; the inode cannot be
//    freed and its number reused meanwhile, and no second take-over can
//    hold the same flock at the same time.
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
// 7. A look that takes nothing over (vlm_inspect_lock: --check, --list, the
//    settling of readers) takes no lock of any kind, so that a look stopped at
//    any instruction (Ctrl-Z, a debugger) holds nothing that a take-over or a
//    waiting run could find held. It asks the kernel instead: first
//    F_OFD_GETLK, which reports a conflicting open file description lock
//    without taking one: the holder's own (note 1), whatever process or pid
//    namespace it runs in, in one atomic test; then /proc/locks, the kernel's
//    list of every flock, for a FLOCK line (not a "->" line, which is a process
//    still waiting) on the file's inode number. Either found: held. Neither:
//    free. A flock, once let go, is never taken again by its holder (note 2),
//    so "free" stays true after the look. Where /proc/locks cannot be read the
//    flock is taken as held (the lock is then judged alive, as on a file system
//    without flocks), never as free. The inode number alone is compared, never
//    the device: some file systems (btrfs subvolumes, overlays) give stat a
//    device number other than the one /proc/locks shows, and an inode number of
//    another file system can only make a free lock look held, the safe side.
//    The list is only a witness for holders without the lock of note 1 (an
//    older version of this program, another program's flock): the kernel leaves
//    out of it the flocks of processes outside the reader's pid namespace and
//    writes it a page at a time, so such a holder could be missed; a holder of
//    this version never is, through F_OFD_GETLK. A look only reports: every
//    take-over decides on the flock it takes (notes 3 to 6), never on a look.
// 8. In a directory with the sticky bit, only the file's owner, the directory's
//    owner, or a process with CAP_FOWNER may rename or remove a file. Another
//    user can therefore never take over a gone holder's lock there: whatever
//    the protocol, the file standing at the name has to leave it, by a rename
//    or a removal that the kernel refuses to that user. (A lock that were not a
//    file at the name would not be seen by the runs of earlier versions, which
//    share stores: two holders.) The take-over's exchange then fails with EPERM
//    and changes nothing: the examined file stays at the name as it was, own
//    keeps its private name; the take-over reports the lock as gone and not
//    removable here (vlm_lock_info::removable), and the waiting run gives up
//    instead of trying again for ever (store_lock.cpp). A look predicts the
//    same without trying: the directory is sticky, neither the file nor the
//    directory belongs to this process's effective user, and the process lacks
//    CAP_FOWNER in its effective set; the exchange's EPERM stays the last word
//    for whoever would take the lock over.

namespace {

// Whether any process holds a lock on the file open on fd, asked without
// taking one (design note 7).
enum holder_test { holder_absent, holder_present, holder_unknown };

// Whether the line of /proc/locks in text (length bytes, no line break) is a
// flock held (not waited for) on inode number inode.
bool flock_line_on(const char *text, size_t length, ino_t inode)
{
    // "12: FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF"; a waiting process
    // shows "12: -> FLOCK ...".
    const char *end = text + length;
    const char *p = static_cast<const char *>(memchr(text, ':', length));
    if (p == nullptr)
        return false;
    const auto skip_blanks = [&] {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    };
    ++p;
    skip_blanks();
    static const char flock_word[] = "FLOCK";
    if (static_cast<size_t>(end - p) < sizeof flock_word - 1 || memcmp(p, flock_word, sizeof flock_word - 1) != 0)
        return false;
    // The identity is the one word with two colons: major:minor:inode.
    for (const char *word = p; word < end;) {
        const char *word_end = word;
        while (word_end < end && *word_end != ' ' && *word_end != '\t')
            ++word_end;
        const char *first = static_cast<const char *>(memchr(word, ':', static_cast<size_t>(word_end - word)));
        const char *second = first == nullptr ? nullptr
                                              : static_cast<const char *>(memchr(first + 1, ':', static_cast<size_t>(word_end - first - 1)));
        if (second != nullptr) {
            unsigned long long number = 0;
            const char *digit = second + 1;
            bool digits = digit < word_end;
            for (; digit < word_end; ++digit) {
                if (*digit < '0' || *digit > '9' || number > (~0ULL - 9) / 10) {
                    digits = false;
                    break;
                }
                number = number * 10 + static_cast<unsigned>(*digit - '0');
            }
            return digits && number == static_cast<unsigned long long>(inode);
        }
        word = word_end;
        while (word < end && (*word == ' ' || *word == '\t'))
            ++word;
    }
    return false;
}

// Whether /proc/locks lists a flock held on inode number inode. Read with
// the system calls and parsed by hand: this file is linked into the static
// vlm_add, which stdio's line reading and sscanf would make larger, with
// more to relocate at every start, for a look that vlm_add never makes.
holder_test listed_flock(ino_t inode)
{
    const int fd = open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return holder_unknown;
    // Read line by line through a buffer; a line longer than the buffer is
    // no lock line.
    char buffer[4096];
    size_t kept = 0;
    off_t offset = 0;
    bool overlong = false;
    holder_test found = holder_absent;
    for (;;) {
        const ssize_t n = pread(fd, buffer + kept, sizeof buffer - kept, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            found = holder_unknown;
            break;
        }
        offset += n;
        const size_t filled = kept + static_cast<size_t>(n);
        size_t start = 0;
        for (;;) {
            const char *newline = static_cast<const char *>(memchr(buffer + start, '\n', filled - start));
            if (newline == nullptr && n > 0)
                break;
            const size_t line_end = newline != nullptr ? static_cast<size_t>(newline - buffer) : filled;
            if (!overlong && line_end > start && flock_line_on(buffer + start, line_end - start, inode))
                found = holder_present;
            overlong = false;
            start = line_end + 1;
            if (newline == nullptr || start >= filled)
                break;
        }
        if (n == 0 || found == holder_present)
            break;
        if (start >= filled) {
            kept = 0;
        } else if (start == 0 && filled == sizeof buffer) {
            overlong = true;  // the rest of this line is skipped as well
            kept = 0;
        } else {
            kept = filled - start;
            memmove(buffer, buffer + start, kept);
        }
    }
    close(fd);
    return found;
}

holder_test test_holder(int fd, const struct stat &st)
{
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // A kernel or file system without these locks answers with an error:
    // its holders could not take one either, and the list decides alone.
    if (fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return holder_present;
    return listed_flock(st.st_ino);
}

// Whether this process has CAP_FOWNER in its effective set.
bool may_override_owner()
{
    struct __user_cap_header_struct header = {};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Whether this process may rename or remove the file st at lock_name, as
// far as its directory's sticky bit goes (design note 8).
bool removable_here(const char *lock_name, const struct stat &st)
{
    char *directory = vlm_directory_of(lock_name);
    struct stat dir;
    const bool sticky = directory != nullptr && stat(directory, &dir) == 0 && (dir.st_mode & S_ISVTX) != 0;
    free(directory);
    const uid_t me = geteuid();
    return !sticky || st.st_uid == me || dir.st_uid == me || may_override_owner();
}

// Looks at the lock file open on fd: its record, its age and its state.
// flock_free says whether no other process held the flock of that inode:
// this take-over obtained it, or a look found it free.
void judge(int fd, const struct stat &st, bool flock_free, vlm_lock_info *info)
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
        info->state = flock_free ? vlm_lock_gone : vlm_lock_alive;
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
// *refused is set when the kernel refused to move the examined file away
// (EPERM: a sticky directory, note 8); nothing changed then.
bool replace_examined(const char *lock_name, const struct stat &examined, vlm_lock_file *own, bool *refused)
{
    if (vlm_lock_file_name_privately(own) != 0)
        return false;
    if (renameat2(AT_FDCWD, own->temporary, AT_FDCWD, lock_name, RENAME_EXCHANGE) != 0) {
        if (errno == EPERM)
            *refused = true;
        if (errno == ENOENT)
            return vlm_lock_file_publish(own, lock_name) == 0;  // the name is free: compete for it
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        struct stat named;
        if (lstat(lock_name, &named) != 0 || !same_file(named, examined))
            return false;
        if (unlink(lock_name) != 0) {
            *refused = errno == EPERM;
            return false;
        }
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
            info->removable = removable_here(lock_name, st);
        }
        return false;
    }
    bool taken = false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        info->state = vlm_lock_unknown;
        info->reason = vlm_lock_no_record;
    } else {
        // A take-over takes the flock and keeps it until it is done (note
        // 3); a look takes nothing and asks the kernel (note 7), so that
        // even a look stopped right here keeps nothing a writer could wait
        // for.
        bool flock_free = false;
        if (S_ISREG(st.st_mode))
            flock_free = own != nullptr ? flock(fd, LOCK_EX | LOCK_NB) == 0 : test_holder(fd, st) == holder_absent;
        // A holder removes its file before it drops the flock: a flock
        // free on a file no longer linked is a lock released as it should
        // be, between the open above and the test, not one left behind.
        struct stat now;
        if (flock_free && fstat(fd, &now) == 0 && now.st_nlink == 0)
            info->state = vlm_lock_absent;
        else
            judge(fd, st, flock_free, info);
        info->flock_free = flock_free;
        // A look predicts whether this user may remove the lock; a
        // take-over learns it from its exchange (note 8).
        if (own == nullptr && info->state != vlm_lock_absent)
            info->removable = removable_here(lock_name, st);
        const bool may_take = flock_free && (info->state == vlm_lock_gone ||
                                             (break_age >= 0 && info->state == vlm_lock_unknown &&
                                              info->age >= break_age));
        if (own != nullptr && may_take) {
            bool refused = false;
            taken = replace_examined(lock_name, st, own, &refused);
            if (refused)
                info->removable = false;
        }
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
