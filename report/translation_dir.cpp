#include "report/translation_dir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <initializer_list>
#include <string>
#include <sys/stat.h>

#include "report/installation_dir.h"

namespace {

// Writes the concatenation of the parts to the standard error stream in one
// write, as the Qt printer writes a message; the bytes go out as they are.
void write_parts(std::initializer_list<const char *> parts)
{
    size_t size = 0;
    for (const char *part : parts)
        size += strlen(part);
    char *text = static_cast<char *>(malloc(size + 1));
    if (text == nullptr) {
        for (const char *part : parts)
            fputs(part, stderr);
        return;
    }
    size_t at = 0;
    for (const char *part : parts) {
        const size_t n = strlen(part);
        memcpy(text + at, part, n);
        at += n;
    }
    fwrite(text, 1, size, stderr);
    free(text);
}

// The text as one word of a POSIX shell: in single quotes, each quote in
// it written '\''.
std::string shell_quoted(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace

const char *vlm_translation_dir()
{
    // Longer names than PATH_MAX cannot be looked up (stat says
    // ENAMETOOLONG): they count as a missing directory.
    static char dir[PATH_MAX];
    if (dir[0] != '\0')
        return dir;

    const char *install_dir = getenv("KESTALDIR");
    if (install_dir == nullptr || *install_dir == '\0') {
        // An installed program names the installation beside it, in a
        // command the user can paste as it is.
        std::string found;
        if (vlm_installation_beside_executable(false, &found) == 0) {
            const std::string command = "export KESTALDIR=" + shell_quoted(found);
            write_parts({"Fatal Error: please setup KESTALDIR environment variable.\n",
                         "The installation beside this program is ", found.c_str(), "; to use it: ",
                         command.c_str(), "\n"});
        } else {
            write_parts({"Fatal Error: please setup KESTALDIR environment variable.\n"});
        }
        exit(1);
    }
    static const char locale_suffix[] = "/lib/locale";
    const size_t length = strlen(install_dir);
    // The directory is named in the message with the very bytes of
    // KESTALDIR, whatever their encoding.
    struct stat st;
    if (length + sizeof locale_suffix > sizeof dir) {
        write_parts({"Fatal Error: directory doesn't exist '", install_dir, locale_suffix, "'\n"});
        exit(1);
    }
    memcpy(dir, install_dir, length);
    memcpy(dir + length, locale_suffix, sizeof locale_suffix);
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        write_parts({"Fatal Error: directory doesn't exist '", dir, "'\n"});
        exit(1);
    }
    return dir;
}

void vlm_warn_missing_translation(const char *locale_name)
{
    write_parts({"warning: missing translation file for locale '", locale_name, "', using default messages\n"});
}
