// Test-only I/O fault injection for a build of vlm_add linked with
// -Wl,--wrap=<call> for each call below: only the program's own calls are
// wrapped, never those made inside shared libraries.
//
// VLM_FAULT="<call>:<k>[+]:<action>" acts on the k-th call of <call> (with
// "+", on every call from the k-th on), counted per name from the start of
// the process.
// VLM_FAULT="<call>@<text>:<k>[+]:<action>" acts on the k-th call of <call>
// whose path contains <text>: the path named by fopen, open, remove and
// unlink, either path of linkat, rename and renameat2, and for a call on a
// descriptor or stream (fdopen, close, dup, flock, ftruncate, pread, pwrite,
// futimens, fread, fwrite, fseek, ftell, fflush, fclose) the path that a
// wrapped fopen or open
// opened it from (a descriptor made by dup or used by fdopen keeps it; an
// unnamed file takes the name that linkat gives it through /proc/self/fd).
// A descriptor this injector did not see opened has no path and is
// selected only by position. Selecting by path keeps a test's case fixed however
// many other files the run opens.
// Actions:
//   EIO, ENOSPC, EACCES, EOPNOTSUPP
//                        the call fails with that error;
//   short=<n>            fwrite only: writes its first n bytes, then fails
//                        with ENOSPC, reporting the whole items written;
//   kill, kill-after     the process is killed (SIGKILL) before, or right
//                        after, the call: a crash at that very point;
//   stop                 the process stops itself (SIGSTOP) before the call,
//                        so that a test can act while it stands there.
// Writes to the standard error stream are neither counted nor failed. When
// VLM_FAULT_LOG names a file, every failure injected adds a line to it (the
// call's name, then its path when known), so that a test can tell a run that
// met its fault from one that never did, and which file it met it on.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <unistd.h>

extern "C" {
FILE *__real_fopen(const char *, const char *);
FILE *__real_fdopen(int, const char *);
size_t __real_fwrite(const void *, size_t, size_t, FILE *);
size_t __real_fread(void *, size_t, size_t, FILE *);
int __real_fseek(FILE *, long, int);
long __real_ftell(FILE *);
int __real_fclose(FILE *);
int __real_fflush(FILE *);
int __real_open(const char *, int, ...);
int __real_close(int);
int __real_remove(const char *);
int __real_ftruncate(int, off_t);
int __real_dup(int);
int __real_flock(int, int);
ssize_t __real_pwrite(int, const void *, size_t, off_t);
ssize_t __real_pread(int, void *, size_t, off_t);
int __real_futimens(int, const struct timespec *);
int __real_rename(const char *, const char *);
int __real_linkat(int, const char *, int, const char *, int);
int __real_renameat2(int, const char *, int, const char *, unsigned);
int __real_unlink(const char *);
}

