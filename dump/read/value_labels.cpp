/*
 * Reads, checks and writes the labels that name a store's value positions. Labels come either from
 * command-line text split at commas or from the store's labels file. Both paths go through
 * check_labels, which checks each label and then checks that every value name and total name is
 * distinct across all positions. dump_resolve_labels uses given text when there is any, otherwise
 * the file, and a bad file only earns a warning. dump_store_labels checks the text the same way,
 * writes the labels as line-feed-ended lines, and reports on standard output.
 */
#include "dump/read/value_labels.h"

#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "dump/text/dump_text.h"
#include "dump/text/output_buffer.h"
#include "dump/text/say.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "report/utf8_text.h"
#include "store/store_io.h"
#include "store/store_names.h"
#include "store/value_labels_file.h"

namespace {

// Labels are column names: this keeps a table line's pieces small.
const size_t longest_label = 200;

// What is wrong with one label, or an empty text.
QString label_problem(const std::string &label)
{
    // An empty QString is returned only when the label passes, and callers test isEmpty to tell
    // success.
    if (label.empty())
        return vlm_translated(VLM_TR("Dump", "a label is empty", ""));
    if (label.size() > longest_label)
        return vlm_message_text(vlm_msg(VLM_TR("Dump", "a label is longer than %1 bytes", "%1 is a number"),
                                        {vlm_number_arg(longest_label)}));
    for (char c : label) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7F count as control characters, while bytes of 0x80 and up are
        // left for the UTF-8 test below.
        if (u < 0x20 || u == 0x7F)
            return vlm_translated(VLM_TR("Dump", "a label holds a control character", ""));
    }
    // Labels go into JSON and SVG texts as they are: UTF-8 only, and not
    // beginning with a byte order mark, which a reader of the text may drop.
    if (!vlm_is_utf8_bytes(label.data(), label.size()) || label.compare(0, 3, "\xef\xbb\xbf") == 0)
        return vlm_translated(VLM_TR("Dump", "a label is not UTF-8 text", ""));
    return QString();
}

// Checks the labels and that the names of count positions (values and
// totals) are all distinct and no more labels than positions.
bool check_labels(const dump_value_labels &labels, int count, QString *problem)
{
    for (const std::string &label : labels.labels) {
        *problem = label_problem(label);
        if (!problem->isEmpty())
            return false;
    }
    // A negative count means the number of values is unknown (dump_split_labels passes -1), so
    // only this limit is skipped.
    if (count >= 0 && labels.labels.size() > static_cast<size_t>(count)) {
        *problem = vlm_message_text(
            vlm_msg(VLM_TR("Dump", "%1 labels for %2 values", "%1 and %2 are numbers; more labels than values"),
                    {vlm_number_arg(labels.labels.size()), vlm_number_arg(count)}));
        return false;
    }
    // With an unknown count, only the labelled positions are compared.
    const int positions = count >= 0 ? count : static_cast<int>(labels.labels.size());
    std::set<std::string> seen;
    // Unlabelled positions join the check too, because their default names can collide with
    // labels. With labels {"total2"} and a count of 2, position 0 gives "total2" and
    // "total2_total", and position 1 gives "value2" and "total2", so the second "total2" fails.
    for (int i = 0; i < positions; ++i) {
        for (const std::string &name : {dump_value_name(&labels, i), dump_total_name(&labels, i)}) {
            if (!seen.insert(name).second) {
                *problem = vlm_message_text(vlm_msg(VLM_TR("Dump", "the name '%1' is given twice", "%1 is a label"),
                                                    {vlm_bytes_arg(name.c_str())}));
                return false;
            }
        }
    }
    return true;
}

// A wrong --labels or --set-labels, as the command line's other errors are
// told.
void report_bad_labels(const char *option, const QString &problem)
{
    print_to_stream(dump_say(VLM_TR("Dump", "Error: %1 takes labels separated by commas: %2\n",
                                    "%1 is an option name; %2 what is wrong"),
                             {QString::fromLatin1(option), problem}),
                    stderr);
    print_to_stream(
        vlm_translated(VLM_TR("Dump", "Run vlm_dump --help for the options.\n", "do not translate vlm_dump --help")),
        stderr);
}

// Reads the labels file name into out. 0; 1 with errno set when it cannot
// be read; 2 when what it holds is not labels (*problem says why).
int read_labels_file(const char *name, int count, dump_value_labels *out, QString *problem)
{
    // Labels are read into a local, so *out keeps its old value whenever 1 or 2 is returned.
    dump_value_labels labels;
    switch (vlm_read_labels_file(name, &labels.labels)) {
    case VLM_LABELS_READ_OK:
        break;
    case VLM_LABELS_READ_FAILED:
        return 1;
    case VLM_LABELS_READ_TOO_LARGE:
        *problem = vlm_translated(VLM_TR("Dump", "the file is too large", ""));
        return 2;
    case VLM_LABELS_READ_UNENDED:
        *problem = vlm_translated(VLM_TR("Dump", "the last line is not whole", ""));
        return 2;
    }
    // The file's labels are checked against count here, since the store's count is known.
    if (!check_labels(labels, count, problem))
        return 2;
    *out = labels;
    return 0;
}

}  // namespace

