/*
 * Imports a CSV file, or the standard input, as a new store. The whole text is read, parsed into
 * records and checked (not empty, value count matching -count) before any file is touched. The
 * store's file names are derived from metric, user and count, and an existing store is refused
 * both before taking the store's lock and under it. Writing happens under that lock with the stop
 * signals caught by on_stop_signal, and stop_asked lets the writer give up between records. After
 * the handlers are installed, every return path puts the previous ones back.
 */
#include "dump/store_import.h"
#include "dump/dump_options.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "printer/console_output.h"
#include "report/printer_seam.h"
#include "printer/message_qt.h"
#include "dump/dump_text.h"
#include "dump/key_names.h"
#include "dump/output_buffer.h"
#include "dump/store_selection.h"
#include "dump/value_labels.h"
#include "store/directory_links.h"
#include "store/import_files.h"
#include "store/store_io.h"
#include "store/store_lock.h"
#include "store/store_names.h"
#include "store/store_paths.h"
#include "store/totals_replay.h"
#include "store/vlm_store.h"

namespace {

// The signal that asked the import to stop (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT), or 0. The store holds these signals back while it holds its
// lock: they arrive between two records.
volatile sig_atomic_t stop_signal = 0;

void on_stop_signal(int signal_number)
{
    // Only the last signal is kept. The value matters only as non-zero, which is what stop_asked
    // tests.
    stop_signal = signal_number;
}

QString file_text(const char *name)
{
    // "-" stands for the standard input in every message, so that no message shows a bare dash.
    return strcmp(name, "-") == 0 ? QCoreApplication::translate("Dump", "the standard input")
                                  : dump_local_text(name);
}

// The whole content of name ("-": the standard input) into *text. false
// after reporting the failure.
bool read_whole(const char *name, std::string *text)
{
    const bool standard_input = strcmp(name, "-") == 0;
    // The standard input is descriptor 0 and is left open afterwards; only a file opened here is
    // closed.
    const int fd = standard_input ? 0 : open(name, O_RDONLY | O_CLOEXEC);
    // When open fails, the loop below never runs and this errno is the one reported.
    int error_number = fd < 0 ? errno : 0;
    char block[1 << 16];
    while (fd >= 0) {
        const ssize_t n = read(fd, block, sizeof block);
        // A read cut short by a signal is retried, because the stop handlers are not yet installed
        // at this point.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error_number = errno;
        // End of file (0) and an error both end the loop. Only an error sets error_number, and
        // text keeps whatever was read before it.
        if (n <= 0)
            break;
        text->append(block, static_cast<size_t>(n));
    }
    if (fd > 0)
        close(fd);
    if (error_number != 0) {
        vlm_report_error(QCoreApplication::translate("Dump", "Unable to read %1: %2",
                                                     "%1 is a file name; %2 a system message")
                             .arg(file_text(name), QString::fromLocal8Bit(strerror(error_number))));
        return false;
    }
    return true;
}

void report_refusal(const char *name, const QString &problem)
{
    // Used for every refusal that comes before the store's lock is taken, so the "nothing written"
    // in the message holds on each path that calls it.
    vlm_report_error(QCoreApplication::translate("Dump", "Unable to import %1, %2; nothing written",
                                                 "%1 is a file name; %2 says what is wrong")
                         .arg(file_text(name), problem));
}


}  // namespace

size_t dump_first_wrong_total(const dump_csv_records &records, uint64_t *differing)
{
    // The record count stands for "no wrong total". It is also what is returned when the check
    // cannot run, and then differing is set to 0 so that the caller prints no warning.
    size_t first = records.times.size();
    if (vlm_find_wrong_totals(records.count, records.times.size(), records.keys.data(), records.values.data(),
                              records.totals.data(), &first, differing) != 0) {
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
        *differing = 0;
        return records.times.size();
    }
    return first;
}

