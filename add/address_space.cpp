#include "add/address_space.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/resource.h>

int vlm_address_space_allows(uint64_t bytes)
{
    const int saved_errno = errno;
    struct rlimit limit;
    int status = 0;
    if (getrlimit(RLIMIT_AS, &limit) != 0) {
        status = 1;
    } else if (limit.rlim_cur != RLIM_INFINITY) {
        // The limit counts every mapping, inaccessible ones included: a
        // reservation of the whole need succeeds exactly when the loader's
        // and the constructors' mappings of that size would.
        void *room = bytes > SIZE_MAX ? MAP_FAILED
                                      : mmap(nullptr, static_cast<size_t>(bytes), PROT_NONE,
                                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED)
            status = 1;
        else
            munmap(room, static_cast<size_t>(bytes));
    }
    errno = saved_errno;
    return status;
}
