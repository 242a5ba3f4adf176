// Test support: runs a program, or a piece of test code, as a child process
// and collects how it ended and the exact bytes of both output streams; plus
// file bytes and temporary directories.
#ifndef VLM_TESTS_PROCESS_H
#define VLM_TESTS_PROCESS_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

using env_map = std::map<std::string, std::string>;

struct process_result {
    int exit_status = -1;  // status passed to exit, or -1 when killed
    int term_signal = 0;   // signal that ended the process, or 0
    std::string out;
    std::string err;
};

// A child whose standard error stream the test reads while it runs.
struct child_process {
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    std::string out;
    std::string err;
};

// Starts program with args (argv[0] is program) and exactly env. before_exec,
// when set, runs in the child just before exec (for limits and identities).
child_process spawn_process(const std::string &program, const std::vector<std::string> &args,
                            const env_map &env, const std::function<void()> &before_exec = nullptr);

// Reads the child's standard error stream until it contains needle or the
// child closes it; gives up after timeout_ms. Returns whether needle was seen.
bool read_stderr_until(child_process &child, const std::string &needle, int timeout_ms = 30000);

// Collects the remaining output and waits for the child to end.
process_result finish_process(child_process &child);

// spawn_process then finish_process.
process_result run_process(const std::string &program, const std::vector<std::string> &args,
                           const env_map &env, const std::function<void()> &before_exec = nullptr);

// Forks; the child runs body with its standard output and error streams on
// pipes (a copy of every process-wide state of the test) and, if body
// returns, ends with exit(0) so that exit handlers run. The parent collects
// both streams and the status as finish_process does.
process_result run_in_child(const std::function<void()> &body);

// Sends sanitizer reports of the calling process to its standard output, so
// that they cannot mix with the exact bytes a test expects on standard
// error. Does nothing in a build without AddressSanitizer.
void keep_sanitizer_reports_off_stderr();

// Whole contents of a file as bytes; empty when it cannot be read.
std::string read_file_bytes(const std::string &path);
void write_file_bytes(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);

// The names in directory dir, hidden ones included, without "." and "..";
// empty when it cannot be read.
std::set<std::string> directory_entries(const std::string &dir);

// The shared libraries an ELF file names as needed, as `readelf -d` lists
// them: its "(NEEDED)" lines; empty when readelf fails.
std::string needed_libraries(const std::string &file);

// A fresh directory under the system's temporary directory, removed with its
// contents by remove_tree.
std::string make_temp_dir(const std::string &prefix);
void remove_tree(const std::string &path);

#endif
