#include "dump/import/import_csv.h"
#include "dump/cli/dump_options.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "printer/console_output.h"
#include "report/printer_seam.h"
#include "printer/message_qt.h"
#include "dump/text/dump_text.h"
#include "dump/read/key_names.h"
#include "dump/text/output_buffer.h"
#include "dump/read/find_stores.h"
#include "dump/read/value_labels.h"
#include "store/directory_links.h"
#include "store/import_files.h"
#include "store/store_io.h"
#include "store/store_lock.h"
#include "store/store_names.h"
#include "store/store_format.h"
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
    stop_signal = signal_number;
}

QString file_text(const char *name)
{
    return strcmp(name, "-") == 0 ? QCoreApplication::translate("Dump", "the standard input")
                                  : dump_local_text(name);
}

void report_read_failure(const char *name, int error_number)
{
    vlm_report_error(QCoreApplication::translate("Dump", "Unable to read %1: %2",
                                                 "%1 is a file name; %2 a system message")
                         .arg(file_text(name), QString::fromLocal8Bit(strerror(error_number))));
}

// The file to import, open.
struct import_input {
    int fd = -1;            // the file, or 0 for the standard input
    bool rereadable = false;  // a regular file, read twice: checked, then written from
    off_t start = 0;        // where its records' header begins
};

// Opens name ("-": the standard input). false after reporting the failure.
bool open_input(const char *name, import_input *input)
{
    const bool standard_input = strcmp(name, "-") == 0;
    input->fd = standard_input ? 0 : open(name, O_RDONLY | O_CLOEXEC);
    if (input->fd < 0) {
        report_read_failure(name, errno);
        return false;
    }
    struct stat st;
    input->start = lseek(input->fd, 0, SEEK_CUR);
    input->rereadable = fstat(input->fd, &st) == 0 && S_ISREG(st.st_mode) && input->start >= 0;
    return true;
}

void close_input(const import_input &input)
{
    if (input.fd > 0)
        close(input.fd);
}

// The rest of fd's content into *text. false after reporting the failure.
bool read_whole(const char *name, int fd, std::string *text)
{
    char block[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            report_read_failure(name, errno);
            return false;
        }
        if (n == 0)
            return true;
        text->append(block, static_cast<size_t>(n));
    }
}

void report_refusal(const char *name, const QString &problem)
{
    vlm_report_error(QCoreApplication::translate("Dump", "Unable to import %1, %2; nothing written",
                                                 "%1 is a file name; %2 says what is wrong")
                         .arg(file_text(name), problem));
}


}  // namespace

