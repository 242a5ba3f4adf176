#include "store/lock_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/coding.h"
#include "store/lock_format.h"
#include "store/store_leftovers.h"
#include "store/store_names.h"

// A run's own lock file: made whole (flock, record) away from the lock
// name, then linked to it. See lock_file.h.

namespace {

const mode_t lock_mode = 0644;

// Fills the six X at the end of name with letters and digits.
void fill_random(char *name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned seed = 0;
    if (seed == 0) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        seed = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(ts.tv_nsec);
    }
    char *x = name + strlen(name) - 6;
    for (int i = 0; i < 6; ++i)
        x[i] = letters[rand_r(&seed) % (sizeof letters - 1)];
}

void proc_path(int fd, char *buffer, size_t size)
{
    snprintf(buffer, size, "/proc/self/fd/%d", fd);
}

// Takes the flock, writes the record and learns the file's identity. The
// flock is never waited for: nobody else can reach an unnamed file, and a
// named one whose flock someone else took was found by a cleaner, which
// the caller answers by making another.
int mark(vlm_lock_file *lock)
{
    if (flock(lock->fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP)
        return 1;
    // The open file description lock beside the flock: a look asks the
    // kernel for it without taking any lock (stale_lock.cpp, note 7). It
    // lives exactly as the flock does: both belong to this open file
    // description and go when it is closed. A kernel or file system
    // without it gives an error, and the lock is then known by its flock
    // alone; a conflict (another process's lock on a named file) is
    // answered as a flock held by another is: the caller makes another.
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(lock->fd, F_OFD_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES)) {
        errno = EWOULDBLOCK;
        return 1;
    }
    // A file system without flock still gets the record: the lock is then
    // judged alive for as long as it stands, never stale.
    vlm_lock_record record;
    vlm_own_lock_record(&record);
    lock->created = record.created;
    unsigned char bytes[VLM_LOCK_RECORD_SIZE];
    vlm_encode_lock_record(record, bytes);
    size_t done = 0;
    while (done < sizeof bytes) {
        const ssize_t written = pwrite(lock->fd, bytes + done, sizeof bytes - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
    // A disk that cannot take the record cannot take the measure either:
    // no lock is made. A file-size limit below a record's size is this
    // process's own limit: the lock stands without a whole record (others
    // wait for it as for any lock they cannot judge), and the add goes on
    // to meet the limit on the store's own writes, which it reports.
    if (done < sizeof bytes && errno != EFBIG)
        return 1;
    struct stat st;
    if (fstat(lock->fd, &st) != 0)
        return 1;
    lock->dev = st.st_dev;
    lock->ino = st.st_ino;
    return 0;
}

// Keeps the directory of a lock file that is being ended or rebuilt.
char *take_directory(vlm_lock_file *lock)
{
    char *directory = lock->directory;
    lock->directory = nullptr;
    return directory;
}

// Makes the file under a private name, for a directory where an unnamed
// file cannot be made or linked. 0, or 1 with errno set and nothing left.
int build_named(vlm_lock_file *lock)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char *name = vlm_temporary_name_template(lock->directory, strlen(lock->directory));
        if (name == nullptr)
            return 1;
        const int fd = mkostemp(name, O_CLOEXEC);
        if (fd < 0) {
            const int error_number = errno;
            free(name);
            errno = error_number;
            return 1;
        }
        lock->fd = fd;
        lock->temporary = name;
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd, lock_mode & ~mask) == 0 && mark(lock) == 0)
            return 0;
        const int error_number = errno;
        // The file goes; the directory stays for the next attempt.
        char *directory = take_directory(lock);
        vlm_lock_file_close(lock);
        lock->directory = directory;
        if (error_number != EWOULDBLOCK) {
            errno = error_number;
            return 1;
        }
    }
    errno = EEXIST;
    return 1;
}


