#include "dump/store_import.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "printer/console_output.h"
#include "report/printer_seam.h"
#include "printer/message_qt.h"
#include "dump/dump_text.h"
#include "dump/file_names.h"
#include "dump/import_files.h"
#include "dump/output_buffer.h"
#include "dump/store_selection.h"
#include "dump/value_labels.h"
#include "store/directory_links.h"
#include "store/store_io.h"
#include "store/store_leftovers.h"
#include "store/store_lock.h"
#include "store/store_names.h"
#include "store/store_paths.h"
#include "store/vlm_store.h"

namespace {

// The signal that asked the import to stop (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT), or 0. The store holds these signals back while it holds its
// lock: they arrive between two records.
volatile sig_atomic_t stop_signal = 0;

void on_stop_signal(int signal_number)
{
    stop_signal = signal_number;
}

QString file_text(const char *name)
{
    return strcmp(name, "-") == 0 ? QCoreApplication::translate("Dump", "the standard input")
                                  : dump_local_text(name);
}

// The whole content of name ("-": the standard input) into *text. false
// after reporting the failure.
bool read_whole(const char *name, std::string *text)
{
    const bool standard_input = strcmp(name, "-") == 0;
    const int fd = standard_input ? 0 : open(name, O_RDONLY | O_CLOEXEC);
    int error_number = fd < 0 ? errno : 0;
    char block[1 << 16];
    while (fd >= 0) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error_number = errno;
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
    vlm_report_error(QCoreApplication::translate("Dump", "Unable to import %1, %2; nothing written",
                                                 "%1 is a file name; %2 says what is wrong")
                         .arg(file_text(name), problem));
}

bool exists(const std::string &name)
{
    struct stat status;
    return lstat(name.c_str(), &status) == 0;
}

}  // namespace

size_t dump_first_wrong_total(const dump_csv_records &records, uint64_t *differing)
{
    const size_t n = static_cast<size_t>(records.count);
    const size_t count = records.times.size();
    std::unordered_map<uint32_t, size_t> latest;  // key -> its latest record
    std::vector<uint32_t> sums(n, 0);
    size_t first = count;
    *differing = 0;
    for (size_t r = 0; r < count; ++r) {
        const auto found = latest.find(records.keys[r]);
        bool wrong = false;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t previous =
                found != latest.end() ? static_cast<uint32_t>(records.values[found->second * n + i]) : 0;
            sums[i] += static_cast<uint32_t>(records.values[r * n + i]) - previous;
            wrong = wrong || static_cast<int32_t>(sums[i]) != records.totals[r * n + i];
        }
        latest[records.keys[r]] = r;
        if (wrong && (*differing)++ == 0)
            first = r;
    }
    return first;
}

namespace {

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Whether a stop signal has come: caught already, or held back by the
// store's lock and waiting to be delivered when it is released.
bool stop_asked()
{
    if (stop_signal != 0)
        return true;
    sigset_t pending;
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
    struct sigaction before[4];
};

void install_stop_handlers(stop_handlers *saved)
{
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

// The first of the store's files (index, database, catalogue, labels) that
// exists, or null.
const std::string *existing_part(const std::vector<const std::string *> &parts)
{
    for (const std::string *part : parts)
        if (exists(*part))
            return part;
    return nullptr;
}

// Writes bytes whole to fd. 0, or the system's error.
int write_all(int fd, const std::string &bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        written += static_cast<size_t>(n);
    }
    return 0;
}

// One file of the new store, written under a temporary name beside its
// target and renamed to it once every file is complete.
struct new_file {
    const std::string *target = nullptr;
    vlm_replacement temporary;
    bool published = false;
};

// A new store's files, written beside the store's names and published by
// renaming them in this order: labels and catalogue first, then database,
// and the index last, since an index is what tells an add that the store
// exists. Everything is done under the store's lock.
struct new_store {
    new_file labels, names, db, index;

