/*
 * Finds paths relative to the running executable by reading its path from /proc/self/exe.
 * vlm_installation_beside_executable cuts off the file name and its directory to get the prefix,
 * then checks candidate directories for a lib/locale directory. vlm_path_beside_executable joins a
 * relative path onto the executable's directory in the caller's buffer, and passes absolute paths
 * through unchanged.
 */
#include "report/installation_dir.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

int vlm_installation_beside_executable(bool build_tree_too, std::string *dir)
{
    // The executable's path, byte for byte, with links resolved by the kernel.
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return 1;
    std::string root(path, static_cast<size_t>(length));
    // Two cuts give the prefix: /usr/bin/vlm_dump becomes /usr/bin, then /usr.
    for (int up = 0; up < 2; ++up) {
        const size_t slash = root.rfind('/');
        if (slash == std::string::npos)
            return 1;
        root.erase(slash);
    }
    // The installed place comes first: /usr/lib/locale belongs to the C
    // library. An executable in /bin has the root directory as its prefix.
    const std::string installed = root + "/" VLM_KESTALDIR_FROM_PREFIX;
    const std::string candidates[] = {installed, root.empty() ? "/" : root};
    // Without build_tree_too, only the installed candidate is tried.
    for (int i = 0; i < (build_tree_too ? 2 : 1); ++i) {
        struct stat st;
        if (stat((candidates[i] + "/lib/locale").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            *dir = candidates[i];
            return 0;
        }
    }
    return 1;
}

int vlm_path_beside_executable(const char *relative, char *path, size_t size)
{
    const size_t relative_size = strlen(relative) + 1;
    if (relative[0] == '/') {
        if (relative_size > size)
            return 1;
        memcpy(path, relative, relative_size);
        return 0;
    }
    if (size < 2)
        return 1;
    const ssize_t n = readlink("/proc/self/exe", path, size - 1);
    // A result of size - 1 bytes may mean readlink cut the path short, so it is refused.
    if (n <= 0 || static_cast<size_t>(n) >= size - 1)
        return 1;
    path[n] = '\0';
    char *slash = strrchr(path, '/');
    if (slash == nullptr)
        return 1;
    // The slash is kept, so /opt/p/bin/vlm_add with "lib/x.so" gives /opt/p/bin/lib/x.so.
    const size_t dir_length = static_cast<size_t>(slash - path) + 1;
    if (dir_length + relative_size > size)
        return 1;
    memcpy(path + dir_length, relative, relative_size);
    return 0;
}
