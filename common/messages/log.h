// Log file of the support library: lines of text appended to one file,
// closed at process exit.
//
// Process-wide, single-threaded. Each line is handed to the system as it is
// written (the stream is flushed per entry), so a crash or a kill right
// after log_write does not lose it.
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_MESSAGES_LOG_H
#define KESTAL_MESSAGES_LOG_H

// Opens file_name (local 8-bit encoding) for appending, closing a log opened
// earlier first. The first success in the process registers log_close to run
// at exit. On failure, warns through msg_warning with the file name and the
// system's error text, and leaves no log open.
void log_open(const char *file_name);
// Appends the line "<first> <second>\n" and flushes it to the file when a
// log is open; otherwise does nothing. A failed write is ignored.
void log_write(const char *first, const char *second);
// Closes the log if one is open; afterwards log_write writes nothing.
void log_close();

#endif
