#include "dump/textfile_output.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "dump/dump_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "report/message_text.h"

namespace {

// Temporaries tried before giving up: each name is this process's own, so
// only a killed run of an earlier process with the same id leaves one.
const int temporary_attempts = 100;

void report_failure(const std::string &target, int error_number)
{
    vlm_report_error(QCoreApplication::translate("Dump",
                                                 "Unable to write %1: %2 (the file there, if any, is left as it "
                                                 "was)",
                                                 "%1 is a file name; %2 a system message")
                         .arg(dump_local_text(target), vlm_arg_text(vlm_errno_arg(error_number))));
}

// Writes text to stream and flushes it to the disk; closes stream either
// way. 0, or the errno of the first failure.
int write_whole(FILE *stream, const std::string &text)
{
    int error_number = 0;
    if (!text.empty() && fwrite(text.data(), 1, text.size(), stream) != text.size())
        error_number = errno != 0 ? errno : EIO;
    if (error_number == 0 && fflush(stream) != 0)
        error_number = errno;
    if (error_number == 0 && fsync(fileno(stream)) != 0)
        error_number = errno;
    if (fclose(stream) != 0 && error_number == 0)
        error_number = errno;
    return error_number;
}

}  // namespace

std::string dump_textfile_name(const std::string &family, const std::string &user)
{
    std::string name = "vlm_" + family + "_";
    for (const char c : user) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-';
        name += kept ? c : '_';
    }
    return name + ".prom";
}

dump_status dump_replace_textfile(const std::string &dir, const std::string &name, const std::string &text)
{
    const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    const std::string target = prefix + name;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < temporary_attempts; ++attempt) {
        temporary = prefix + "." + name + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
        // 0644 less the umask, as any new file of the user's.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            report_failure(target, errno);
            return DUMP_FAILURE;
        }
    }
    if (fd < 0) {
        report_failure(target, EEXIST);
        return DUMP_FAILURE;
    }
    FILE *stream = fdopen(fd, "wb");
    int error_number = 0;
    if (stream == nullptr) {
        error_number = errno;
        close(fd);
    } else {
        error_number = write_whole(stream, text);
    }
    if (error_number == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        error_number = errno;
    if (error_number != 0) {
        unlink(temporary.c_str());
        report_failure(target, error_number);
        return DUMP_FAILURE;
    }
    // The rename is done and cannot be taken back; flushing the directory
    // makes it last through a crash of the machine, and a failure to do so
    // leaves a published file all the same.
    const int dir_fd = open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return DUMP_OK;
}
