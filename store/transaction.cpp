#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "app/console_output.h"
#include "store/store_files.h"
#include "store/store_format.h"
#include "store/vlm_store.h"
#include "util/file_status.h"

namespace {

char *user_override = nullptr;
// Written by the SIGINT handler, read afresh after every lock attempt.
volatile sig_atomic_t break_flag = 0;

// The working data of one transaction, released on every way out.
struct transaction_data {
    char *index_name = nullptr;
    char *db_name = nullptr;
    char *lock_name = nullptr;
    int32_t *pairs = nullptr;

    ~transaction_data()
    {
        free(index_name);
        free(db_name);
        free(lock_name);
        free(pairs);
    }
};

int report(const QString &message)
{
    vlm_report_error(message);
    return 1;
}

// "<root>/<metric>.<user>.<count><ending>" in a buffer of exactly the size
// needed; null when it cannot be allocated.
char *store_file_name(const char *root, const char *metric, const char *user, const char *count_text,
                      const char *ending)
{
    const size_t size = strlen(root) + strlen(metric) + strlen(user) + strlen(count_text) + 8;
    char *name = static_cast<char *>(malloc(size));
    if (name == nullptr)
        return nullptr;
    char *p = name;
    for (const char *part : {root, "/", metric, ".", user, ".", count_text, ending}) {
        const size_t length = strlen(part);
        memcpy(p, part, length);
        p += length;
    }
    *p = '\0';
    return name;
}

const int lock_flags = O_RDWR | O_CREAT | O_EXCL;
const mode_t lock_mode = 0600;

// Waits for the lock file held by another transaction. Returns the new lock
// descriptor, or -1 when the user broke off the wait with SIGINT.
int wait_for_lock(const char *lock_name)
{
    // The handler is in place before the user is told to break, so that an
    // interrupt answering the message always ends the wait as a user break.
    break_flag = 0;
    void (*saved)(int) = signal(SIGINT, vlm_on_sigint);
    vlm_report_error(QCoreApplication::translate(
                         "Error",
                         "File is currently in use.\n  Please break\n      or wait until previous task has "
                         "finished\n      or remove file: %1",
                         "%1 is a file name")
                         .arg(QString::fromLocal8Bit(lock_name)));

    int fd = -1;
    while (!break_flag) {
        fd = open(lock_name, lock_flags, lock_mode);
        if (break_flag || fd >= 0)
            break;
    }
    const bool user_break = break_flag != 0;
    if (user_break && fd >= 0) {
        // The attempt that won the lock came too late: a run never leaves a
        // lock file of its own behind.
        close(fd);
        remove(lock_name);
        fd = -1;
    }
    break_flag = 1;
    signal(SIGINT, saved);

    if (user_break) {
        vlm_report_error(QCoreApplication::translate(
                             "Error",
                             "User break.\n  File is still in use.\n  Please wait until previous task has "
                             "finished\n      or remove file: %1",
                             "%1 is a file name")
                             .arg(QString::fromLocal8Bit(lock_name)));
        return -1;
    }
    vlm_report_error(QCoreApplication::translate("Error", "File is now available"));
    return fd;
}

}  // namespace

void vlm_on_sigint(int signal_number)
{
    if (signal_number == SIGINT)
        break_flag = 1;
}

void vlm_set_user(const char *name)
{
    free(user_override);
    user_override = nullptr;
    if (name == nullptr || *name == '\0')
        return;
    user_override = strdup(name);
    if (user_override == nullptr)
        vlm_report_error(QCoreApplication::translate("Error", "Unable to allocate memory"));
}

int vlm_store_measure(const char *metric, uint32_t key, int32_t time, int count, const int32_t *values)
{
    const char *root = getenv("OBRAN_VLM_ROOT");
    if (root == nullptr)
        return report(QCoreApplication::translate("Error", "OBRAN_VLM_ROOT is not set!",
                                                  "OBRAN_VLM_ROOT is an environment variable name"));
    if (!path_exists(root))
        return report(QCoreApplication::translate("Error", "OBRAN_VLM_ROOT directory does not exist: %1",
                                                  "%1 is a directory name")
                          .arg(QString::fromLocal8Bit(root)));

    if (time == 0)
        time = static_cast<int32_t>(static_cast<uint32_t>(::time(nullptr)));

    const char *user = user_override;
    if (user == nullptr)
        user = getenv("OBRAN_VLM_USER");
    if (user == nullptr) {
        const struct passwd *entry = getpwuid(geteuid());
        user = entry != nullptr ? entry->pw_name : nullptr;
        if (user == nullptr)
            return report(QCoreApplication::translate("Error", "Unable to get User name\n"));
    }

    if (count > static_cast<int>(VLM_MAX_SUB_VALUES))
        return report(QCoreApplication::translate("Error", "Too many measure sub values"));

    transaction_data data;
    char count_text[16];
    snprintf(count_text, sizeof count_text, "%d", count);
    data.index_name = store_file_name(root, metric, user, count_text, ".idx");
    data.db_name = store_file_name(root, metric, user, count_text, ".vlm");
    data.lock_name = store_file_name(root, metric, user, count_text, ".lck");
    if (data.index_name == nullptr || data.db_name == nullptr || data.lock_name == nullptr)
        return report(QCoreApplication::translate("Error", "Unable to allocate memory"));

    // Pair i starts as (value, value); the store fills in the running totals.
    // A negative count cannot be allocated and is refused here.
    if (count >= 0)
        data.pairs = static_cast<int32_t *>(calloc(2 * static_cast<size_t>(count) + 1, sizeof(int32_t)));
    if (data.pairs == nullptr)
        return report(QCoreApplication::translate("Error", "Unable to allocate memory"));
    for (int i = 0; i < count; ++i) {
        data.pairs[2 * i] = values[i];
        data.pairs[2 * i + 1] = values[i];
    }

    int lock_fd = open(data.lock_name, lock_flags, lock_mode);
    if (lock_fd < 0) {
        const int open_errno = errno;
        if (!path_exists(data.lock_name)) {
            report(QCoreApplication::translate("Error", "Cannot open file :%1\n", "%1 is a file name")
                       .arg(QString::fromLocal8Bit(data.lock_name)));
            return report(QCoreApplication::translate("Error", "Reason is : %1\n", "%1 is a system message")
                              .arg(QString::fromLocal8Bit(strerror(open_errno))));
        }
        lock_fd = wait_for_lock(data.lock_name);
        if (lock_fd < 0)
            return 1;
    }

    const int status = vlm_index_exists(data.index_name)
                           ? vlm_update_store(data.db_name, data.index_name, time, key, count, data.pairs)
                           : vlm_create_store(data.db_name, data.index_name, time, key, count, data.pairs);

    // A lock whose descriptor cannot be closed is not removed either.
    if (close(lock_fd) != 0 || remove(data.lock_name) != 0) {
        const int unlock_errno = errno;
        vlm_report_error(QCoreApplication::translate("Error", "Error unlocking transaction"));
        errno = unlock_errno;
        perror("");
        return 1;
    }
    return status == 0 ? 0 : 1;
}