size_t dump_first_wrong_total(const dump_csv_records &records, uint64_t *differing)
{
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

void report_write_failure(const char *file, int error_number)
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

namespace {

// What the checking read of a file found, for the writing and the messages.
struct csv_summary {
    int count = 0;
    dump_value_labels labels;
    size_t record_count = 0;
    bool replay_failed = false;  // memory ran out while replaying the totals: none are counted
    uint64_t differing = 0;      // records whose totals differ from the replay's
    uint64_t first_wrong_line = 0;
    uint64_t bytes = 0;          // the file's bytes from its start, and their hash
    uint64_t hash = 0;
};

// The summary of records read whole.
void summarise(const dump_csv_records &records, csv_summary *out)
{
    out->count = records.count;
    out->labels = records.labels;
    out->record_count = records.times.size();
    size_t first = records.times.size();
    out->replay_failed = vlm_find_wrong_totals(records.count, records.times.size(), records.keys.data(),
                                               records.values.data(), records.totals.data(), &first,
                                               &out->differing) != 0;
    if (out->replay_failed)
        out->differing = 0;
    else if (out->differing > 0)
        out->first_wrong_line = records.lines[first];
}

// Reads the records of input once, checking each and replaying the totals,
// into *out. false after reporting the failure or the refusal.
bool scan(const char *name, const import_input &input, csv_summary *out)
{
    dump_csv_stream stream;
    QString problem;
    bool read = dump_csv_start(&stream, input.fd, nullptr, 0, &problem);
    vlm_totals_replay replay;
    out->replay_failed = read && vlm_replay_start(&replay, stream.count) != 0;
    std::vector<int32_t> words(vlm_record_words(stream.count), 0);
    dump_csv_record record;
    int got = read ? 1 : -1;
    while (read && (got = dump_csv_next(&stream, &record, &problem)) == 1) {
        ++out->record_count;
        if (out->replay_failed)
            continue;
        words[1] = static_cast<int32_t>(record.key);
        for (size_t i = 0; i < static_cast<size_t>(stream.count); ++i) {
            words[vlm_value_word(i)] = record.values[i];
            words[vlm_total_word(i)] = record.totals[i];
        }
        vlm_replay_step step;
        out->replay_failed = vlm_replay_record(&replay, words.data(), &step) != 0;
        if (!out->replay_failed && step.mismatch >= 0 && out->differing++ == 0)
            out->first_wrong_line = record.line;
    }
    vlm_replay_free(&replay);
    if (out->replay_failed)
        out->differing = 0;
    if (got != 0) {
        if (stream.error_number != 0)
            report_read_failure(name, stream.error_number);
        else
            report_refusal(name, problem);
        return false;
    }
    out->count = stream.count;
    out->labels = std::move(stream.labels);
    out->bytes = stream.bytes_read;
    out->hash = vlm_hash_value(stream.hash);
    return true;
}

// Records kept by their line, for the line of a record the writing ended
// at: the writing is never further behind the reading than its stream's
// buffer holds records, and one more.
const size_t line_ring = VLM_IMPORT_STREAM_BUFFER_SIZE / (VLM_RECORD_HEADER_WORDS * VLM_WORD_SIZE) + 2;

// The second read of a file, giving the writer its records: the records
// and bytes must be the ones scan() saw.
struct csv_source {
    const csv_summary *scanned = nullptr;
    dump_csv_stream stream;
    dump_csv_record record;
    QString problem;         // after a record that is not one
    bool changed = false;    // the file is not the one scanned
    size_t records = 0;      // records given
    std::vector<uint64_t> lines = std::vector<uint64_t>(line_ring);

    uint64_t line_of(size_t r) const
    {
        if (records == 0)
            return stream.line;
        if (r >= records)
            r = records - 1;
        if (records - r > line_ring)
            r = records - line_ring;
        return lines[r % line_ring];
    }
};

int next_from_csv(void *context, vlm_import_record *given)
{
    csv_source *source = static_cast<csv_source *>(context);
    const int got = dump_csv_next(&source->stream, &source->record, &source->problem);
    if (got < 0)
        return -1;
    const csv_summary &scanned = *source->scanned;
    if (got == 0) {
        source->changed = source->records != scanned.record_count || source->stream.bytes_read != scanned.bytes ||
                          vlm_hash_value(source->stream.hash) != scanned.hash;
        return source->changed ? -1 : 0;
    }
    if (source->records == scanned.record_count) {
        source->changed = true;
        return -1;
    }
    source->lines[source->records++ % line_ring] = source->record.line;
    given->time = source->record.time;
    given->key = source->record.key;
    given->values = source->record.values.data();
    given->totals = source->record.totals.data();
    given->names = source->record.names;
    return 1;
}

}  // namespace

namespace {

dump_status import_from(const dump_options &options, const import_input &input)
{
    const char *name = options.import_name;
    // A regular file is read twice, block by block: checked whole first,
    // then written from. Anything else is read into memory once.
    csv_summary summary;
    dump_csv_records records;
    if (input.rereadable) {
        if (!scan(name, input, &summary))
            return DUMP_FAILURE;
    } else {
        std::string text;
        if (!read_whole(name, input.fd, &text))
            return DUMP_FAILURE;
        QString problem;
        if (!dump_read_csv_records(text.data(), text.size(), &records, &problem)) {
            report_refusal(name, problem);
            return DUMP_FAILURE;
        }
        std::string().swap(text);
        summarise(records, &summary);
    }
    if (summary.record_count == 0) {
        report_refusal(name, QCoreApplication::translate("Dump", "it holds no records"));
        return DUMP_FAILURE;
    }
    if (options.count >= 0 && options.count != summary.count) {
        report_refusal(name, QCoreApplication::translate("Dump", "its records hold %1 values, not the %2 of -count",
                                                         "%1 and %2 are numbers; do not translate -count")
                                 .arg(QString::number(summary.count), QString::number(options.count)));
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
    entry.name = vlm_store_name_prefix(options.metric, user) + std::to_string(summary.count);
    entry.base = vlm_store_base_name(root, options.metric, user, summary.count);
    entry.count = summary.count;
    const store_file_names files = dump_store_files(entry);
    const std::string names_name = dump_names_file(files), labels_name = dump_labels_file(files);
    const vlm_new_store_names parts = {files.index_name.c_str(), files.db_name.c_str(), names_name.c_str(),
                                       labels_name.c_str()};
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

    if (summary.replay_failed)
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
    if (summary.differing > 0)
        print_to_stream(QCoreApplication::translate("Dump",
                                                    "Warning: records of %1 whose totals differ from the running "
                                                    "totals of its values: %2 (the first at line %3); the store "
                                                    "holds the running totals\n",
                                                    "%1 is a file name; %2 a number; %3 a line number")
                            .arg(file_text(name), QString::number(summary.differing),
                                 QString::number(summary.first_wrong_line)),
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
    if (const char *part = vlm_first_existing_store_file(parts)) {
        unlock();
        return refuse_existing(part);
    }
    std::string labels;
    if (dump_has_labels(&summary.labels))
        for (const std::string &label : summary.labels.labels)
            labels += label + '\n';
    vlm_new_store_outcome made;
    csv_source from_file;
    if (input.rereadable) {
        // The second read: its records are given to the writer one at a
        // time, and must be the ones checked.
        from_file.scanned = &summary;
        QString problem;
        if (lseek(input.fd, input.start, SEEK_SET) != input.start ||
            !dump_csv_start(&from_file.stream, input.fd, nullptr, 0, &problem)) {
            if (from_file.stream.error_number == 0 && problem.isEmpty())
                from_file.stream.error_number = errno;
            from_file.changed = from_file.stream.error_number == 0;
            made.written = VLM_IMPORT_UNREAD;
        } else if (from_file.stream.count != summary.count) {
            from_file.changed = true;
            made.written = VLM_IMPORT_UNREAD;
        } else {
            vlm_import_source source;
            source.count = summary.count;
            source.next = next_from_csv;
            source.context = &from_file;
            vlm_write_new_store_from(parts, source, labels, stop_asked, &made);
        }
    } else {
        vlm_import_records imported;
        imported.count = records.count;
        imported.record_count = records.times.size();
        imported.times = records.times.data();
        imported.keys = records.keys.data();
        imported.values = records.values.data();
        imported.totals = records.totals.data();
        std::vector<const std::vector<std::string> *> record_names(records.record_names.size());
        for (size_t r = 0; r < record_names.size(); ++r)
            record_names[r] = &records.name_lists[records.record_names[r]];
        imported.record_names = record_names.data();
        vlm_write_new_store(parts, imported, labels, stop_asked, &made);
    }
    // The line of record r.
    const auto line_of = [&](size_t r) {
        if (input.rereadable)
            return from_file.line_of(r);
        return records.lines[r < records.lines.size() ? r : records.lines.size() - 1];
    };
    if (made.written == VLM_IMPORT_UNREAD) {
        // The file read again is not the one checked, or could not be read.
        unlock();
        if (from_file.changed)
            report_refusal(name, QCoreApplication::translate("Dump", "it changed while it was read"));
        else if (from_file.stream.error_number == 0)
            report_refusal(name, from_file.problem);
        else {
            report_read_failure(name, from_file.stream.error_number);
            report_stop(name, from_file.stream.line, entry.name);
        }
        return DUMP_FAILURE;
    }
    if (made.written != VLM_IMPORT_WRITTEN) {
        unlock();
        if (made.written == VLM_IMPORT_FAILED) {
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
        report_stop(name, line_of(at), entry.name);
        return DUMP_FAILURE;
    }
    // Published: a stop signal that comes now no longer undoes the import.
    const bool unlocked = unlock();

    output_buffer *const standard_output = output_open_standard();
    if (!labels.empty()) {
        QStringList shown;
        for (const std::string &label : summary.labels.labels)
            shown << vlm_local_text(label.c_str());
        output_local(standard_output,
                     QCoreApplication::translate("Dump", "Labels file %1 written: %2\n",
                                                 "%1 is a file name; %2 the labels, separated by commas")
                         .arg(dump_local_text(labels_name), shown.join(QLatin1Char(','))));
    }
    output_local(standard_output, QCoreApplication::translate("Dump", "Records imported into %1: %2\n",
                                                              "%1 is a store name, %2 a number")
                                      .arg(dump_local_text(entry.name), QString::number(summary.record_count)));
    return output_finish(standard_output, unlocked ? DUMP_OK : DUMP_FAILURE);
}

}  // namespace

dump_status dump_import_store(const dump_options &options)
{
    const char *name = options.import_name;
    import_input input;
    if (!open_input(name, &input))
        return DUMP_FAILURE;
    const dump_status status = import_from(options, input);
    close_input(input);
    return status;
}
