// Build tool: records what vlm_add checks before it loads the printer
// library (printer_file_check.h, address_space.h).
//
//   vlm_printer_facts OUTPUT LIBRARY
//
// Writes to OUTPUT the library's size, the end of its load segments and the
// hash of the bytes up to there, and the address space that loading it,
// starting Qt and printing one message took in this process. Exit status 1
// when the library is not a loadable ELF image with the printer's table, or
// OUTPUT cannot be written.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "printer/message_printer.h"
#include "add/printer_file_check.h"
#include "add/translation_choice.h"

namespace {

// The value in KiB of the line "<field>: N kB" of /proc/self/status; 0 when
// absent.
uint64_t status_kib(const char *field)
{
    FILE *status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    uint64_t kib = 0;
    const size_t length = strlen(field);
    while (fgets(line, sizeof line, status) != nullptr) {
        if (strncmp(line, field, length) == 0 && line[length] == ':')
            kib = strtoull(line + length + 1, nullptr, 10);
    }
    fclose(status);
    return kib;
}

int fail(const char *what, const char *name)
{
    fprintf(stderr, "vlm_printer_facts: %s %s\n", name, what);
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fputs("usage: vlm_printer_facts OUTPUT LIBRARY\n", stderr);
        return 1;
    }
    FILE *in = fopen(argv[2], "rb");
    if (in == nullptr)
        return fail("cannot be read", argv[2]);
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    for (size_t n; (n = fread(block, 1, sizeof block, in)) > 0;)
        bytes.insert(bytes.end(), block, block + n);
    fclose(in);
    uint64_t extent = 0;
    if (vlm_elf_load_extent(bytes.data(), bytes.size(), &extent) != 0 || extent > bytes.size() ||
        extent > VLM_PRINTER_LARGEST_EXTENT)
        return fail("is not a 64-bit ELF image whose load segments it holds", argv[2]);
    const uint64_t hash = vlm_content_hash(bytes.data(), static_cast<size_t>(extent));

    // The address space of loading the library, starting Qt without a
    // translation and printing a message (to /dev/null), as vlm_add does
    // for its first message.
    const uint64_t before_kib = status_kib("VmSize");
    void *library = dlopen(argv[2], RTLD_LAZY | RTLD_LOCAL);
    using table_function = const vlm_printer_table *(*)();
    const auto functions =
        library != nullptr ? reinterpret_cast<table_function>(dlsym(library, VLM_PRINTER_SYMBOL)) : nullptr;
    const vlm_printer_table *table = functions != nullptr ? functions() : nullptr;
    if (table == nullptr || table->interface != VLM_PRINTER_INTERFACE)
        return fail("does not load as the printer library", argv[2]);
    const int saved_stderr = dup(2);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_stderr < 0 || null_fd < 0 || dup2(null_fd, 2) < 0)
        return fail("cannot be tried: no /dev/null", argv[2]);
    int qt_argc = 1;
    static char name[] = "vlm_printer_facts";
    static char *qt_argv[] = {name, nullptr};
    vlm_message message = {};
    message.text = {"Error", "Error: value number %1 is invalid\n", ""};
    message.args[0] = vlm_number_arg(2);
    message.arg_count = 1;
    const int started = table->start(&qt_argc, qt_argv, VLM_PRINTER_NONE);
    const int printed = started == 0 ? table->print(&message) : 1;
    dup2(saved_stderr, 2);
    if (printed != 0)
        return fail("did not start Qt or print", argv[2]);
    const uint64_t peak_kib = status_kib("VmPeak");
    if (before_kib == 0 || peak_kib <= before_kib)
        return fail("took no address space that /proc/self/status shows", argv[2]);

    char out[512];
    snprintf(out, sizeof out,
             "// Written by vlm_printer_facts: do not edit.\n"
             "const vlm_printer_record vlm_printer_built = {%" PRIu64 "u, %" PRIu64 "u, 0x%" PRIx64 "ull};\n"
             "const uint64_t vlm_printer_address_space = %" PRIu64 "ull;\n",
             static_cast<uint64_t>(bytes.size()), extent, hash, (peak_kib - before_kib) * 1024);
    FILE *output = fopen(argv[1], "w");
    if (output == nullptr || fputs(out, output) < 0 || fclose(output) != 0)
        return fail("cannot be written", argv[1]);
    return 0;
}