namespace {

struct fault_plan {
    bool parsed = false;
    std::string call;
    bool by_path = false;
    std::string path_text;  // with by_path: the text the call's path contains
    long nth = 0;
    bool onwards = false;
    int error = 0;
    long short_bytes = -1;
    enum { none, fail, kill_before, kill_after, stop } action = none;
};

fault_plan &plan()
{
    static fault_plan p;
    if (!p.parsed) {
        p.parsed = true;
        const char *setting = getenv("VLM_FAULT");
        if (setting != nullptr) {
            // Read from the right: the path text may itself hold ':' or '@'.
            std::string s(setting);
            const size_t b = s.rfind(':');
            const size_t a = b == std::string::npos || b == 0 ? std::string::npos : s.rfind(':', b - 1);
            if (a != std::string::npos && b != std::string::npos) {
                p.call = s.substr(0, a);
                const size_t at = p.call.find('@');
                if (at != std::string::npos) {
                    p.by_path = true;
                    p.path_text = p.call.substr(at + 1);
                    p.call.erase(at);
                }
                std::string k = s.substr(a + 1, b - a - 1);
                p.onwards = !k.empty() && k.back() == '+';
                p.nth = strtol(k.c_str(), nullptr, 10);
                const std::string e = s.substr(b + 1);
                p.action = fault_plan::fail;
                p.error = EIO;
                if (e.rfind("short=", 0) == 0)
                    p.short_bytes = strtol(e.c_str() + 6, nullptr, 10);
                else if (e == "ENOSPC")
                    p.error = ENOSPC;
                else if (e == "EACCES")
                    p.error = EACCES;
                else if (e == "EOPNOTSUPP")
                    p.error = EOPNOTSUPP;
                else if (e == "kill")
                    p.action = fault_plan::kill_before;
                else if (e == "kill-after")
                    p.action = fault_plan::kill_after;
                else if (e == "stop")
                    p.action = fault_plan::stop;
            }
        }
    }
    return p;
}

// The path each descriptor was opened from by a wrapped fopen or open, with
// the file it then named: a descriptor number reused by a call that is not
// wrapped names another file, and so has no path here.
struct opened_file {
    std::string path;
    dev_t device;
    ino_t inode;
};

std::unordered_map<int, opened_file> &opened()
{
    static std::unordered_map<int, opened_file> files;
    return files;
}

// Notes that fd was opened from path (or carries on the path of another
// descriptor); a failed open (fd < 0) notes nothing. Paths are kept only
// when the plan selects by path, so that other runs make no extra calls.
void note_opened(int fd, const std::string &path)
{
    struct stat st;
    if (!plan().by_path || fd < 0 || fstat(fd, &st) != 0)
        return;
    opened()[fd] = opened_file{path, st.st_dev, st.st_ino};
}

// The path fd was opened from, or null when not known.
const char *path_of(int fd)
{
    const auto it = opened().find(fd);
    struct stat st;
    if (!plan().by_path || it == opened().end() || fstat(fd, &st) != 0 || st.st_dev != it->second.device ||
        st.st_ino != it->second.inode)
        return nullptr;
    return it->second.path.c_str();
}

const char *path_of(FILE *stream)
{
    return stream == nullptr ? nullptr : path_of(fileno(stream));
}

// Whether a path of the call holds the text the plan selects by.
bool path_matches(const fault_plan &p, const char *path, const char *other_path)
{
    return (path != nullptr && strstr(path, p.path_text.c_str()) != nullptr) ||
           (other_path != nullptr && strstr(other_path, p.path_text.c_str()) != nullptr);
}

// Counts a call of name on path (and other_path, for a call naming two),
// carries out a kill or stop planned for it, and says whether it must fail.
// A kill planned for after the call is left to after_call.
bool must_fail(const char *name, bool *kill_after = nullptr, const char *path = nullptr,
               const char *other_path = nullptr)
{
    static long counts[32];
    static const char *names[32];
    static long matching_paths;
    fault_plan &p = plan();
    int slot = 0;
    while (slot < 32 && names[slot] != nullptr && strcmp(names[slot], name) != 0)
        ++slot;
    if (slot == 32)
        return false;
    names[slot] = name;
    long n = ++counts[slot];
    if (p.call != name)
        return false;
    if (p.by_path) {
        if (!path_matches(p, path, other_path))
            return false;
        n = ++matching_paths;
    }
    const bool hit = p.onwards ? n >= p.nth : n == p.nth;
    if (!hit)
        return false;
    switch (p.action) {
    case fault_plan::kill_before:
        raise(SIGKILL);
        return false;
    case fault_plan::kill_after:
        if (kill_after != nullptr)
            *kill_after = true;
        return false;
    case fault_plan::stop:
        raise(SIGSTOP);
        return false;
    case fault_plan::fail: {
        const char *log = getenv("VLM_FAULT_LOG");
        if (log != nullptr) {
            const int fd = __real_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) {
                const std::string line =
                    std::string(name) + (path != nullptr ? std::string(" ") + path : std::string()) + "\n";
                if (write(fd, line.data(), line.size()) < 0) {
                    // The log is a test's aid; the failure is injected anyway.
                }
                __real_close(fd);
            }
        }
        if (p.short_bytes < 0)
            errno = p.error;
        return true;
    }
    case fault_plan::none:
        break;
    }
    return false;
}

// Ends the process right after a call, when planned so.
template <typename T>
T after_call(bool kill_after, T result)
{
    if (kill_after)
        raise(SIGKILL);
    return result;
}

}  // namespace

