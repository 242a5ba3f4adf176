// vlm_add's printer: loads the Qt printer library with dlopen the first time
// a message is printed, so that a run that prints nothing never loads Qt.
#include "add/lazy_printer.h"
#include "add/address_space.h"
#include "report/source_text.h"
#include "printer/message_printer.h"
#include "add/printer_file_check.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// vlm_printer_built and vlm_printer_address_space, written by the build
// from the library it made (printer_facts_main.cpp).
#include "printer_facts.inc"

// The address space the printer is given room for: what the build measured
// for loading it, starting Qt and printing, with room for a translation,
// longer messages and libraries a little bigger than the build's.
const uint64_t printer_address_space = vlm_printer_address_space + vlm_printer_address_space / 8 + (8u << 20);

int *saved_argc = nullptr;
char **saved_argv = nullptr;
int saved_translation = VLM_PRINTER_SET_UP;

enum { NOT_TRIED, LOADED, UNAVAILABLE } printer_state = NOT_TRIED;
const vlm_printer_table *printer = nullptr;

// <directory of the executable>/VLM_PRINTER_RELATIVE_PATH into path (the
// path itself when it is absolute); 0 or 1.
int library_path(char *path, size_t size)
{
    static const char relative[] = VLM_PRINTER_RELATIVE_PATH;
    if (relative[0] == '/') {
        if (sizeof relative > size)
            return 1;
        memcpy(path, relative, sizeof relative);
        return 0;
    }
    const ssize_t n = readlink("/proc/self/exe", path, size - 1);
    if (n <= 0 || static_cast<size_t>(n) >= size - 1)
        return 1;
    path[n] = '\0';
    char *slash = strrchr(path, '/');
    if (slash == nullptr)
        return 1;
    const size_t dir_length = static_cast<size_t>(slash - path) + 1;
    if (dir_length + sizeof relative > size)
        return 1;
    memcpy(path + dir_length, relative, sizeof relative);
    return 0;
}

// Loads the library once; the printer, or null when it cannot be had.
const vlm_printer_table *load_printer()
{
    if (printer_state != NOT_TRIED)
        return printer;
    printer_state = UNAVAILABLE;
    const int saved_errno = errno;
    char path[PATH_MAX];
    void *library = nullptr;
    // The file is checked before the loader maps it: one cut short or of
    // another build would crash the process or run code of its own. The
    // open descriptor is what is loaded, so the file checked is the file
    // loaded even if the name is replaced meanwhile.
    const int fd = library_path(path, sizeof path) == 0 ? open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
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
    if (library != nullptr) {
        using table_function = const vlm_printer_table *(*)();
        const auto functions = reinterpret_cast<table_function>(dlsym(library, VLM_PRINTER_SYMBOL));
        const vlm_printer_table *table = functions != nullptr ? functions() : nullptr;
        if (table != nullptr && table->interface == VLM_PRINTER_INTERFACE) {
            printer = table;
            printer_state = LOADED;
        }
    }
    errno = saved_errno;
    return printer;
}

// The printer started as deferred, or null.
const vlm_printer_table *started_printer()
{
    const vlm_printer_table *p = load_printer();
    if (p == nullptr || saved_argc == nullptr || p->start(saved_argc, saved_argv, saved_translation) != 0)
        return nullptr;
    return p;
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
    return started_printer() != nullptr ? 0 : 1;
}

namespace {

void report_through_library(const vlm_message &message)
{
    const vlm_printer_table *p = started_printer();
    if (p == nullptr || p->report_error(&message) != 0)
        vlm_source_text_printer.report_message(message);
}

void print_through_library(const vlm_message &message)
{
    const vlm_printer_table *p = started_printer();
    if (p == nullptr || p->print(&message) != 0)
        vlm_source_text_printer.print_message(message);
}

}  // namespace

const vlm_printer vlm_lazy_printer = {report_through_library, print_through_library};
