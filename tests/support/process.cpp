/*
 * Runs a program, or a piece of test code, in a forked child whose standard output and error go to
 * pipes, then gathers both streams and how the child ended; small file and directory helpers
 * follow. start_child is the only fork point: spawn_process builds argv and envp and execs in the
 * child, while run_in_child runs a function there. read_stderr_until may pull part of the error
 * stream into child.err while the child runs. finish_process then drains both pipes to their end
 * and reaps the child, so it is called once per child, after any read_stderr_until.
 */
#include "tests/support/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Reads what is available on fd into sink; false at end of stream.
bool drain(int fd, std::string &sink)
{
    char buffer[4096];
    // One read per call: the caller's poll decides when to read again, and whatever does not fit
    // the buffer is found by the next poll.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        sink.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // A read of 0 bytes is end of stream; a read interrupted by a signal counts as still open so
    // the caller retries, and any other error ends the stream like end of file.
    return n < 0 && errno == EINTR;
}

// The one fork of the test support: the child's standard output and error
// streams go to pipes, then in_child runs; it must not return (it execs or
// exits). The parent gets the child with the pipes' reading ends.
child_process start_child(const std::function<void()> &in_child)
{
    // Buffered output of the test runner must not be written twice.
    fflush(stdout);
    fflush(stderr);
    int out_pipe[2], err_pipe[2];
    // O_CLOEXEC keeps these pipe ends out of the exec'd program; the child's dup2 copies on 1 and
    // 2 do not carry the flag and so survive exec.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        abort();
    child_process child;
    child.pid = fork();
    if (child.pid < 0)
        abort();
    if (child.pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        // Closing the originals leaves the child's 1 and 2 as its only writing ends, so the parent
        // sees end of stream once the child and its descendants close them.
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        in_child();
        // _exit, not exit, so a child that returns runs none of the test runner's exit handlers
        // and flushes none of its copied buffers.
        _exit(127);
    }
    // Without closing its own writing ends the parent would hold the pipes open and never read end
    // of stream.
    close(out_pipe[1]);
    close(err_pipe[1]);
    child.out_fd = out_pipe[0];
    child.err_fd = err_pipe[0];
    return child;
}

}  // namespace

child_process spawn_process(const std::string &program, const std::vector<std::string> &args,
                            const env_map &env, const std::function<void()> &before_exec)
{
    // The strings are built before the fork, so the child only points at them; execve gets exactly
    // this environment and does not search PATH, so program must be a path.
    std::vector<std::string> env_strings;
    for (const auto &kv : env)
        env_strings.push_back(kv.first + "=" + kv.second);
    std::vector<char *> argv, envp;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (auto &e : env_strings)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    return start_child([&] {
        // Standard input comes from /dev/null so that the child cannot wait on the test runner's
        // input.
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        if (before_exec)
            before_exec();
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    });
}

bool read_stderr_until(child_process &child, const std::string &needle, int timeout_ms)
{
    // Only poll timeouts count toward timeout_ms, in steps of 100 ms; time spent reading does not,
    // so the limit is approximate.
    int waited = 0;
    while (child.err.find(needle) == std::string::npos) {
        if (child.err_fd < 0 || waited >= timeout_ms)
            return false;
        struct pollfd p = {child.err_fd, POLLIN, 0};
        const int step = 100;
        if (poll(&p, 1, step) == 0) {
            waited += step;
            continue;
        }
        // At end of stream the descriptor is closed and set to -1; finish_process then skips it,
        // and the next round returns false unless needle has arrived.
        if (!drain(child.err_fd, child.err)) {
            close(child.err_fd);
            child.err_fd = -1;
        }
    }
    return true;
}

process_result finish_process(child_process &child)
{
    // poll ignores negative descriptors, so a stream that read_stderr_until already closed is
    // skipped from the start.
    struct pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // With no timeout, poll waits for data or a hangup; a hangup shows in revents, drain then
        // reads 0 bytes and the stream is closed.
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !drain(fds[i].fd, i == 0 ? child.out : child.err)) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    process_result result;
    int status = 0;
    // Reaped only after both pipes end. A child ended by SIGKILL leaves exit_status at -1 with
    // term_signal 9.
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.term_signal = WTERMSIG(status);
    // child.err already holds what read_stderr_until gathered, so the result has the whole stream.
    result.out = child.out;
    result.err = child.err;
    child.out_fd = child.err_fd = -1;
    return result;
}

process_result run_process(const std::string &program, const std::vector<std::string> &args,
                           const env_map &env, const std::function<void()> &before_exec)
{
    child_process child = spawn_process(program, args, env, before_exec);
    return finish_process(child);
}

process_result run_in_child(const std::function<void()> &body)
{
    child_process child = start_child([&] {
        body();
        exit(0);
    });
    return finish_process(child);
}

void keep_sanitizer_reports_off_stderr()
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(STDOUT_FILENO)));
#endif
}

std::string read_file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads to the end of the file; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string &path)
{
    struct stat st;
    // lstat, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::string make_temp_dir(const std::string &prefix)
{
    const char *tmp = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in place, hence
    // the writable buffer.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
        abort();
    return pattern;
}

void remove_tree(const std::string &path)
{
    QDir(QString::fromLocal8Bit(path.c_str())).removeRecursively();
}

std::set<std::string> directory_entries(const std::string &dir)
{
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

std::string needed_libraries(const std::string &file)
{
    // LC_ALL=C keeps readelf's output untranslated, so "(NEEDED)" can be matched; the child's
    // environment is only this entry.
    const process_result r = run_process("/usr/bin/readelf", {"readelf", "-d", file}, {{"LC_ALL", "C"}});
    if (r.exit_status != 0)
        return std::string();
    std::string needed;
    size_t at = 0;
    // Each match is copied up to its line's end; with no newline after it, end is npos, substr
    // takes the rest and the loop ends.
    while ((at = r.out.find("(NEEDED)", at)) != std::string::npos) {
        const size_t end = r.out.find('\n', at);
        needed += r.out.substr(at, end - at) + "\n";
        at = end;
    }
    return needed;
}