bool dump_split_labels(const char *text, dump_value_labels *out, QString *problem)
{
    dump_value_labels labels;
    // Each comma ends a label. "a,,b" yields an empty middle label, a trailing comma yields an
    // empty last one, and empty text yields one empty label; check_labels rejects all three.
    const char *p = text;
    for (;;) {
        const char *comma = strchr(p, ',');
        labels.labels.emplace_back(p, comma != nullptr ? static_cast<size_t>(comma - p) : strlen(p));
        if (comma == nullptr)
            break;
        p = comma + 1;
    }
    // Only the labels themselves are checked here, because the number of values is not known to
    // this function.
    if (!check_labels(labels, -1, problem))
        return false;
    *out = labels;
    return true;
}

std::string dump_labels_file(const store_file_names &files)
{
    return vlm_store_sibling_name(files.db_name, VLM_LABELS_ENDING);
}

dump_status dump_resolve_labels(const store_file_names &files, const char *given_text, dump_value_labels *out)
{
    *out = dump_value_labels();
    QString problem;
    if (given_text != nullptr) {
        dump_value_labels labels;
        // The second check_labels adds the limit of files.count that dump_split_labels could not
        // apply.
        if (!dump_split_labels(given_text, &labels, &problem) || !check_labels(labels, files.count, &problem)) {
            report_bad_labels("--labels", problem);
            return DUMP_USAGE;
        }
        *out = labels;
        return DUMP_OK;
    }
    const std::string name = dump_labels_file(files);
    // read_labels_file leaves *out empty on any failure, so the default names are used.
    const int read = read_labels_file(name.c_str(), files.count, out, &problem);
    // A missing file (ENOENT) leaves problem empty, so no warning is printed. Other open errors
    // get the system's reason, and a return of 2 already set problem.
    if (read == 1 && errno != ENOENT)
        problem = vlm_arg_text(vlm_open_failure_reason(errno));
    if (!problem.isEmpty())
        print_to_stream(
            dump_say(VLM_TR("Dump", "Warning: labels file %1 left out: %2\n", "%1 is a file name; %2 says why"),
                     {vlm_bytes_arg(name.c_str()), problem}),
            stderr);
    // The file's state never fails the command: the result is DUMP_OK whether labels were found or
    // not.
    return DUMP_OK;
}

dump_status dump_store_labels(const store_file_names &files, const char *text)
{
    dump_value_labels labels;
    QString problem;
    // Empty text skips the check and leaves labels empty, so content is empty and the file is
    // removed.
    if (*text != '\0' &&
        (!dump_split_labels(text, &labels, &problem) || !check_labels(labels, files.count, &problem))) {
        report_bad_labels("--set-labels", problem);
        return DUMP_USAGE;
    }
    const std::string name = dump_labels_file(files);
    std::string content;
    for (const std::string &label : labels.labels)
        content += label + '\n';

    // A failed write returns before anything is printed to standard output.
    bool unlocked = false;
    if (vlm_write_labels_file(name.c_str(), files.db_name.c_str(), files.lock_name.c_str(), content.data(),
                              content.size(), &unlocked) != 0)
        return DUMP_FAILURE;
    output_buffer *const standard_output = output_open_standard();
    if (content.empty()) {
        output_local(standard_output,
                     vlm_message_text(vlm_msg(VLM_TR("Dump", "Labels file %1 removed\n", "%1 is a file name"),
                                              {vlm_bytes_arg(name.c_str())})));
    } else {
        QStringList shown;
        for (const std::string &label : labels.labels)
            shown << vlm_shown_text(label.c_str());
        output_local(standard_output, dump_say(VLM_TR("Dump", "Labels file %1 written: %2\n",
                                                      "%1 is a file name; %2 the labels, separated by commas"),
                                               {vlm_bytes_arg(name.c_str()), shown.join(QLatin1Char(','))}));
    }
    // When unlocked stays false after a successful write, the message is still printed but the
    // result is DUMP_FAILURE.
    return output_finish(standard_output, unlocked ? DUMP_OK : DUMP_FAILURE);
}

std::string dump_value_name(const dump_value_labels *labels, int i)
{
    // With labels {"compile_ms"}, position 0 gives "compile_ms" and "compile_ms_total", while
    // position 1 falls back to "value2" and "total2", numbered from 1.
    if (labels != nullptr && static_cast<size_t>(i) < labels->labels.size())
        return labels->labels[static_cast<size_t>(i)];
    return "value" + std::to_string(i + 1);
}

std::string dump_total_name(const dump_value_labels *labels, int i)
{
    if (labels != nullptr && static_cast<size_t>(i) < labels->labels.size())
        return labels->labels[static_cast<size_t>(i)] + "_total";
    return "total" + std::to_string(i + 1);
}

bool dump_has_labels(const dump_value_labels *labels)
{
    return labels != nullptr && !labels->labels.empty();
}
