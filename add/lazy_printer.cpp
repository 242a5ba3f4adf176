// vlm_add's printer: starts the printer program the first time a message
// needs Qt, so that a run that prints nothing, or prints from the compiled
// translations, never starts it.
#include "add/lazy_printer.h"
#include "add/printer_protocol.h"
#include "report/installation_dir.h"
#include "report/source_text.h"
#include "printer/message_printer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

int *saved_argc = nullptr;
char **saved_argv = nullptr;
int saved_translation = VLM_PRINTER_SET_UP;

// The program's stream and process; one program a run, started once.
enum { NOT_TRIED, RUNNING, UNAVAILABLE } program_state = NOT_TRIED;
int program_fd = -1;
pid_t program_pid = -1;
enum { NOT_STARTED, STARTED, START_FAILED } printer_state = NOT_STARTED;

// Ends the program: the closed stream tells it to exit, and it is waited
// for, so that no process of this run outlives it.
void stop_program()
{
    if (program_state != RUNNING)
        return;
    program_state = UNAVAILABLE;
    close(program_fd);
    program_fd = -1;
    while (waitpid(program_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Starts the program once; 0 when it runs, else 1 (for good).
int run_program()
{
    if (program_state != NOT_TRIED)
        return program_state == RUNNING ? 0 : 1;
    program_state = UNAVAILABLE;
    char path[PATH_MAX];
    int fds[2];
    if (vlm_path_beside_executable(VLM_PRINTER_PROGRAM_RELATIVE_PATH, path, sizeof path) != 0 ||
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 1;
    // The program's end becomes its descriptor 3 (dup2 leaves the copy open
    // across exec) and every other descriptor of this run is closed there:
    // the store's files and its lock stay this process's alone.
    char fd_text[] = "3";
    char *program_argv[] = {path, fd_text, nullptr};
    posix_spawn_file_actions_t actions;
    int status = posix_spawn_file_actions_init(&actions);
    if (status == 0) {
        status = posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        if (status == 0)
            status = posix_spawn_file_actions_addclosefrom_np(&actions, 4);
        if (status == 0)
            status = posix_spawn(&program_pid, path, &actions, nullptr, program_argv, environ);
        posix_spawn_file_actions_destroy(&actions);
    }
    close(fds[1]);
    if (status != 0) {
        close(fds[0]);
        return 1;
    }
    program_fd = fds[0];
    program_state = RUNNING;
    atexit(stop_program);
    return 0;
}

// Sends the request in out and reads its answer into *frame (malloc'd, the
// caller frees it); 0, or 1 when the program is gone (it is then given up).
int ask(vlm_text_out *out, char **frame, size_t *size)
{
    *frame = nullptr;
    if (program_state != RUNNING || out->failed)
        return 1;
    if (vlm_wire_send(program_fd, out) != 0 || vlm_wire_receive(program_fd, frame, size) != 0) {
        stop_program();
        return 1;
    }
    return 0;
}

// Starts the printer in the program as deferred; 0 when it runs.
int start_printer()
{
    if (printer_state != NOT_STARTED)
        return printer_state == STARTED ? 0 : 1;
    printer_state = START_FAILED;
    if (saved_argc == nullptr || run_program() != 0)
        return 1;
    const int saved_errno = errno;
    vlm_text_out out;
    vlm_wire_begin(&out, VLM_WIRE_START);
    vlm_wire_put_u32(&out, static_cast<uint32_t>(saved_translation));
    vlm_wire_put_u32(&out, static_cast<uint32_t>(*saved_argc));
    for (int i = 0; i < *saved_argc; ++i)
        vlm_wire_put_string(&out, saved_argv[i]);
    char *frame = nullptr;
    size_t size = 0;
    int status = ask(&out, &frame, &size);
    vlm_text_free(&out);
    if (status == 0) {
        vlm_wire_in in = {frame + 1, frame + size, false};
        const uint32_t started = vlm_wire_get_u32(&in);
        const uint32_t count = vlm_wire_get_u32(&in);
        status = 1;
        if (!in.failed && started == 0 && count >= 1 && count <= static_cast<uint32_t>(*saved_argc)) {
            // The arguments left, in their order; checked whole before the
            // vector is changed.
            uint32_t last = 0;
            const char *at = in.at;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t index = vlm_wire_get_u32(&in);
                if (index >= static_cast<uint32_t>(*saved_argc) || (i > 0 && index <= last))
                    in.failed = true;
                last = index;
            }
            if (!in.failed) {
                in.at = at;
                for (uint32_t i = 0; i < count; ++i)
                    saved_argv[i] = saved_argv[vlm_wire_get_u32(&in)];
                saved_argv[count] = nullptr;
                *saved_argc = static_cast<int>(count);
                status = 0;
            }
        }
    }
    free(frame);
    errno = saved_errno;
    if (status != 0)
        return 1;
    printer_state = STARTED;
    return 0;
}

// Prints message through the program; 0, or 1 when it was not printed.
int print_in_program(char kind, const vlm_message &message)
{
    if (start_printer() != 0)
        return 1;
    const int saved_errno = errno;
    vlm_text_out out;
    vlm_wire_begin(&out, kind);
    vlm_wire_put_message(&out, message);
    char *frame = nullptr;
    size_t size = 0;
    int status = ask(&out, &frame, &size);
    vlm_text_free(&out);
    if (status == 0)
        status = size == 2 && frame[1] == 0 ? 0 : 1;
    free(frame);
    errno = saved_errno;
    return status;
}

void report_through_program(const vlm_message &message)
{
    if (print_in_program(VLM_WIRE_REPORT, message) != 0)
        vlm_source_text_printer.report_message(message);
}

void print_through_program(const vlm_message &message)
{
    if (print_in_program(VLM_WIRE_PRINT, message) != 0)
        vlm_source_text_printer.print_message(message);
}

}  // namespace

void vlm_printer_defer(int *argc, char **argv, int translation)
{
    saved_argc = argc;
    saved_argv = argv;
    saved_translation = translation;
}

int vlm_printer_start(int *argc, char **argv, int translation)
{
    vlm_printer_defer(argc, argv, translation);
    return start_printer();
}

const char *vlm_printer_login_name()
{
    static char name[1024];
    if (run_program() != 0)
        return nullptr;
    const int saved_errno = errno;
    vlm_text_out out;
    vlm_wire_begin(&out, VLM_WIRE_NAME);
    char *frame = nullptr;
    size_t size = 0;
    const char *answer = nullptr;
    if (ask(&out, &frame, &size) == 0) {
        vlm_wire_in in = {frame + 1, frame + size, false};
        const uint8_t found = vlm_wire_get_byte(&in);
        const char *s = vlm_wire_get_string(&in);
        if (!in.failed && found != 0 && strlen(s) < sizeof name) {
            strcpy(name, s);
            answer = name;
        }
    }
    vlm_text_free(&out);
    free(frame);
    errno = saved_errno;
    return answer;
}

const vlm_printer vlm_lazy_printer = {report_through_program, print_through_program};
