// Test support of the util tests: the support library's message lines, file
// and stream helpers, and named child entries that a test can start as a
// fresh process of its own test binary. Code run in a forked child goes
// through run_in_child (tests/support/process.h).
#ifndef KESTAL_TESTS_UTIL_SUPPORT_H
#define KESTAL_TESTS_UTIL_SUPPORT_H

#include <cstdio>
#include <functional>
#include <string>

// The bytes msg_fatal, msg_error and msg_internal (without a file) write for
// text with the start-up identity.
std::string fatal_line(const std::string &text);
std::string error_line(const std::string &text);
std::string internal_lines(const std::string &text);

// A fresh temporary directory (make_temp_dir) under its canonical name, so
// that it compares equal to what the system reports as a working directory.
std::string make_canonical_temp_dir(const std::string &prefix);

// A stream opened for reading that holds exactly bytes (a temporary file).
FILE *stream_of(const std::string &bytes);
// Everything a stream opened for reading and writing holds, from its start.
std::string stream_contents(FILE *stream);

// A child entry: code that a test runs as a fresh process of the test binary
// (see child_entry_args), with argv holding the arguments after the name.
// The process ends with the entry's return value.
using child_entry = int (*)(int argc, char **argv);
struct child_entry_registration {
    child_entry_registration(const char *name, child_entry entry);
};
#define UTIL_CHILD_ENTRY(name)                                                   \
    static int name##_child_entry(int argc, char **argv);                        \
    static child_entry_registration name##_child_registration(#name, name##_child_entry); \
    static int name##_child_entry(int argc, char **argv)

// The path of the running test binary, and the first argument that makes it
// run the child entry called name.
std::string test_binary_path();
std::string child_entry_arg(const std::string &name);

#endif
