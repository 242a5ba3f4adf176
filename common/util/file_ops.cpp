/*
 * Wraps file-name and file-system steps so that each failure goes out through the message
 * functions. path_append_extension checks its arguments and raises an internal error on bad ones,
 * while file_remove and file_rename end the process with a fatal message carrying the system's
 * reason. Because msg_fatal does not return, callers of these two only ever see 0.
 */
#include "common/util/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QString>

#include "common/messages/memory.h"
#include "common/messages/messages.h"

namespace {

// Internal errors go out as 8-bit texts widened again from Latin-1.
[[noreturn]] void report_internal(const QString &translated)
{
    // The translation is narrowed to Latin-1 and widened back, so only characters within Latin-1
    // reach the report unchanged.
    msg_internal(QString::fromLatin1(translated.toLatin1()), nullptr, 0);
}

}  // namespace

const char *sys_error_text()
{
    return strerror(errno);
}

void path_append_extension(const char *file_name, const char *extension, char **out)
{
    if (!file_name || file_name[0] == '\0')
        report_internal(QCoreApplication::translate("Assertion", "Source file name empty while changing extension"));
    if (!extension || extension[0] == '\0')
        report_internal(QCoreApplication::translate("Assertion", "Extension empty while changing it to a file"));
    if (extension[0] != '.')
        report_internal(
            QCoreApplication::translate("Assertion", "Extension not beginning with period while changing it to a file"));

    const size_t name_length = strlen(file_name);
    const size_t extension_length = strlen(extension);
    // For "a.c" and ".o": 3 + 2 + 1 gives a 6-byte block, the last byte for the terminating NUL.
    char *const text = static_cast<char *>(mem_alloc(name_length + extension_length + 1));
    memcpy(text, file_name, name_length);
    // Copying extension_length + 1 bytes brings the extension's own NUL along, so no separate
    // terminator is written.
    memcpy(text + name_length, extension, extension_length + 1);
    *out = text;
}

int file_remove(const char *path)
{
    if (remove(path) == 0)
        return 0;
    // The reason is read right away, before translating and formatting run calls that may change
    // errno.
    const char *const reason = sys_error_text();
    msg_fatal(QCoreApplication::translate("Assertion", "%1 cannot be removed:\n\t%2",
                                          "%1 is the file name, %2 a system-dependent error message")
                  .arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(reason)));
}

int file_rename(const char *old_path, const char *new_path)
{
    if (rename(old_path, new_path) == 0)
        return 0;
    const char *const reason = sys_error_text();
    msg_fatal(QCoreApplication::translate(
                  "Assertion", "Cannot rename %1 to %2:\n\t%3",
                  "%1 is the old file name, %2 the new file name and %3 a system-dependent error message")
                  .arg(QString::fromLocal8Bit(old_path), QString::fromLocal8Bit(new_path),
                       QString::fromLocal8Bit(reason)));
}
