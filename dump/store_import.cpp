#include "dump/store_import.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "app/console_output.h"
#include "dump/dump_text.h"
#include "dump/file_names.h"
#include "dump/output_buffer.h"
#include "dump/store_selection.h"
#include "dump/value_labels.h"
#include "store/directory_links.h"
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
    const store_files files = dump_store_files(entry);
    const std::string names_name = dump_names_file(files), labels_name = dump_labels_file(files);
    for (const std::string *part : {&files.index_name, &files.db_name, &files.lock_name, &names_name, &labels_name}) {
        if (exists(*part)) {
            report_refusal(name, QCoreApplication::translate("Dump", "the store %1 exists already (%2)",
                                                             "%1 is a store name, %2 a file name")
                                     .arg(dump_local_text(entry.name), dump_local_text(*part)));
            return DUMP_FAILURE;
        }
    }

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

    // Each record through the store's writer, which names a key in the
    // catalogue when it enters the index with a name. A signal that asks
    // to stop is taken between two records, so that the store can be
    // removed.
    const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction before[4];
    struct sigaction on_stop = {};
    on_stop.sa_handler = on_stop_signal;
    sigemptyset(&on_stop.sa_mask);
    for (int i = 0; i < 4; ++i)
        sigaction(stop_signals[i], &on_stop, &before[i]);
    const size_t n = static_cast<size_t>(records.count);
    dump_status status = DUMP_OK;
    size_t r = 0;
    for (; r < records.times.size() && status == DUMP_OK && stop_signal == 0; ++r) {
        const auto named = records.names.find(records.keys[r]);
        const char *file_name = named != records.names.end() ? named->second.c_str() : nullptr;
        if (vlm_store_named_measure(options.metric, records.keys[r], file_name, records.times[r], records.count,
                                    records.values.data() + r * n) != 0)
            status = DUMP_FAILURE;
    }
    if (status == DUMP_OK && dump_has_labels(&records.labels)) {
        std::string joined;
        for (const std::string &label : records.labels.labels)
            joined += (joined.empty() ? "" : ",") + label;
        status = dump_store_labels(files, joined.c_str());
    }
    for (int i = 0; i < 4; ++i)
        sigaction(stop_signals[i], &before[i], nullptr);
    if (stop_signal != 0)
        status = DUMP_FAILURE;
    if (status != DUMP_OK) {
        for (const std::string *part : {&files.index_name, &files.db_name, &names_name, &labels_name})
            unlink(part->c_str());
        vlm_report_error(QCoreApplication::translate("Dump",
                                                     "Import of %1 stopped at line %2: the store %3 is removed",
                                                     "%1 is a file name, %2 a line number, %3 a store name")
                             .arg(file_text(name), QString::number(records.lines[r > 0 ? r - 1 : 0]),
                                  dump_local_text(entry.name)));
        return DUMP_FAILURE;
    }
    output_buffer *const standard_output = output_open_standard();
    output_local(standard_output, QCoreApplication::translate("Dump", "Records imported into %1: %2\n",
                                                              "%1 is a store name, %2 a number")
                                      .arg(dump_local_text(entry.name), QString::number(records.times.size())));
    return output_finish(standard_output, DUMP_OK);
}
