/*
 * Builds the expected message lines, temporary streams and canonical paths the util tests compare
 * against, and keeps a table of named child entries. UTIL_CHILD_ENTRY registers each entry
 * function during static initialization through child_entry_registration. The test main calls
 * run_child_entry before GoogleTest starts, and a first argument built by child_entry_arg selects
 * the entry whose return value becomes the exit status.
 */
#include "tests/util/util_test_support.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace {

std::map<std::string, child_entry> &child_entries()
{
    // The map is a function-local static, so registrations from other files' static initializers
    // find it already built, whatever the initialization order.
    static std::map<std::string, child_entry> entries;
    return entries;
}

const char child_prefix[] = "--util-child=";

}  // namespace

std::string fatal_line(const std::string &text)
{
    return "Kestal <unnamed binary> - FATAL ERROR: " + text + "\n";
}

std::string error_line(const std::string &text)
{
    return "Kestal <unnamed binary> - ERROR: " + text + "\n";
}

std::string internal_lines(const std::string &text)
{
    // The internal-error form ends with an extra empty line.
    return "Kestal <unnamed binary> - INTERNAL ERROR: " + text + "\n\n";
}

std::string make_canonical_temp_dir(const std::string &prefix)
{
    const std::string made = make_temp_dir(prefix);
    char *canonical = realpath(made.c_str(), nullptr);
    if (!canonical)
        abort();
    const std::string result(canonical);
    free(canonical);
    return result;
}

FILE *stream_of(const std::string &bytes)
{
    FILE *stream = tmpfile();
    if (!stream)
        abort();
    // Empty input skips the write; a short write aborts.
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
        abort();
    rewind(stream);
    return stream;
}

std::string stream_contents(FILE *stream)
{
    fflush(stream);
    rewind(stream);
    std::string bytes;
    int c;
    while ((c = fgetc(stream)) != EOF)
        bytes.push_back(static_cast<char>(c));
    return bytes;
}

child_entry_registration::child_entry_registration(const char *name, child_entry entry)
{
    child_entries()[name] = entry;
}

std::string test_binary_path()
{
    char path[PATH_MAX];
    // readlink writes no NUL, so the string is built from the returned length; one byte is kept
    // spare and failure aborts.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        abort();
    return std::string(path, static_cast<size_t>(n));
}

std::string child_entry_arg(const std::string &name)
{
    return child_prefix + name;
}

// Runs a child entry when asked to by the first argument; 0 when not asked.
// Used by the test main before GoogleTest starts.
bool run_child_entry(int argc, char **argv, int *status)
{
    if (argc < 2 || strncmp(argv[1], child_prefix, sizeof child_prefix - 1) != 0)
        return false;
    // The entry name is the text after the prefix. An unknown name prints a message and returns
    // status 99 instead of running the tests.
    const auto found = child_entries().find(argv[1] + sizeof child_prefix - 1);
    if (found == child_entries().end()) {
        fprintf(stderr, "unknown child entry %s\n", argv[1]);
        *status = 99;
        return true;
    }
    *status = found->second(argc - 2, argv + 2);
    return true;
}