    new_file *in_order[4] = {&labels, &names, &db, &index};
};

// Takes back what was made: temporaries are removed, and files already
// renamed to the store's names (this run's own, made under its lock where
// nothing stood) are removed too.
void abandon(new_store *store)
{
    for (new_file *file : store->in_order) {
        if (file->temporary.temporary != nullptr)
            vlm_end_replacement(&file->temporary, file->target->c_str(), false);
        if (file->published)
            unlink(file->target->c_str());
        file->published = false;
    }
}

// Makes the temporary of file. 0, or the system's error.
int begin(new_file *file, const std::string *target)
{
    file->target = target;
    return vlm_begin_replacement(target->c_str(), nullptr, &file->temporary) == 0 ? 0 : errno;
}

// Fills a temporary with bytes and syncs it. 0, or the system's error.
int fill(new_file *file, const std::string &bytes)
{
    const int error_number = write_all(file->temporary.fd, bytes);
    if (error_number != 0)
        return error_number;
    return fsync(file->temporary.fd) == 0 ? 0 : errno;
}

// Renames every temporary to its target, in the order of new_store. 0, or
// the system's error with *failed naming the file that could not be
// published (the ones before it stay published, for abandon to remove).
int publish(new_store *store, const std::string **failed)
{
    for (new_file *file : store->in_order) {
        if (file->temporary.temporary == nullptr)
            continue;
        if (vlm_end_replacement(&file->temporary, file->target->c_str(), true) != 0) {
            *failed = file->target;
            return errno != 0 ? errno : EIO;
        }
        file->published = true;
    }
    return 0;
}

void report_write_failure(const std::string &file, int error_number)
{
    vlm_report_error(QCoreApplication::translate("Dump", "Unable to write %1: %2",
                                                 "%1 is a file name; %2 a system message")
                         .arg(dump_local_text(file), vlm_arg_text(vlm_open_failure_reason(error_number))));
}

void report_stop(const char *name, uint64_t line, const std::string &store_name)
{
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
    std::string().swap(text);
    if (records.times.empty()) {
        report_refusal(name, QCoreApplication::translate("Dump", "it holds no records"));
        return DUMP_FAILURE;
    }
    if (options.count >= 0 && options.count != records.count) {
        report_refusal(name, QCoreApplication::translate("Dump", "its records hold %1 values, not the %2 of -count",
                                                         "%1 and %2 are numbers; do not translate -count")
                                 .arg(QString::number(records.count), QString::number(options.count)));
        return DUMP_FAILURE;
    }

    // The new store's files, named as vlm_add names them.
    if (options.user != nullptr)
        vlm_set_user(options.user);
    const char *root = vlm_store_root();
    if (root == nullptr)
        return DUMP_FAILURE;
    const char *user = vlm_resolve_user();
    if (user == nullptr) {
        vlm_report_error(QCoreApplication::translate("Error", "Unable to get User name\n"));
        return DUMP_FAILURE;
    }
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
    entry.name = vlm_store_name_prefix(options.metric, user) + std::to_string(records.count);
    entry.base = std::string(root) + "/" + entry.name;
    entry.count = records.count;
    const store_file_names files = dump_store_files(entry);
    const std::string names_name = dump_names_file(files), labels_name = dump_labels_file(files);
    const std::vector<const std::string *> parts = {&files.index_name, &files.db_name, &names_name, &labels_name};
    const auto refuse_existing = [&](const std::string &part) {
        report_refusal(name, QCoreApplication::translate("Dump", "the store %1 exists already (%2)",
                                                         "%1 is a store name, %2 a file name")
                                 .arg(dump_local_text(entry.name), dump_local_text(part)));
        return DUMP_FAILURE;
    };
    // Looked at before the lock, so that a store that exists is named as
    // such even while an add holds its lock; looked at again under it.
    if (const std::string *part = existing_part(parts))
        return refuse_existing(*part);

    uint64_t differing = 0;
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
    install_stop_handlers(&handlers);
    vlm_lock_info held_by;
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
        const bool unlocked = vlm_unlock_store(lock_fd, files.lock_name.c_str()) == 0;
        put_back_stop_handlers(handlers);
        return unlocked;
    };
    if (const std::string *part = existing_part(parts)) {
        unlock();
        return refuse_existing(*part);
    }
    // The temporaries of an import (or a rebuild) that was killed before it
    // published are removed now: their runs have ended.
    if (char *directory = vlm_directory_of(files.db_name.c_str())) {
        if (vlm_remove_leftovers(directory) != 0) {
            // An unreadable directory fails the import's own writes, which report it.
        }
        free(directory);
    }

    new_store store;
    dump_import_files made;
    const std::string *failed_file = &files.db_name;
    int error_number = begin(&store.db, &files.db_name);
    dump_import_write written = DUMP_IMPORT_FAILED;
    if (error_number == 0) {
        written = stop_asked() ? DUMP_IMPORT_STOPPED
                               : dump_write_import_files(records, store.db.temporary.fd, stop_asked, &made);
        error_number = made.error_number;
        if (written == DUMP_IMPORT_WRITTEN && fsync(store.db.temporary.fd) != 0) {
            error_number = errno;
            written = DUMP_IMPORT_FAILED;
        }
    }
    std::string labels;
    if (dump_has_labels(&records.labels))
        for (const std::string &label : records.labels.labels)
            labels += label + '\n';
    // The index, catalogue and labels: each file that the store has.
    const std::pair<new_file *, const std::string *> rest[] = {
        {&store.index, &made.index}, {&store.names, &made.names}, {&store.labels, &labels}};
    const std::string *rest_names[] = {&files.index_name, &names_name, &labels_name};
    for (size_t i = 0; i < 3 && written == DUMP_IMPORT_WRITTEN; ++i) {
        if (rest[i].second->empty())
            continue;
        error_number = begin(rest[i].first, rest_names[i]);
        if (error_number == 0)
            error_number = fill(rest[i].first, *rest[i].second);
        if (error_number != 0) {
            failed_file = rest_names[i];
            written = DUMP_IMPORT_FAILED;
        }
    }
    if (written == DUMP_IMPORT_WRITTEN && stop_asked())
        written = DUMP_IMPORT_STOPPED;
    if (written == DUMP_IMPORT_WRITTEN) {
        error_number = publish(&store, &failed_file);
        if (error_number != 0)
            written = DUMP_IMPORT_FAILED;
    }

    if (written != DUMP_IMPORT_WRITTEN) {
        abandon(&store);
        unlock();
        if (written == DUMP_IMPORT_FAILED) {
            if (error_number == 0 && failed_file == &files.db_name)
                vlm_report_message(vlm_msg(
                    VLM_TR("Error", "DataBase file is full: a record cannot start beyond 4 GiB", "")));
            else
                report_write_failure(*failed_file, error_number);
        }
        // The line of the record that failed, or of the last one written
        // before the stop.
        const size_t at = written == DUMP_IMPORT_FAILED ? made.written : (made.written > 0 ? made.written - 1 : 0);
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
    return output_finish(standard_output, unlocked ? DUMP_OK : DUMP_FAILURE);
}
