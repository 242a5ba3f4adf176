// vlm_add's printer program: loads the Qt printer library and prints for
// vlm_add, which is linked statically and cannot load it itself. vlm_add
// starts it the first time a message needs Qt (or its login name needs the
// system's user database) with the stream socket's descriptor as its only
// argument, and asks over it (printer_protocol.h) until it closes it.
//
// The library is the file libvlm_printer.so beside this program, checked
// against the build's record of it and against the room left in the address
// space before the loader maps it: a damaged or foreign library, or too
// little memory for Qt, is answered "unavailable", and vlm_add prints its
// messages in their source texts. Should Qt crash here all the same, vlm_add
// sees the stream end and does the same; vlm_add itself is never at risk.
#include "add/address_space.h"
#include "add/printer_file_check.h"
#include "add/printer_protocol.h"
#include "printer/message_printer.h"
#include "report/installation_dir.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// vlm_printer_built and vlm_printer_address_space, written by the build
// from the library it made (printer_facts_main.cpp).
#include "printer_facts.inc"

// The address space the printer is given room for: what the build measured
// for loading it, starting Qt and printing, with room for a translation,
// longer messages and libraries a little bigger than the build's.
const uint64_t printer_address_space = vlm_printer_address_space + vlm_printer_address_space / 8 + (8u << 20);

// The library's table, or null when it cannot be had.
const vlm_printer_table *load_printer()
{
    char path[PATH_MAX];
    void *library = nullptr;
    // The open descriptor is what is loaded, so the file checked is the file
    // loaded even if the name is replaced meanwhile.
    const int fd = vlm_path_beside_executable(VLM_PRINTER_LIBRARY, path, sizeof path) == 0
                       ? open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK)
                       : -1;
    if (fd >= 0 && vlm_check_printer_file(fd, vlm_printer_built) == 0 &&
        vlm_address_space_allows(printer_address_space) == 0) {
        char fd_path[32];
        snprintf(fd_path, sizeof fd_path, "/proc/self/fd/%d", fd);
        // Lazy binding: Qt's functions are bound when first called, as in a
        // program linked to Qt, not all at once.
        library = dlopen(fd_path, RTLD_LAZY | RTLD_LOCAL);
    }
    if (fd >= 0)
        close(fd);
    if (library == nullptr)
        return nullptr;
    using table_function = const vlm_printer_table *(*)();
    const auto functions = reinterpret_cast<table_function>(dlsym(library, VLM_PRINTER_SYMBOL));
    const vlm_printer_table *table = functions != nullptr ? functions() : nullptr;
    return table != nullptr && table->interface == VLM_PRINTER_INTERFACE ? table : nullptr;
}

const vlm_printer_table *printer = nullptr;
bool started = false;

// The argument vector handed to the application object: it must live until
// the process ends, and Qt may take its own arguments out of it.
int argument_count = 0;
char **arguments = nullptr;

// Answers a start request: the printer loaded and started, and the
// positions of the arguments Qt left. Status 1 when it cannot be had.
void start(int fd, vlm_wire_in *in, vlm_text_out *out)
{
    const uint32_t translation = vlm_wire_get_u32(in);
    const uint32_t count = vlm_wire_get_u32(in);
    int status = 1;
    char **given = nullptr;
    if (!in->failed && count >= 1 && count < (1u << 20) && !started) {
        arguments = static_cast<char **>(calloc(count + 1, sizeof(char *)));
        given = static_cast<char **>(calloc(count, sizeof(char *)));
    }
    if (arguments != nullptr && given != nullptr && !started) {
        for (uint32_t i = 0; i < count; ++i)
            given[i] = arguments[i] = const_cast<char *>(vlm_wire_get_string(in));
        argument_count = static_cast<int>(count);
        if (!in->failed && (printer = load_printer()) != nullptr &&
            printer->start(&argument_count, arguments, static_cast<int>(translation)) == 0) {
            started = true;
            status = 0;
        }
    }
    vlm_wire_begin(out, VLM_WIRE_START);
    vlm_wire_put_u32(out, static_cast<uint32_t>(status));
    // Qt keeps the arguments it leaves in order: each is found after the
    // one before.
    uint32_t kept = 0;
    const uint32_t left = status == 0 ? static_cast<uint32_t>(argument_count) : 0;
    vlm_wire_put_u32(out, left);
    for (uint32_t i = 0; i < count && kept < left; ++i) {
        if (given[i] == arguments[kept]) {
            vlm_wire_put_u32(out, i);
            ++kept;
        }
    }
    free(given);
    vlm_wire_send(fd, out);
}

void print(int fd, char kind, vlm_wire_in *in, vlm_text_out *out)
{
    const vlm_message message = vlm_wire_get_message(in);
    int status = 1;
    if (!in->failed && started)
        status = kind == VLM_WIRE_REPORT ? printer->report_error(&message) : printer->print(&message);
    vlm_wire_begin(out, kind);
    const char byte = status == 0 ? 0 : 1;
    vlm_wire_put_bytes(out, &byte, 1);
    vlm_wire_send(fd, out);
}

// The login name from the system's user database, as a dynamically linked
// program reads it (all its sources: files, systemd, LDAP, ...).
void name(int fd, vlm_text_out *out)
{
    const struct passwd *entry = getpwuid(geteuid());
    vlm_wire_begin(out, VLM_WIRE_NAME);
    const char found = entry != nullptr && entry->pw_name != nullptr ? 1 : 0;
    vlm_wire_put_bytes(out, &found, 1);
    vlm_wire_put_string(out, found ? entry->pw_name : "");
    vlm_wire_send(fd, out);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    char *end = nullptr;
    errno = 0;
    const long fd = strtol(argv[1], &end, 10);
    if (errno != 0 || end == argv[1] || *end != '\0' || fd < 3 || fd > INT_MAX)
        return 2;
    // This program lives as long as vlm_add holds the stream open: signals
    // sent to the whole process group (an interrupt at the terminal, a build
    // stopping its jobs) are vlm_add's to act on.
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM})
        signal(sig, SIG_IGN);
    vlm_text_out out;
    for (;;) {
        char *frame = nullptr;
        size_t size = 0;
        if (vlm_wire_receive(static_cast<int>(fd), &frame, &size) != 0 || size == 0)
            break;
        vlm_wire_in in = {frame + 1, frame + size, false};
        switch (frame[0]) {
        case VLM_WIRE_START:
            start(static_cast<int>(fd), &in, &out);
            break;
        case VLM_WIRE_REPORT:
        case VLM_WIRE_PRINT:
            print(static_cast<int>(fd), frame[0], &in, &out);
            break;
        case VLM_WIRE_NAME:
            name(static_cast<int>(fd), &out);
            break;
        default:
            // Not a request of this build's vlm_add: ending the stream
            // tells it, where an answer it waits for would never come.
            free(frame);
            _exit(0);
        }
        // The frame stays: the application object keeps pointers into the
        // start request's arguments until the process ends.
        if (frame[0] != VLM_WIRE_START)
            free(frame);
    }
    // Nothing to tear down: Qt's objects go with the process.
    _exit(0);
}
