/*
 * Makes a copy of the staged installation that other users can run, for tests that switch user. It
 * walks each directory prefix of a path to check that others may search it. It then tries
 * candidate temporary bases in order and builds the copy in the first that works. A copy that
 * fails part way is removed before the next base is tried.
 */
#include "tests/app/open_installation.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "tests/support/process.h"

bool enterable_by_others(const std::string &path)
{
    // For "/tmp/x" the prefixes checked are "/tmp" then "/tmp/x", because the search starts past
    // index 0.
    for (size_t end = 0; end != std::string::npos;) {
        end = path.find('/', end + 1);
        const std::string prefix = end == std::string::npos ? path : path.substr(0, end);
        struct stat st;
        if (stat(prefix.empty() ? "/" : prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            (st.st_mode & S_IXOTH) == 0)
            return false;
    }
    return true;
}

std::string installation_open_to_all()
{
    const char *tmpdir = getenv("TMPDIR");
    for (const char *base : {tmpdir, "/tmp", "/var/tmp", "/dev/shm"}) {
        if (base == nullptr || *base == '\0' || !enterable_by_others(base))
            continue;
        std::string dir = std::string(base) + "/vlm-install-XXXXXX";
        if (mkdtemp(&dir[0]) == nullptr)
            continue;
        namespace fs = std::filesystem;
        std::error_code error;
        fs::create_directories(dir + "/bin", error);
        if (!error)
            fs::copy(VLM_ADD_PATH, dir + "/bin/vlm_add", error);
        if (!error)
            fs::copy(std::string(VLM_STAGE_DIR) + "/lib", dir + "/lib", fs::copy_options::recursive, error);
        // Only directories and the vlm_add binary get the execute bits.
        if (!error)
            for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir))
                chmod(entry.path().c_str(),
                      entry.is_directory() || entry.path().filename() == "vlm_add" ? 0755 : 0644);
        // mkdtemp makes the top directory 0700, so it must be opened up too.
        if (!error && chmod(dir.c_str(), 0755) == 0)
            return dir;
        remove_tree(dir);
    }
    return std::string();
}
