// Message reporting of the support library.
//
// Every message is a translatable template of the context "Display Message",
// looked up through the application object's translators (a QCoreApplication
// must exist), filled with the product name, the executable name and the
// text, and written in one write to the standard error stream in the local
// 8-bit encoding. Texts are data: a '%' in a name or a message is printed
// as it stands.
//
// Exit statuses: msg_fatal and msg_panic end the process with 7, msg_internal
// and the crash handler with 9. All of them except the crash handler end
// through exit(), so exit handlers run.
#ifndef KESTAL_MESSAGES_MESSAGES_H
#define KESTAL_MESSAGES_MESSAGES_H

#include <QString>
#include <cstdint>

enum {
    MSG_EXIT_FATAL = 7,     // msg_fatal, msg_panic, exhausted memory
    MSG_EXIT_INTERNAL = 9,  // msg_internal, crash handler
};

// User error; counted; never suppressed.
void msg_error(const QString &text);
// Fatal error; does not return (status 7).
[[noreturn]] void msg_fatal(const QString &text);
// "Cannot recover from earlier errors"; does not return (status 7).
[[noreturn]] void msg_panic();
// Information; nothing is written while the quiet flag is on.
// Kept for programs built on the library; the tools do not call it.
void msg_info(const QString &text);
// Warning; not written while quiet, but counted in either case.
// Kept for programs built on the library; the tools do not call it.
void msg_warning(const QString &text);
// Internal error followed by "[file:line]" (or an empty line when file is
// null); does not return (status 9). file is in the local 8-bit encoding.
[[noreturn]] void msg_internal(const QString &text, const char *file, uint32_t line);

// Writes text in the local 8-bit encoding to stderr with one fputs; no newline.
void msg_print(const QString &text);
// Writes "<product> <executable>: " to stderr; returns what fprintf returned.
// Kept for programs built on the library; the tools do not call it.
int msg_print_prefix();

// Sets the identity (which composes the crash report anew); the first call
// in the process also installs msg_crash_handler for SIGSEGV.
// Kept for programs built on the library; the tools do not call it.
void msg_init(const QString &product, const QString &executable, void *context);
// Composes the crash report from the current identity and translators and
// keeps it for msg_crash_handler, replacing the earlier one. Runs during
// static initialisation and on every identity change, so a handler installed
// with signal() alone still has a report. Exhausted memory ends the process
// as mem_alloc does.
void msg_prepare_crash_report();
// Turns the quiet flag on for the rest of the process.
// Kept for programs built on the library; the tools do not call it.
void msg_set_quiet();
// Kept for programs built on the library; the tools do not call it.
bool msg_is_quiet();
// Stores the error and warning counters through the two pointers.
// Kept for programs built on the library; the tools do not call it.
void msg_get_counts(int32_t *errors, int32_t *warnings);
// SIGSEGV handler: writes the internal-error report composed ahead of time
// (by msg_prepare_crash_report) and ends the process with status 9.
[[noreturn]] void msg_crash_handler(int signal_number);

#endif
