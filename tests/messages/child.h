// Runs a piece of test code in a forked child with its own copy of the
// process-wide state (quiet flag, counters, log, handlers, translators), and
// collects how the child ended and the exact bytes of both output streams.
#ifndef KESTAL_TESTS_MESSAGES_CHILD_H
#define KESTAL_TESTS_MESSAGES_CHILD_H

#include <functional>
#include <string>

struct child_result {
    int exit_status = -1;  // status passed to exit/_exit, or -1 when killed
    int term_signal = 0;   // signal that ended the child, or 0
    std::string out;
    std::string err;
};

// Forks; the child runs body with its standard output and error streams on
// pipes and, if body returns, ends with exit(0) so that exit handlers run.
child_result run_in_child(const std::function<void()> &body);

// Sends sanitizer reports of the calling process to its standard output, so
// that they cannot mix with the exact bytes a test expects on standard
// error. Does nothing in a build without AddressSanitizer.
void keep_sanitizer_reports_off_stderr();

#endif
