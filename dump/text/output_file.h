// Every file vlm_dump writes whole (--html=FILE, --svg=FILE, the file of
// --textfile=DIR, the cursor of --ship). At a name the user gives, what
// stands at the name decides how it is written, and nothing there is ever
// replaced by something else (a file of vlm_dump's own state,
// DUMP_OUTPUT_STATE, is replaced whatever stands at its name):
//   - nothing, or a regular file: the bytes go to a temporary beside it
//     (".NAME.PID.N.tmp", created exclusively, never through a link), which
//     is flushed to the disk and renamed over the name, then the directory
//     is flushed; a reader sees the old file or the new one, never a part,
//     and a failure leaves the old file as it was and no temporary;
//   - a character device or a FIFO (/dev/null, /dev/stdout on a pipe, a
//     named pipe another program reads), at the name or at the end of its
//     links: opened and written through, never replaced (the kernel follows
//     the links, those of /proc too, under its own protected_symlinks rule;
//     opening a FIFO waits for its reader, as a shell's redirection does);
//   - a symbolic link to anything else: followed to its final target, to
//     which these rules then apply (a link to a regular file gets that file replaced whole and
//     stays a link; a dangling link gets its target created); the link
//     itself is never replaced. In a sticky directory that others may write
//     (/tmp), a link is followed only when it is the run's own or the
//     directory owner's, as the kernel's protected_symlinks rule has it for
//     an open: a link planted there by another user never steers the write;
//   - a directory: refused (EISDIR); a block device, a socket or anything
//     else: refused (dump_output_other_kind); a disk is never written over.
// The name a message shows stays the name the user gave.
#ifndef VLM_DUMP_OUTPUT_FILE_H
#define VLM_DUMP_OUTPUT_FILE_H

#include <QString>
#include <cstdio>
#include <string>

// What a new or replaced regular file gets.
enum dump_output_kind {
    // A document (--html, --svg): a new file is 0666 less the umask; a file
    // replaced keeps its permission bits and, where the system lets the run
    // give them, its owner and group; a file the run may not write is
    // refused (EACCES), as opening it for writing would be.
    DUMP_OUTPUT_DOCUMENT,
    // A text published for a collector (--textfile): 0644 less the umask,
    // whatever the file it replaces.
    DUMP_OUTPUT_PUBLISHED,
    // A file of vlm_dump's own state, at a name it makes (the cursor of
    // --ship): a temporary, 0666 less the umask, renamed over whatever
    // stands at the name (a link replaced, not followed; a device or FIFO
    // replaced, not written through), as the rules above have it for a
    // regular file otherwise.
    DUMP_OUTPUT_STATE,
};

// The reason of a refusal that has no errno: not a regular file, a
// character device, a FIFO, a directory or a link (a block device, a
// socket). Negative, so that it is no errno value.
const int dump_output_other_kind = -1;

// A file being written, between dump_output_open and dump_output_close.
struct dump_output_file {
    FILE *stream = nullptr;  // where the caller writes; closed by dump_output_close
    std::string path;        // what is written: the name, or the final target of its links
    std::string temporary;   // renamed over path by dump_output_close; empty: written through
};

// Opens name for writing as described above, into *file. 0, or the reason
// it cannot be written (an errno value: EISDIR for a directory, ELOOP for
// too many links, EACCES for a link that is not followed, ...; or
// dump_output_other_kind); nothing is created then.
int dump_output_open(dump_output_file *file, const std::string &name, dump_output_kind kind);

// Ends what dump_output_open began. error: 0 when every write to
// file->stream succeeded, else the errno of the first that failed. Flushes
// and closes the stream; with a temporary, flushes it to the disk first,
// renames it over file->path and flushes the directory. On any failure the
// temporary is removed and file->path is left as it was (a device or FIFO
// has had what was written before the failure). 0, or the errno of the
// first failure (error when it is not 0).
int dump_output_close(dump_output_file *file, int error);

// dump_output_open, bytes written, dump_output_close: 0 or the reason, as
// theirs.
int dump_output_write(const std::string &name, const std::string &bytes, dump_output_kind kind);

// A reason of the calls above as a message shows it: the system's words
// for an errno value, a translated text for dump_output_other_kind.
QString dump_output_reason(int reason);

#endif
