#include "report/installation_dir.h"

#include <climits>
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
    for (int i = 0; i < (build_tree_too ? 2 : 1); ++i) {
        struct stat st;
        if (stat((candidates[i] + "/lib/locale").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            *dir = candidates[i];
            return 0;
        }
    }
    return 1;
}