namespace {

// The four signals that install_stop_handlers catches and stop_asked looks for, in the same order
// as stop_handlers::before.
const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Whether a stop signal has come: caught already, or held back by the
// store's lock and waiting to be delivered when it is released.
bool stop_asked()
{
    if (stop_signal != 0)
        return true;
    sigset_t pending;
    // If the pending set cannot be read, the import is treated as not stopped.
    if (sigpending(&pending) != 0)
        return false;
    for (const int s : stop_signals)
        if (sigismember(&pending, s) == 1)
            return true;
    return false;
}

// The stop signals caught by on_stop_signal from install_stop_handlers until
// put_back_stop_handlers.
struct stop_handlers {
    // One saved action for each entry of stop_signals, at the same index.
    struct sigaction before[4];
};

void install_stop_handlers(stop_handlers *saved)
{
    // Zero-initialised, so sa_flags is 0 and the handler only records the signal number in
    // stop_signal.
    struct sigaction on_stop = {};
    on_stop.sa_handler = on_stop_signal;
    sigemptyset(&on_stop.sa_mask);
    for (int i = 0; i < 4; ++i)
        sigaction(stop_signals[i], &on_stop, &saved->before[i]);
}

void put_back_stop_handlers(const stop_handlers &saved)
{
    for (int i = 0; i < 4; ++i)
        sigaction(stop_signals[i], &saved.before[i], nullptr);
}

void report_write_failure(const char *file, int error_number)
{
    vlm_report_error(QCoreApplication::translate("Dump", "Unable to write %1: %2",
                                                 "%1 is a file name; %2 a system message")
                         .arg(dump_local_text(file), vlm_arg_text(vlm_open_failure_reason(error_number))));
}

void report_stop(const char *name, uint64_t line, const std::string &store_name)
{
    // The message states that the store is removed.
    vlm_report_error(QCoreApplication::translate("Dump", "Import of %1 stopped at line %2: the store %3 is removed",
                                                 "%1 is a file name, %2 a line number, %3 a store name")
                         .arg(file_text(name), QString::number(line), dump_local_text(store_name)));
}

}  // namespace