// This boot's id, read once.
const char *boot_id_of_this_boot()
{
    static char boot_id[VLM_LOCK_BOOT_ID_SIZE + 1];
    static bool read_once = false;
    if (!read_once) {
        read_once = true;
        const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
        ssize_t n = -1;
        if (fd >= 0) {
            do {
                n = read(fd, boot_id, VLM_LOCK_BOOT_ID_SIZE);
            } while (n < 0 && errno == EINTR);
            close(fd);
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

// This host's name, read once; room for the longest name Linux allows
// (HOST_NAME_MAX, 64 bytes), which fills the record's field exactly.
const char *host_name()
{
    static_assert(VLM_LOCK_HOST_SIZE >= HOST_NAME_MAX, "the record holds every host name");
    static char host[HOST_NAME_MAX + 2];
    static bool read_once = false;
    if (!read_once) {
        read_once = true;
        if (gethostname(host, sizeof host - 1) != 0)
            host[0] = '\0';
        host[sizeof host - 1] = '\0';
    }
    return host;
}

}  // namespace

const char *vlm_this_boot_id()
{
    return boot_id_of_this_boot();
}

const char *vlm_this_host()
{
    return host_name();
}

void vlm_own_lock_record(vlm_lock_record *record)
{
    *record = vlm_lock_record();
    record->pid = static_cast<uint32_t>(getpid());
    record->created = static_cast<int64_t>(time(nullptr));
    snprintf(record->boot_id, sizeof record->boot_id, "%s", boot_id_of_this_boot());
    snprintf(record->host, sizeof record->host, "%s", host_name());
    snprintf(record->program, sizeof record->program, "%s", program_invocation_short_name);
}

int vlm_lock_file_build(const char *lock_name, vlm_lock_file *out)
{
    *out = vlm_lock_file();
    out->directory = vlm_directory_of(lock_name);
    if (out->directory == nullptr)
        return 1;
    out->fd = open(out->directory, O_TMPFILE | O_RDWR | O_CLOEXEC, lock_mode);
    if (out->fd < 0) {
        const int error_number = errno;
        // Only a file system or kernel without unnamed files takes the named
        // way; any other failure is the directory's and is told as it is.
        if (error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL)
            return build_named(out) == 0 ? 0 : (free(take_directory(out)), 1);
        free(take_directory(out));
        errno = error_number;
        return 1;
    }
    if (mark(out) != 0) {
        const int error_number = errno;
        vlm_lock_file_close(out);
        errno = error_number;
        return 1;
    }
    return 0;
}

int vlm_lock_file_publish(vlm_lock_file *lock, const char *lock_name)
{
    // A record older than this second is brought up to date first, so that
    // a lock's age counts from when it was taken, not from when its maker
    // began to wait.
    const int64_t now = static_cast<int64_t>(time(nullptr));
    if (now != lock->created) {
        unsigned char when[VLM_LOCK_TIME_SIZE];
        vlm_put_le64(when, static_cast<uint64_t>(now));
        if (pwrite(lock->fd, when, sizeof when, VLM_LOCK_TIME_AT) != static_cast<ssize_t>(sizeof when))
            return 1;
        lock->created = now;
    }

    if (lock->temporary != nullptr) {
        if (link(lock->temporary, lock_name) != 0)
            return 1;
        vlm_lock_file_drop_name(lock);
        return 0;
    }
    char path[64];
    proc_path(lock->fd, path, sizeof path);
    if (linkat(AT_FDCWD, path, AT_FDCWD, lock_name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0)
        return 1;
    // No /proc (a chroot): the file is made again under a private name.
    char *directory = take_directory(lock);
    vlm_lock_file_close(lock);
    lock->directory = directory;
    if (build_named(lock) != 0)
        return 1;
    return vlm_lock_file_publish(lock, lock_name);
}

int vlm_lock_file_name_privately(vlm_lock_file *lock)
{
    if (lock->temporary != nullptr)
        return 0;
    char path[64];
    proc_path(lock->fd, path, sizeof path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char *name = vlm_temporary_name_template(lock->directory, strlen(lock->directory));
        if (name == nullptr)
            return 1;
        fill_random(name);
        if (linkat(AT_FDCWD, path, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) {
            lock->temporary = name;
            return 0;
        }
        const int error_number = errno;
        free(name);
        if (error_number != EEXIST) {
            errno = error_number;
            return 1;
        }
    }
    errno = EEXIST;
    return 1;
}

int vlm_lock_file_drop_name(vlm_lock_file *lock)
{
    if (lock->temporary == nullptr)
        return 0;
    const int status = unlink(lock->temporary) == 0 ? 0 : 1;
    free(lock->temporary);
    lock->temporary = nullptr;
    return status;
}

bool vlm_lock_file_is_at(const vlm_lock_file &lock, const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0 && st.st_dev == lock.dev && st.st_ino == lock.ino;
}

int vlm_lock_file_close(vlm_lock_file *lock)
{
    vlm_lock_file_drop_name(lock);
    int status = 0;
    if (lock->fd >= 0 && close(lock->fd) != 0)
        status = 1;
    const int error_number = errno;
    free(lock->directory);
    *lock = vlm_lock_file();
    errno = error_number;
    return status;
}

int vlm_lock_file_release_fd(vlm_lock_file *lock)
{
    vlm_lock_file_drop_name(lock);
    const int fd = lock->fd;
    free(lock->directory);
    *lock = vlm_lock_file();
    return fd;
}
