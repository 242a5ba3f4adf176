// libvlm_bench_qt_audit.so: counts, from outside a program, the processes
// that load Qt Core. Named in LD_AUDIT, the dynamic loader calls it for every
// object it maps, at start and on dlopen; when the object's name contains
// "libQt6Core" it appends one byte to the file named by VLM_BENCH_QT_LOADS
// (one write with O_APPEND, so that concurrent processes never lose a byte).
// The file's size is then the number of processes that loaded Qt Core.
// Without VLM_BENCH_QT_LOADS it counts nothing. It changes nothing in the
// program it watches but its timing: the benchmarks use it in runs of their
// own, never in timed runs.
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" {

// The loader asks which interface version the library speaks.
unsigned int la_version(unsigned int version)
{
    return version < LAV_CURRENT ? version : LAV_CURRENT;
}

// Called for every object mapped; returns 0: no symbol binding is audited.
unsigned int la_objopen(struct link_map *map, Lmid_t, uintptr_t *)
{
    if (map == nullptr || map->l_name == nullptr || strstr(map->l_name, "libQt6Core") == nullptr)
        return 0;
    const char *counter = getenv("VLM_BENCH_QT_LOADS");
    if (counter == nullptr || *counter == '\0')
        return 0;
    const int fd = open(counter, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (write(fd, "Q", 1) != 1) {
            // Nothing to do: a lost byte shows as a count too low, which the
            // benchmark's own check (a run known to load Qt counts 1) reveals.
        }
        close(fd);
    }
    return 0;
}

}  // extern "C"
