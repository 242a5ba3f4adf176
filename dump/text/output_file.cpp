#include "dump/text/output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "printer/message_qt.h"

namespace {

// Temporaries tried before giving up: each name is this process's own, so
// only a killed run of an earlier process with the same id leaves one.
const int temporary_attempts = 100;

// Links followed at most, as the kernel's own bound (MAXSYMLINKS).
const int most_links = 40;

// Looks at the name taken again when what stands there changes between the
// look and the open (a link or a file put there meanwhile).
const int most_looks = 8;

// The directory part of path, with its slash ("" for a name without one).
std::string directory_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the link at path (link: its lstat) may be followed: not in a
// sticky directory that others may write unless it is the run's own or the
// directory owner's (the kernel's protected_symlinks rule).
bool may_follow(const std::string &path, const struct stat &link)
{
    if (link.st_uid == geteuid())
        return true;
    const std::string dir = directory_of(path);
    struct stat st;
    if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0)
        return false;
    const bool shared_sticky = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
    return !shared_sticky || link.st_uid == st.st_uid;
}

// Follows the links at *path to a name that is no link, left in *path, with
// its lstat in *st (*exists false: nothing stands there). 0 or an errno.
int resolve_links(std::string *path, struct stat *st, bool *exists)
{
    for (int links = 0;; ++links) {
        if (lstat(path->c_str(), st) != 0) {
            if (errno != ENOENT)
                return errno;
            *exists = false;
            return 0;
        }
        if (!S_ISLNK(st->st_mode)) {
            *exists = true;
            return 0;
        }
        if (links == most_links)
            return ELOOP;
        if (!may_follow(*path, *st))
            return EACCES;
        char target[PATH_MAX];
        const ssize_t length = readlink(path->c_str(), target, sizeof target);
        if (length < 0)
            return errno;
        if (static_cast<size_t>(length) == sizeof target)
            return ENAMETOOLONG;
        const std::string next(target, static_cast<size_t>(length));
        if (next.empty())
            return ENOENT;
        *path = next[0] == '/' ? next : directory_of(*path) + next;
    }
}

// Opens the character device or FIFO at name (stat, links followed: *seen)
// for writing through. 0, an errno, or EAGAIN when something else stands
// there now. The kernel follows the links itself, so that a link of /proc
// (/dev/stdout, /proc/self/fd/1), whose text is no path, reaches its pipe
// or terminal.
int open_through(dump_output_file *file, const std::string &name, const struct stat &seen)
{
    // No O_CREAT and no O_TRUNC: nothing is made or cut.
    const int fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != (seen.st_mode & S_IFMT)) {
        close(fd);
        return EAGAIN;
    }
    file->stream = fdopen(fd, "wb");
    if (file->stream == nullptr) {
        const int error_number = errno;
        close(fd);
        return error_number;
    }
    file->path = name;
    file->temporary.clear();
    return 0;
}

// Creates the temporary of a regular file or new name at path (existing:
// the lstat of the file there, or null) and opens it into *file. 0 or an
// errno; nothing is left behind on a failure.
int open_temporary(dump_output_file *file, const std::string &path, const struct stat *existing,
                   dump_output_kind kind)
{
    const bool keeps = kind == DUMP_OUTPUT_DOCUMENT && existing != nullptr;
    // A document replaced must be the run's to write, as it would be to
    // open it for writing in place.
    if (keeps && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    // New documents get 0666 less the umask as any new file; one that keeps
    // another file's permissions starts closed to others until it has them.
    const mode_t mode = kind == DUMP_OUTPUT_PUBLISHED ? 0644 : keeps ? 0600 : 0666;
    const std::string dir = directory_of(path);
    const std::string base = path.substr(dir.size());
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < temporary_attempts; ++attempt) {
        temporary = dir + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error_number = 0;
    if (keeps) {
        // Owner and group where the system lets the run give them (root, or
        // a group of the run's user); the permissions in any case.
        struct stat made;
        if (fstat(fd, &made) == 0 && (made.st_uid != existing->st_uid || made.st_gid != existing->st_gid)) {
            int given = fchown(fd, existing->st_uid, existing->st_gid);
            if (given != 0 && made.st_gid != existing->st_gid)
                given = fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
            static_cast<void>(given);  // else the run's own stay, with the permissions below
        }
        if (fchmod(fd, existing->st_mode & 0777) != 0)
            error_number = errno;
    }
    if (error_number == 0) {
        file->stream = fdopen(fd, "wb");
        if (file->stream == nullptr)
            error_number = errno;
    }
    if (error_number != 0) {
        close(fd);
        unlink(temporary.c_str());
        return error_number;
    }
    file->path = path;
    file->temporary = temporary;
    return 0;
}

}  // namespace

int dump_output_open(dump_output_file *file, const std::string &name, dump_output_kind kind)
{
    *file = dump_output_file();
    if (kind == DUMP_OUTPUT_STATE)
        return open_temporary(file, name, nullptr, kind);
    for (int look = 0; look < most_looks; ++look) {
        // A device or FIFO at the end of the links: written through.
        struct stat followed;
        if (stat(name.c_str(), &followed) == 0 && (S_ISCHR(followed.st_mode) || S_ISFIFO(followed.st_mode))) {
            const int opened = open_through(file, name, followed);
            if (opened != EAGAIN)
                return opened;
            continue;
        }
        // Anything else: the final name, where a temporary is renamed.
        std::string path = name;
        struct stat st;
        bool exists = false;
        const int resolved = resolve_links(&path, &st, &exists);
        if (resolved != 0)
            return resolved;
        if (!exists)
            return open_temporary(file, path, nullptr, kind);
        if (S_ISREG(st.st_mode))
            return open_temporary(file, path, &st, kind);
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
            return dump_output_other_kind;
        // A device or FIFO put there since the first look: look again.
    }
    return EAGAIN;
}

int dump_output_close(dump_output_file *file, int error)
{
    if (error == 0 && fflush(file->stream) != 0)
        error = errno;
    // A device or a FIFO has nothing to flush to a disk.
    if (error == 0 && !file->temporary.empty() && fsync(fileno(file->stream)) != 0)
        error = errno;
    if (fclose(file->stream) != 0 && error == 0)
        error = errno;
    file->stream = nullptr;
    if (file->temporary.empty())
        return error;
    if (error == 0 && rename(file->temporary.c_str(), file->path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(file->temporary.c_str());
        return error;
    }
    // The rename is done and cannot be taken back; flushing the directory
    // makes it last through a crash of the machine, and a failure to do so
    // leaves a written file all the same.
    const std::string dir = directory_of(file->path);
    const int dir_fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return 0;
}

int dump_output_write(const std::string &name, const std::string &bytes, dump_output_kind kind)
{
    dump_output_file file;
    const int opened = dump_output_open(&file, name, kind);
    if (opened != 0)
        return opened;
    int error_number = 0;
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file.stream) != bytes.size())
        error_number = errno != 0 ? errno : EIO;
    return dump_output_close(&file, error_number);
}

QString dump_output_reason(int reason)
{
    if (reason == dump_output_other_kind)
        return vlm_translated(VLM_TR("Dump", "a block device or a socket, which vlm_dump does not write",
                                     "the reason a file is not written: what stands at its name"));
    return vlm_arg_text(vlm_errno_arg(reason));
}
