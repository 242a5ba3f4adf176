/*
 * Finds vlm_ship and replaces the running process with it, keeping the same arguments. The
 * shipper's path comes from VLM_SHIPPER_RELATIVE_PATH: it is used as it stands when absolute,
 * otherwise it is joined to the directory of the running executable, read from /proc/self/exe.
 * When the path cannot be found or the exec fails, the reason is reported.
 */
#include "dump/ship/shipper_program.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "report/message_text.h"

namespace {

// <directory of the executable>/VLM_SHIPPER_RELATIVE_PATH, or the path
// itself when it is absolute; empty when the executable's path is unknown.
std::string shipper_path()
{
    static const char relative[] = VLM_SHIPPER_RELATIVE_PATH;
    if (relative[0] == '/')
        return relative;
    char path[PATH_MAX];
    // One byte is kept back in the buffer, and the result is taken by the length n alone, because
    // readlink adds no terminating null.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1) + relative;
}

}  // namespace

dump_status dump_run_shipper(char **argv)
{
    const std::string path = shipper_path();
    // Output still held in stdio buffers would be discarded by the exec, so both streams are
    // written out before it.
    fflush(stdout);
    fflush(stderr);
    if (!path.empty())
        execv(path.c_str(), argv);
    // An empty path means no file to run, so it is reported as ENOENT; otherwise errno still holds
    // the exec's failure.
    const int error = path.empty() ? ENOENT : errno;
    const vlm_message message =
        vlm_msg(VLM_TR("Dump", "Error: cannot run %1, which ships for vlm_dump --ship: %2\n",
                       "%1 is a program's file name; %2 the system's reason; do not translate vlm_dump --ship"),
                {vlm_bytes_arg(path.empty() ? "vlm_ship" : path.c_str()), vlm_errno_arg(error)});
    print_to_stream(vlm_message_text(message), stderr);
    return DUMP_FAILURE;
}
