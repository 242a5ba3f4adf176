// vlm_bench_peak_rss: the peak resident set size of a command, run several
// times.
//
// Usage: vlm_bench_peak_rss [--status=N] [--faults] RUNS COMMAND [ARG ...]
//   Runs COMMAND RUNS times, one after the other, with the standard output
//   and error streams on /dev/null, and prints the peak RSS of each run in
//   KiB, one line each. Exit status 0, or 2 when a run cannot start or does
//   not end with status N (0 unless given: a run that prints a message may
//   be measured with the status it ends with). With --faults each line also
//   gives, after a space, the run's minor page faults (ru_minflt).
//
// The figure is ru_maxrss from wait4: the largest RSS of the process or of
// any process it waited for. Linux carries the launcher's own high-water mark
// into a child across exec, so the launcher has to be a small program: this
// one stays far below the commands it measures (a Python or shell launcher
// would not).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv)
{
    int expected_status = 0;
    if (argc > 1 && strncmp(argv[1], "--status=", 9) == 0) {
        expected_status = atoi(argv[1] + 9);
        --argc;
        ++argv;
    }
    bool faults = false;
    if (argc > 1 && strcmp(argv[1], "--faults") == 0) {
        faults = true;
        --argc;
        ++argv;
    }
    if (argc < 3) {
        fputs("usage: vlm_bench_peak_rss [--status=N] [--faults] RUNS COMMAND [ARG ...]\n", stderr);
        return 2;
    }
    const long runs = atol(argv[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (long r = 0; r < runs; ++r) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[2], &actions, nullptr, argv + 2, environ) != 0) {
            perror("vlm_bench_peak_rss: spawn");
            return 2;
        }
        int status = 0;
        rusage usage;
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status) {
            fprintf(stderr, "vlm_bench_peak_rss: run %ld did not end with status %d\n", r, expected_status);
            return 2;
        }
        if (faults)
            printf("%ld %ld\n", usage.ru_maxrss, usage.ru_minflt);
        else
            printf("%ld\n", usage.ru_maxrss);
    }
    posix_spawn_file_actions_destroy(&actions);
    return 0;
}
