#include "dump/import/import_csv.h"

#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "dump/read/value_labels.h"
#include "dump/text/dump_text.h"
#include "dump/text/output_buffer.h"
#include "dump/text/say.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "report/printer_seam.h"
#include "store/import_files.h"
#include "store/import_transaction.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/totals_replay.h"
#include "store/vlm_store.h"

namespace {

QString file_text(const char *name)
{
    return strcmp(name, "-") == 0 ? vlm_translated(VLM_TR("Dump", "the standard input", "")) : dump_local_text(name);
}

void report_read_failure(const char *name, int error_number)
{
    vlm_report_error(dump_say(VLM_TR("Dump", "Unable to read %1: %2", "%1 is a file name; %2 a system message"),
                              {file_text(name), vlm_errno_arg(error_number)}));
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
    vlm_report_error(
        dump_say(VLM_TR("Dump", "Unable to import %1, %2; nothing written", "%1 is a file name; %2 says what is wrong"),
                 {file_text(name), problem}));
}

void report_write_failure(const char *file, int error_number)
{
    vlm_report_error(dump_say(VLM_TR("Dump", "Unable to write %1: %2", "%1 is a file name; %2 a system message"),
                              {vlm_bytes_arg(file), vlm_open_failure_reason(error_number)}));
}

void report_stop(const char *name, uint64_t line, const std::string &store_name)
{
    vlm_report_error(dump_say(VLM_TR("Dump", "Import of %1 stopped at line %2: the store %3 is removed",
                                     "%1 is a file name, %2 a line number, %3 a store name"),
                              {file_text(name), vlm_number_arg(line), vlm_bytes_arg(store_name.c_str())}));
}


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
    const import_input *input = nullptr;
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

// Starts the second read of a file, under the store's lock: from the start
// of its records' header again, which must give the count scanned. false
// when it cannot: source->changed, or source->stream.error_number, says why.
bool start_reread(void *context)
{
    csv_source *source = static_cast<csv_source *>(context);
    QString problem;
    if (lseek(source->input->fd, source->input->start, SEEK_SET) != source->input->start ||
        !dump_csv_start(&source->stream, source->input->fd, nullptr, 0, &problem)) {
        if (source->stream.error_number == 0 && problem.isEmpty())
            source->stream.error_number = errno;
        source->changed = source->stream.error_number == 0;
        return false;
    }
    if (source->stream.count != source->scanned->count) {
        source->changed = true;
        return false;
    }
    return true;
}

// The records to import: a regular file read block by block, checked whole
// first (then written from a second read), or anything else read into
// memory once.
struct import_reading {
    import_input input;
    csv_summary summary;
    dump_csv_records records;  // when the file is read into memory
    csv_source from_file;      // when it is read again
};

// Reads and checks the records of the request's file; refuses a file of no
// records, or of another count than the request's. false after reporting.
bool read_records(const dump_import_request &request, import_reading *reading)
{
    const char *name = request.import_name;
    if (reading->input.rereadable) {
        if (!scan(name, reading->input, &reading->summary))
            return false;
    } else {
        std::string text;
        if (!read_whole(name, reading->input.fd, &text))
            return false;
        QString problem;
        if (!dump_read_csv_records(text.data(), text.size(), &reading->records, &problem)) {
            report_refusal(name, problem);
            return false;
        }
        std::string().swap(text);
        summarise(reading->records, &reading->summary);
    }
    const csv_summary &summary = reading->summary;
    if (summary.record_count == 0) {
        report_refusal(name, vlm_translated(VLM_TR("Dump", "it holds no records", "")));
        return false;
    }
    if (request.count >= 0 && request.count != summary.count) {
        report_refusal(name, vlm_message_text(vlm_msg(VLM_TR("Dump", "its records hold %1 values, not the %2 of -count",
                                                             "%1 and %2 are numbers; do not translate -count"),
                                                      {vlm_number_arg(summary.count), vlm_number_arg(request.count)})));
        return false;
    }
    return true;
}

// Says why the store refused the import before it wrote, when the store
// did not say it itself.
void report_store_refusal(const char *name, const dump_import_request &request, const vlm_import_target &target,
                          const vlm_import_outcome &outcome)
{
    if (outcome.end == VLM_IMPORT_OUTSIDE_ROOT)
        report_refusal(name, vlm_message_text(vlm_msg(VLM_TR("Dump",
                                                             "the store of metric %1 and user %2 would lie outside "
                                                             "OBRAN_VLM_ROOT",
                                                             "%1 is a metric, %2 a user name; do not translate "
                                                             "OBRAN_VLM_ROOT"),
                                                      {vlm_bytes_arg(request.metric), vlm_bytes_arg(outcome.user)})));
    else if (outcome.end == VLM_IMPORT_EXISTS)
        report_refusal(
            name, vlm_message_text(
                      vlm_msg(VLM_TR("Dump", "the store %1 exists already (%2)", "%1 is a store name, %2 a file name"),
                              {vlm_bytes_arg(target.store_name.c_str()), vlm_bytes_arg(outcome.existing)})));
    else if (outcome.end == VLM_IMPORT_BUSY)
        report_refusal(name, vlm_message_text(vlm_msg(
                                 VLM_TR("Dump", "the store %1 is being written by another run (%2)",
                                        "%1 is a store name, %2 the lock file's name"),
                                 {vlm_bytes_arg(target.store_name.c_str()), vlm_bytes_arg(target.lock_name.c_str())})));
}

// Warns of what the checking read found that the store mends: totals that
// differ from the running totals of the values, or none counted for want of
// memory.
void warn_of_totals(const char *name, const csv_summary &summary)
{
    if (summary.replay_failed)
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
    if (summary.differing > 0)
        print_to_stream(
            dump_say(VLM_TR("Dump",
                            "Warning: records of %1 whose totals differ from the running "
                            "totals of its values: %2 (the first at line %3); the store "
                            "holds the running totals\n",
                            "%1 is a file name; %2 a number; %3 a line number"),
                     {file_text(name), vlm_number_arg(summary.differing), vlm_number_arg(summary.first_wrong_line)}),
            stderr);
}

// The labels file's bytes: a label a line; empty when the file has none.
std::string labels_bytes(csv_summary *summary)
{
    std::string labels;
    if (dump_has_labels(&summary->labels))
        for (const std::string &label : summary->labels.labels)
            labels += label + '\n';
    return labels;
}

// Has the store write and publish the records read, under its lock: the
// file read again, or the records in memory.
int write_store(const vlm_import_target &target, import_reading *reading, const std::string &labels,
                vlm_import_outcome *outcome)
{
    vlm_import_content content;
    content.labels = labels;
    vlm_import_source source;
    vlm_import_records imported;
    std::vector<const std::vector<std::string> *> record_names;
    if (reading->input.rereadable) {
        // Its records are given to the writer one at a time, and must be
        // the ones checked.
        reading->from_file.scanned = &reading->summary;
        reading->from_file.input = &reading->input;
        source.count = reading->summary.count;
        source.next = next_from_csv;
        source.context = &reading->from_file;
        content.source = &source;
        content.begin = start_reread;
        content.begin_context = &reading->from_file;
    } else {
        const dump_csv_records &records = reading->records;
        imported.count = records.count;
        imported.record_count = records.times.size();
        imported.times = records.times.data();
        imported.keys = records.keys.data();
        imported.values = records.values.data();
        imported.totals = records.totals.data();
        record_names.resize(records.record_names.size());
        for (size_t r = 0; r < record_names.size(); ++r)
            record_names[r] = &records.name_lists[records.record_names[r]];
        imported.record_names = record_names.data();
        content.records = &imported;
    }
    return vlm_import_publish(target, content, outcome);
}

// The line of record r of the file (the last one when r is past the end).
uint64_t line_of(const import_reading &reading, size_t r)
{
    if (reading.input.rereadable)
        return reading.from_file.line_of(r);
    const std::vector<uint64_t> &lines = reading.records.lines;
    return lines[r < lines.size() ? r : lines.size() - 1];
}

// Says why the writing ended before the store was published: the file
// read again is not the one checked, or could not be read; a write failed;
// a stop signal came.
void report_not_written(const char *name, const vlm_import_target &target, const import_reading &reading,
                        const vlm_new_store_outcome &made)
{
    const csv_source &from_file = reading.from_file;
    if (made.written == VLM_IMPORT_UNREAD) {
        if (from_file.changed)
            report_refusal(name, vlm_translated(VLM_TR("Dump", "it changed while it was read", "")));
        else if (from_file.stream.error_number == 0)
            report_refusal(name, from_file.problem);
        else {
            report_read_failure(name, from_file.stream.error_number);
            report_stop(name, from_file.stream.line, target.store_name);
        }
        return;
    }
    if (made.written == VLM_IMPORT_FAILED) {
        if (made.error_number == 0 && made.failed_file == target.db_name.c_str())
            vlm_report_message(
                vlm_msg(VLM_TR("Error", "DataBase file is full: a record cannot start beyond 4 GiB", "")));
        else
            report_write_failure(made.failed_file, made.error_number);
    }
    // The line of the record that failed, or of the last one written
    // before the stop.
    const size_t at = made.written == VLM_IMPORT_FAILED
                          ? made.records_written
                          : (made.records_written > 0 ? made.records_written - 1 : 0);
    report_stop(name, line_of(reading, at), target.store_name);
}

// Says on the standard output stream what the import wrote; status is the
// import's own, DUMP_FAILURE also when the output cannot be written.
dump_status report_imported(const vlm_import_target &target, const csv_summary &summary, const std::string &labels,
                            dump_status status)
{
    output_buffer *const standard_output = output_open_standard();
    if (!labels.empty()) {
        QStringList shown;
        for (const std::string &label : summary.labels.labels)
            shown << vlm_local_text(label.c_str());
        output_local(standard_output,
                     dump_say(VLM_TR("Dump", "Labels file %1 written: %2\n",
                                     "%1 is a file name; %2 the labels, separated by commas"),
                              {vlm_bytes_arg(target.labels_name.c_str()), shown.join(QLatin1Char(','))}));
    }
    output_local(
        standard_output,
        vlm_message_text(vlm_msg(VLM_TR("Dump", "Records imported into %1: %2\n", "%1 is a store name, %2 a number"),
                                 {vlm_bytes_arg(target.store_name.c_str()), vlm_number_arg(summary.record_count)})));
    return output_finish(standard_output, status);
}

// Reads the file whole, checking it; then has the store make the new store
// from it and says what was written, or why nothing was.
dump_status import_from(const dump_import_request &request, import_reading *reading)
{
    const char *name = request.import_name;
    if (!read_records(request, reading))
        return DUMP_FAILURE;
    vlm_import_target target;
    vlm_import_outcome outcome;
    if (vlm_import_prepare(request.metric, request.user, reading->summary.count, &target, &outcome) != 0) {
        report_store_refusal(name, request, target, outcome);
        return DUMP_FAILURE;
    }
    warn_of_totals(name, reading->summary);
    const std::string labels = labels_bytes(&reading->summary);
    const int written = write_store(target, reading, labels, &outcome);
    if (outcome.end != VLM_IMPORT_PUBLISHED) {
        if (outcome.end == VLM_IMPORT_NOT_WRITTEN)
            report_not_written(name, target, *reading, outcome.made);
        else
            report_store_refusal(name, request, target, outcome);
        return DUMP_FAILURE;
    }
    return report_imported(target, reading->summary, labels, written == 0 ? DUMP_OK : DUMP_FAILURE);
}

}  // namespace

dump_status dump_import_store(const dump_import_request &request)
{
    import_reading reading;
    if (!open_input(request.import_name, &reading.input))
        return DUMP_FAILURE;
    const dump_status status = import_from(request, &reading);
    close_input(reading.input);
    return status;
}
