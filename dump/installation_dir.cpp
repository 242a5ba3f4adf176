#include "dump/installation_dir.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool dump_default_installation()
{
    const char *given = getenv("KESTALDIR");
    if (given != nullptr && *given != '\0')
        return true;
    // The executable's path, byte for byte, with links resolved by the kernel.
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return false;
    std::string root(path, static_cast<size_t>(length));
    for (int up = 0; up < 2; ++up) {
        const size_t slash = root.rfind('/');
        if (slash == std::string::npos)
            return false;
        root.erase(slash);
    }
    if (root.empty())
        root = "/";  // an executable in /bin: the installation is the root directory
    // An installed prefix keeps its KESTALDIR below it (share/velmora); the
    // staged installation of a build tree is its own KESTALDIR. The installed
    // place comes first: /usr/lib/locale belongs to the C library.
    const std::string installed = (root == "/" ? "" : root) + "/" VLM_KESTALDIR_FROM_PREFIX;
    for (const std::string &candidate : {installed, root}) {
        struct stat st;
        if (stat((candidate + "/lib/locale").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return setenv("KESTALDIR", candidate.c_str(), 1) == 0;
    }
    return false;
}
