#include "common/messages/log.h"

#include "common/messages/messages.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FILE *log_stream = nullptr;
bool close_at_exit_registered = false;

}  // namespace

void log_open(const char *file_name)
{
    // Only one log at a time: the stream replaced is closed here, so the one
    // open at exit is the only one left for log_close.
    log_close();
    log_stream = fopen(file_name, "a");
    if (log_stream != nullptr) {
        if (!close_at_exit_registered) {
            atexit(log_close);
            close_at_exit_registered = true;
        }
        return;
    }
    const QString system_text = QString::fromLocal8Bit(strerror(errno));
    msg_warning(QCoreApplication::translate("User Warning", "Cannot append to Ardane Log File: %1 %2",
                                            "%1: is the log file name\n%2 a system error message")
                    .arg(QString::fromLocal8Bit(file_name), system_text));
}

void log_write(const char *first, const char *second)
{
    if (log_stream == nullptr)
        return;
    // Each entry goes out as it is made: a line still in the stream's buffer
    // would be lost to a crash or a kill, just when the log matters most.
    fprintf(log_stream, "%s %s\n", first, second);
    fflush(log_stream);
}

void log_close()
{
    if (log_stream != nullptr) {
        fclose(log_stream);
        log_stream = nullptr;
    }
}
