// vlm_bench_contend: runs a command many times from several concurrent
// writers and reports the wall time, the CPU time of the command's processes
// and how many runs failed.
//
// Usage: vlm_bench_contend WRITERS RUNS ERR_DIR COMMAND [ARG ...]
//   WRITERS processes start together (they wait on one pipe) and each runs
//   COMMAND RUNS times in a row, waiting for each run to end. In the
//   arguments "{w}" is replaced by the writer's number (0 .. WRITERS-1). Each
//   writer sends the standard error of its runs to ERR_DIR/writer_<w>.err;
//   the standard output goes to /dev/null.
// Prints one line of JSON on the standard output:
//   {"writers":W,"runs":R,"wall_s":..,"cpu_s":..,"failed":..}
// cpu_s is the user + system time of the command's processes (and of the
// processes they waited for), as reported by wait4; failed counts runs that
// did not end with status 0. Exit status 0, or 2 when a writer cannot start.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct writer_result {
    double cpu_s = 0;
    long failed = 0;
    long spawned = 0;
};

double seconds(const timeval &tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; }

double now_s()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

std::string substitute(const std::string &arg, int writer)
{
    std::string out = arg;
    const std::string number = std::to_string(writer);
    for (size_t at = out.find("{w}"); at != std::string::npos; at = out.find("{w}", at + number.size()))
        out.replace(at, 3, number);
    return out;
}

// One writer: RUNS runs of the command, one after the other.
writer_result run_writer(int writer, long runs, const std::string &err_dir, char **command)
{
    std::vector<std::string> args;
    for (char **a = command; *a != nullptr; ++a)
        args.push_back(substitute(*a, writer));
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string err_name = err_dir + "/writer_" + std::to_string(writer) + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_name.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);

    writer_result result;
    for (long r = 0; r < runs; ++r) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            ++result.failed;
            continue;
        }
        ++result.spawned;
        int status = 0;
        rusage usage;
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        result.cpu_s += seconds(usage.ru_utime) + seconds(usage.ru_stime);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++result.failed;
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        fputs("usage: vlm_bench_contend WRITERS RUNS ERR_DIR COMMAND [ARG ...]\n", stderr);
        return 2;
    }
    const int writers = atoi(argv[1]);
    const long runs = atol(argv[2]);
    const std::string err_dir = argv[3];
    char **command = argv + 4;

    int start[2], results[2];
    if (writers < 1 || runs < 0 || pipe(start) != 0 || pipe(results) != 0) {
        fputs("vlm_bench_contend: bad arguments or no pipe\n", stderr);
        return 2;
    }
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = fork();
        if (pid < 0) {
            perror("vlm_bench_contend: fork");
            return 2;
        }
        if (pid == 0) {
            close(start[1]);
            close(results[0]);
            char go;
            if (read(start[0], &go, 1) < 0) {
                // The pipe closing is the start signal; nothing is ever read.
            }
            const writer_result r = run_writer(w, runs, err_dir, command);
            // Fixed-size record, written atomically (well under PIPE_BUF).
            if (write(results[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
                _exit(3);
            _exit(0);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(results[1]);
    const double began = now_s();
    close(start[1]);  // every writer starts now

    writer_result total;
    writer_result r;
    int received = 0;
    while (read(results[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
        total.cpu_s += r.cpu_s;
        total.failed += r.failed;
        total.spawned += r.spawned;
        ++received;
    }
    for (pid_t pid : children)
        waitpid(pid, nullptr, 0);
    const double wall = now_s() - began;
    if (received != writers) {
        fputs("vlm_bench_contend: a writer did not report\n", stderr);
        return 2;
    }
    printf("{\"writers\":%d,\"runs\":%ld,\"wall_s\":%.6f,\"cpu_s\":%.6f,\"failed\":%ld,\"spawned\":%ld}\n", writers,
           runs, wall, total.cpu_s, total.failed, total.spawned);
    return 0;
}