dump_status dump_import_store(const dump_options &options)
{
    const char *name = options.import_name;
    std::string text;
    if (!read_whole(name, &text))
        return DUMP_FAILURE;
    dump_csv_records records;
    QString problem;
    if (!dump_read_csv_records(text.data(), text.size(), &records, &problem)) {
        report_refusal(name, problem);
        return DUMP_FAILURE;
    }
    // Frees the file's text, now copied into records, before the store is written.
    std::string().swap(text);
    if (records.times.empty()) {
        report_refusal(name, QCoreApplication::translate("Dump", "it holds no records"));
        return DUMP_FAILURE;
    }
    // A negative count means -count was not given, and any number of values is accepted. With
    // -count 4, records of 3 values are refused.
    if (options.count >= 0 && options.count != records.count) {
        report_refusal(name, QCoreApplication::translate("Dump", "its records hold %1 values, not the %2 of -count",
                                                         "%1 and %2 are numbers; do not translate -count")
                                 .arg(QString::number(records.count), QString::number(options.count)));
        return DUMP_FAILURE;
    }

    // The new store's files, named as vlm_add names them.
    if (options.user != nullptr)
        vlm_set_user(options.user);
    // A missing root ends the import here with no message of its own.
    const char *root = vlm_store_root();
    if (root == nullptr)
        return DUMP_FAILURE;
    const char *user = vlm_resolve_user();
    if (user == nullptr) {
        vlm_report_error(QCoreApplication::translate("Error", "Unable to get User name\n"));
        return DUMP_FAILURE;
    }
    // Refused before any directory is checked or created, so that a metric or user holding path
    // parts cannot place the store outside the root.
    if (!vlm_store_name_stays_below_root(options.metric, user)) {
        report_refusal(name, QCoreApplication::translate("Dump",
                                                         "the store of metric %1 and user %2 would lie outside "
                                                         "OBRAN_VLM_ROOT",
                                                         "%1 is a metric, %2 a user name; do not translate "
                                                         "OBRAN_VLM_ROOT")
                                 .arg(vlm_shown_text(options.metric), vlm_shown_text(user)));
        return DUMP_FAILURE;
    }
    if (vlm_check_store_directories(root, options.metric, user) != 0)
        return DUMP_FAILURE;
    store_entry entry;
    // The store name is the metric-and-user prefix followed by the value count, so records of 3
    // values give the prefix followed by "3".
    entry.name = vlm_store_name_prefix(options.metric, user) + std::to_string(records.count);
    entry.base = vlm_store_base_name(root, options.metric, user, records.count);
    entry.count = records.count;
    const store_file_names files = dump_store_files(entry);
    const std::string names_name = dump_names_file(files), labels_name = dump_labels_file(files);
    const vlm_new_store_names parts = {files.index_name.c_str(), files.db_name.c_str(), names_name.c_str(),
                                       labels_name.c_str()};
    // Returns DUMP_FAILURE, so each caller can return its result directly.
    const auto refuse_existing = [&](const char *part) {
        report_refusal(name, QCoreApplication::translate("Dump", "the store %1 exists already (%2)",
                                                         "%1 is a store name, %2 a file name")
                                 .arg(dump_local_text(entry.name), dump_local_text(part)));
        return DUMP_FAILURE;
    };
    // Looked at before the lock, so that a store that exists is named as
    // such even while an add holds its lock; looked at again under it.
    if (const char *part = vlm_first_existing_store_file(parts))
        return refuse_existing(part);

    uint64_t differing = 0;
    // wrong indexes records.lines, and it is read only when differing is above zero.
    const size_t wrong = dump_first_wrong_total(records, &differing);
    if (differing > 0)
        print_to_stream(QCoreApplication::translate("Dump",
                                                    "Warning: records of %1 whose totals differ from the running "
                                                    "totals of its values: %2 (the first at line %3); the store "
                                                    "holds the running totals\n",
                                                    "%1 is a file name; %2 a number; %3 a line number")
                            .arg(file_text(name), QString::number(differing), QString::number(records.lines[wrong])),
                        stderr);

    // The store's lock is held from before the look under it until the
    // index is published: an add that comes meanwhile waits, then adds to
    // the published store, and a second import is refused. The lock holds
    // the stop signals back; the writing looks for them between records, and
    // a stopped import removes only its own temporaries.
    stop_handlers handlers;
    // The handlers are installed before the lock is taken, so that a stop signal cannot arrive
    // between the two with its previous action.
    install_stop_handlers(&handlers);
    vlm_lock_info held_by;
    // Does not wait. If the lock is busy, the import is refused with the lock file's name; any
    // other failure returns DUMP_FAILURE with no message here, after the handlers are put back.
    const int lock_fd = vlm_lock_store_now(files.lock_name.c_str(), &held_by);
    if (lock_fd < 0) {
        put_back_stop_handlers(handlers);
        if (lock_fd == VLM_LOCK_BUSY)
            report_refusal(name,
                           QCoreApplication::translate("Dump", "the store %1 is being written by another run (%2)",
                                                       "%1 is a store name, %2 the lock file's name")
                               .arg(dump_local_text(entry.name), dump_local_text(files.lock_name)));
        return DUMP_FAILURE;
    }
    const auto unlock = [&] {
        // The handlers are put back even when unlocking fails. The caller receives the unlock's
        // success so that it can turn a finished import into DUMP_FAILURE.
        const bool unlocked = vlm_unlock_store(lock_fd, files.lock_name.c_str()) == 0;
        put_back_stop_handlers(handlers);
        return unlocked;
    };
    // The second look, under the lock. It catches a store that an add or another import created
    // after the first look.
    if (const char *part = vlm_first_existing_store_file(parts)) {
        unlock();
        return refuse_existing(part);
    }
    std::string labels;
    // Each label is followed by a newline, so two labels a and b give "a\nb\n". When there are no
    // labels the string stays empty, and the labels file is not reported below.
    if (dump_has_labels(&records.labels))
        for (const std::string &label : records.labels.labels)
            labels += label + '\n';
    // Holds pointers into records, which must stay alive and unchanged until vlm_write_new_store
    // returns.
    vlm_import_records imported;
    imported.count = records.count;
    imported.record_count = records.times.size();
    imported.times = records.times.data();
    imported.keys = records.keys.data();
    imported.values = records.values.data();
    imported.totals = records.totals.data();
    imported.names = &records.names;
    vlm_new_store_outcome made;
    vlm_write_new_store(parts, imported, labels, stop_asked, &made);
    if (made.written != VLM_IMPORT_WRITTEN) {
        unlock();
        if (made.written == VLM_IMPORT_FAILED) {
            // A failure of the database file with no system error is the 4 GiB limit on where a
            // record can start; any other failure names its file and reason.
            if (made.error_number == 0 && made.failed_file == parts.db)
                vlm_report_message(vlm_msg(
                    VLM_TR("Error", "DataBase file is full: a record cannot start beyond 4 GiB", "")));
            else
                report_write_failure(made.failed_file, made.error_number);
        }
        // The line of the record that failed, or of the last one written
        // before the stop.
        const size_t at = made.written == VLM_IMPORT_FAILED
                              ? made.records_written
                              : (made.records_written > 0 ? made.records_written - 1 : 0);
        // The index is clamped to the last line, so a count equal to the record total still names
        // an existing line.
        report_stop(name, records.lines[at < records.lines.size() ? at : records.lines.size() - 1], entry.name);
        return DUMP_FAILURE;
    }
    // Published: a stop signal that comes now no longer undoes the import.
    const bool unlocked = unlock();

    output_buffer *const standard_output = output_open_standard();
    if (!labels.empty()) {
        QStringList shown;
        for (const std::string &label : records.labels.labels)
            shown << vlm_local_text(label.c_str());
        output_local(standard_output,
                     QCoreApplication::translate("Dump", "Labels file %1 written: %2\n",
                                                 "%1 is a file name; %2 the labels, separated by commas")
                         .arg(dump_local_text(labels_name), shown.join(QLatin1Char(','))));
    }
    output_local(standard_output, QCoreApplication::translate("Dump", "Records imported into %1: %2\n",
                                                              "%1 is a store name, %2 a number")
                                      .arg(dump_local_text(entry.name), QString::number(records.times.size())));
    // The labels and count are printed first, then an unlock failure turns the result into
    // DUMP_FAILURE.
    return output_finish(standard_output, unlocked ? DUMP_OK : DUMP_FAILURE);
}
