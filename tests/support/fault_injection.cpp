// Test-only I/O fault injection for a build of vlm_add linked with
// -Wl,--wrap=<call> for each call below: only the program's own calls are
// wrapped, never those made inside shared libraries.
//
// VLM_FAULT="<call>:<k>[+]:<error>" makes the k-th call of <call> fail with
// <error> (EIO, ENOSPC, ...); with "+", every call from the k-th on fails.
// <error> may also be "short=<n>" for fwrite: the call then writes only its
// first n items (or bytes for an item size of 1) and reports n.
// Calls are counted per name from the start of the process.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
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
}

namespace {

struct fault_plan {
    bool parsed = false;
    std::string call;
    long nth = 0;
    bool onwards = false;
    int error = 0;
    long short_items = -1;
};

fault_plan &plan()
{
    static fault_plan p;
    if (!p.parsed) {
        p.parsed = true;
        const char *spec = getenv("VLM_FAULT");
        if (spec != nullptr) {
            std::string s(spec);
            const size_t a = s.find(':');
            const size_t b = s.find(':', a + 1);
            if (a != std::string::npos && b != std::string::npos) {
                p.call = s.substr(0, a);
                std::string k = s.substr(a + 1, b - a - 1);
                p.onwards = !k.empty() && k.back() == '+';
                p.nth = strtol(k.c_str(), nullptr, 10);
                const std::string e = s.substr(b + 1);
                if (e.rfind("short=", 0) == 0)
                    p.short_items = strtol(e.c_str() + 6, nullptr, 10);
                else if (e == "ENOSPC")
                    p.error = ENOSPC;
                else if (e == "EACCES")
                    p.error = EACCES;
                else
                    p.error = EIO;
            }
        }
    }
    return p;
}

// Counts a call of name and says whether it must fail.
bool must_fail(const char *name)
{
    static long counts[16];
    static const char *names[16];
    fault_plan &p = plan();
    int slot = 0;
    while (slot < 16 && names[slot] != nullptr && strcmp(names[slot], name) != 0)
        ++slot;
    if (slot == 16)
        return false;
    names[slot] = name;
    const long n = ++counts[slot];
    if (p.call != name)
        return false;
    const bool hit = p.onwards ? n >= p.nth : n == p.nth;
    if (hit && p.short_items < 0)
        errno = p.error;
    return hit;
}

}  // namespace

extern "C" {

FILE *__wrap_fopen(const char *path, const char *mode)
{
    return must_fail("fopen") ? nullptr : __real_fopen(path, mode);
}

FILE *__wrap_fdopen(int fd, const char *mode)
{
    return must_fail("fdopen") ? nullptr : __real_fdopen(fd, mode);
}

size_t __wrap_fwrite(const void *data, size_t size, size_t count, FILE *stream)
{
    if (!must_fail("fwrite"))
        return __real_fwrite(data, size, count, stream);
    const long short_items = plan().short_items;
    if (short_items < 0)
        return 0;
    const size_t items = static_cast<size_t>(short_items) < count ? static_cast<size_t>(short_items) : count;
    __real_fwrite(data, size, items, stream);
    errno = ENOSPC;
    return items;
}

size_t __wrap_fread(void *data, size_t size, size_t count, FILE *stream)
{
    return must_fail("fread") ? 0 : __real_fread(data, size, count, stream);
}

int __wrap_fseek(FILE *stream, long offset, int whence)
{
    return must_fail("fseek") ? -1 : __real_fseek(stream, offset, whence);
}

long __wrap_ftell(FILE *stream)
{
    return must_fail("ftell") ? -1 : __real_ftell(stream);
}

int __wrap_fclose(FILE *stream)
{
    // The stream is released either way, as a failing fclose does.
    const bool fail = must_fail("fclose");
    const int saved = errno;
    const int status = __real_fclose(stream);
    if (!fail)
        return status;
    errno = saved;
    return EOF;
}

int __wrap_fflush(FILE *stream)
{
    return must_fail("fflush") ? EOF : __real_fflush(stream);
}

int __wrap_open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return must_fail("open") ? -1 : __real_open(path, flags, mode);
}

int __wrap_close(int fd)
{
    if (!must_fail("close"))
        return __real_close(fd);
    const int saved = errno;
    __real_close(fd);
    errno = saved;
    return -1;
}

int __wrap_remove(const char *path)
{
    return must_fail("remove") ? -1 : __real_remove(path);
}

int __wrap_ftruncate(int fd, off_t length)
{
    return must_fail("ftruncate") ? -1 : __real_ftruncate(fd, length);
}
}