extern "C" {

FILE *__wrap_fopen(const char *path, const char *mode)
{
    bool kill = false;
    if (must_fail("fopen", &kill, path))
        return nullptr;
    FILE *stream = __real_fopen(path, mode);
    if (stream != nullptr)
        note_opened(fileno(stream), path);
    return after_call(kill, stream);
}

FILE *__wrap_fdopen(int fd, const char *mode)
{
    bool kill = false;
    return must_fail("fdopen", &kill, path_of(fd)) ? nullptr : after_call(kill, __real_fdopen(fd, mode));
}

// A failing stream call sets the stream's error indicator, as the C library
// does, so that ferror tells a failed read from the end of the file.
void set_stream_error(FILE *stream)
{
    stream->_flags |= _IO_ERR_SEEN;
}

size_t __wrap_fwrite(const void *data, size_t size, size_t count, FILE *stream)
{
    // Messages to the standard error stream are the run's report, not its I/O.
    if (stream == stderr)
        return __real_fwrite(data, size, count, stream);
    bool kill = false;
    if (!must_fail("fwrite", &kill, path_of(stream)))
        return after_call(kill, __real_fwrite(data, size, count, stream));
    set_stream_error(stream);
    const long short_bytes = plan().short_bytes;
    if (short_bytes < 0 || size == 0)
        return 0;
    const size_t bytes = std::min(static_cast<size_t>(short_bytes), size * count);
    __real_fwrite(data, 1, bytes, stream);
    errno = ENOSPC;
    return bytes / size;
}

size_t __wrap_fread(void *data, size_t size, size_t count, FILE *stream)
{
    bool kill = false;
    if (!must_fail("fread", &kill, path_of(stream)))
        return after_call(kill, __real_fread(data, size, count, stream));
    set_stream_error(stream);
    return 0;
}

int __wrap_fseek(FILE *stream, long offset, int whence)
{
    bool kill = false;
    return must_fail("fseek", &kill, path_of(stream)) ? -1 : after_call(kill, __real_fseek(stream, offset, whence));
}

long __wrap_ftell(FILE *stream)
{
    bool kill = false;
    return must_fail("ftell", &kill, path_of(stream)) ? -1 : after_call(kill, __real_ftell(stream));
}

int __wrap_fclose(FILE *stream)
{
    // The stream is released either way, as a failing fclose does.
    bool kill = false;
    const bool fail = must_fail("fclose", &kill, path_of(stream));
    const int saved = errno;
    opened().erase(fileno(stream));
    const int status = after_call(kill, __real_fclose(stream));
    if (!fail)
        return status;
    errno = saved;
    return EOF;
}

int __wrap_fflush(FILE *stream)
{
    if (stream == stderr || stream == nullptr)
        return __real_fflush(stream);
    bool kill = false;
    return must_fail("fflush", &kill, path_of(stream)) ? EOF : after_call(kill, __real_fflush(stream));
}

int __wrap_open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    bool kill = false;
    if (must_fail("open", &kill, path))
        return -1;
    const int fd = __real_open(path, flags, mode);
    note_opened(fd, path);
    return after_call(kill, fd);
}

int __wrap_close(int fd)
{
    bool kill = false;
    const bool fail = must_fail("close", &kill, path_of(fd));
    opened().erase(fd);
    if (!fail)
        return after_call(kill, __real_close(fd));
    // As on Linux, the descriptor is released even though an error is reported.
    const int saved = errno;
    __real_close(fd);
    errno = saved;
    return -1;
}

int __wrap_remove(const char *path)
{
    bool kill = false;
    return must_fail("remove", &kill, path) ? -1 : after_call(kill, __real_remove(path));
}

int __wrap_ftruncate(int fd, off_t length)
{
    bool kill = false;
    return must_fail("ftruncate", &kill, path_of(fd)) ? -1 : after_call(kill, __real_ftruncate(fd, length));
}

int __wrap_dup(int fd)
{
    bool kill = false;
    const char *known = path_of(fd);
    const std::string path = known != nullptr ? known : "";
    if (must_fail("dup", &kill, known))
        return -1;
    const int copy = __real_dup(fd);
    if (known != nullptr)
        note_opened(copy, path);
    return after_call(kill, copy);
}

int __wrap_flock(int fd, int operation)
{
    bool kill = false;
    return must_fail("flock", &kill, path_of(fd)) ? -1 : after_call(kill, __real_flock(fd, operation));
}

ssize_t __wrap_pwrite(int fd, const void *data, size_t size, off_t offset)
{
    bool kill = false;
    return must_fail("pwrite", &kill, path_of(fd)) ? -1 : after_call(kill, __real_pwrite(fd, data, size, offset));
}

ssize_t __wrap_pread(int fd, void *data, size_t size, off_t offset)
{
    bool kill = false;
    return must_fail("pread", &kill, path_of(fd)) ? -1 : after_call(kill, __real_pread(fd, data, size, offset));
}

int __wrap_futimens(int fd, const struct timespec *times)
{
    bool kill = false;
    return must_fail("futimens", &kill, path_of(fd)) ? -1 : after_call(kill, __real_futimens(fd, times));
}

int __wrap_rename(const char *from, const char *to)
{
    bool kill = false;
    return must_fail("rename", &kill, from, to) ? -1 : after_call(kill, __real_rename(from, to));
}

int __wrap_linkat(int from_dir, const char *from, int to_dir, const char *to, int flags)
{
    bool kill = false;
    if (must_fail("linkat", &kill, from, to))
        return -1;
    const int status = __real_linkat(from_dir, from, to_dir, to, flags);
    // An unnamed file given its first name through /proc/self/fd/<n>: its
    // descriptor is known by that name from now on.
    const char *const fd_dir = "/proc/self/fd/";
    if (status == 0 && strncmp(from, fd_dir, strlen(fd_dir)) == 0 && to != nullptr)
        note_opened(atoi(from + strlen(fd_dir)), to);
    return after_call(kill, status);
}

int __wrap_renameat2(int from_dir, const char *from, int to_dir, const char *to, unsigned flags)
{
    bool kill = false;
    return must_fail("renameat2", &kill, from, to) ? -1
                                         : after_call(kill, __real_renameat2(from_dir, from, to_dir, to, flags));
}

int __wrap_unlink(const char *path)
{
    bool kill = false;
    return must_fail("unlink", &kill, path) ? -1 : after_call(kill, __real_unlink(path));
}
}
