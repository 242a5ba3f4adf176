/*
 * Turns vlm_dump's command line into a dump_options and supplies its usage and version texts.
 * dump_parse_options reads the arguments twice. Qt's QCommandLineParser, built from option_table,
 * decides --help and --version and words the message for unknown options. list_uses walks argv
 * again and keeps each known option with its raw bytes in order, plus the store paths. Each use is
 * then checked and stored, one mode and one output format are allowed, and rules between options
 * plus a per-mode refusal table run last. Every failure returns a translated message ending in a
 * line feed and leaves *out partly filled.
 */
#include "dump/dump_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstring>
#include <ctime>
#include <vector>

#include "dump/period_buckets.h"
#include "dump/summary_sort.h"
#include "dump/svg_chart.h"
#include "dump/time_text.h"
#include "dump/value_labels.h"
#include "store/store_format.h"
#include "store/store_names.h"

namespace {

// OPT_COUNT_OF_IDS must stay last: it sizes the given[] array in dump_parse_options, which is
// indexed by every other id, OPT_PATH included.
enum option_id {
    OPT_METRIC, OPT_USER, OPT_COUNT, OPT_FILE, OPT_LAST, OPT_SINCE, OPT_UNTIL, OPT_SVG,
    OPT_LIST, OPT_CSV, OPT_JSON, OPT_LATEST, OPT_CHECK, OPT_REPAIR, OPT_WAIT, OPT_RECOMPUTE_TOTALS, OPT_BREAK_LOCK,
    OPT_HELP,
    OPT_PATH, OPT_NAMES, OPT_LOCAL, OPT_VERSION, OPT_LABELS, OPT_SET_LABELS, OPT_EVERY, OPT_BY, OPT_TOP, OPT_SORT,
    OPT_VALUES, OPT_TITLE, OPT_SIZE, OPT_OPENMETRICS, OPT_INFLUX, OPT_IMPORT,
    OPT_COUNT_OF_IDS
};

// One entry of the known options. The same entry is registered with Qt's parser and looked up by
// list_uses, so the two readings agree on which options exist and which take a value.
struct option_kind {
    const char *name;        // without dashes
    option_id id;
    const char *value_name;  // null for an option without a value
};

// A name matches only when written in full (find_option compares lengths as well as bytes). Adding
// an option needs an entry here, an option_id, a case in the switch of dump_parse_options and,
// where it depends on the mode, a row in its refusal table.
const option_kind option_table[] = {
    {"metric", OPT_METRIC, "METRIC_ID"},  {"user", OPT_USER, "USER_NAME"},   {"count", OPT_COUNT, "N"},
    {"file", OPT_FILE, "NAME"},           {"last", OPT_LAST, "K"},           {"since", OPT_SINCE, "TIME"},
    {"until", OPT_UNTIL, "TIME"},         {"svg", OPT_SVG, "FILE"},          {"names", OPT_NAMES, "FILE"},
    {"list", OPT_LIST, nullptr},          {"csv", OPT_CSV, nullptr},         {"json", OPT_JSON, nullptr},
    {"latest", OPT_LATEST, nullptr},      {"check", OPT_CHECK, nullptr},     {"repair", OPT_REPAIR, nullptr},
    {"wait", OPT_WAIT, nullptr},          {"recompute-totals", OPT_RECOMPUTE_TOTALS, nullptr},
    {"break-lock", OPT_BREAK_LOCK, nullptr},
    {"local", OPT_LOCAL, nullptr},        {"help", OPT_HELP, nullptr},       {"version", OPT_VERSION, nullptr},
    {"labels", OPT_LABELS, "A,B,..."},    {"set-labels", OPT_SET_LABELS, "A,B,..."},
    {"every", OPT_EVERY, "PERIOD"},       {"by", OPT_BY, "file"},            {"top", OPT_TOP, "N"},
    {"sort", OPT_SORT, "KEY"},
    {"values", OPT_VALUES, "N,N..."},     {"title", OPT_TITLE, "TEXT"},      {"size", OPT_SIZE, "WxH"},
    {"openmetrics", OPT_OPENMETRICS, nullptr}, {"influx", OPT_INFLUX, nullptr}, {"import", OPT_IMPORT, "FILE"},
};

// Qt's own texts for the command line errors it reports, so that the
// translation catalogue carries them too.
[[maybe_unused]] const char *const qt_parser_texts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown option '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown options: %1."),
};

// One option or store path as the command line gave it.
struct option_use {
    // OPT_PATH for an argument that is not an option, that is a lone "-" or any argument after
    // "--"; such an argument is checked as a store path later.
    option_id id;
    const char *arg;    // the argument that names it (the path itself for OPT_PATH)
    const char *value;  // after '=' or the next argument; null for an option without a value
};

// Linear search, comparing the length first so that "met" or "metrics" never matches "metric".
// Returns null for an unknown name; the caller skips it and leaves the message to Qt.
const option_kind *find_option(const char *name, size_t length)
{
    for (const option_kind &known : option_table)
        if (strlen(known.name) == length && strncmp(known.name, name, length) == 0)
            return &known;
    return nullptr;
}

// The option as the user wrote it, without its value.
QString spelling(const char *arg)
{
    // For "--count=5" the text ends before '=' and gives "--count". Without '=' the length -1
    // takes the whole argument, so "-count" stays as written, with its single dash.
    const char *equals = strchr(arg, '=');
    return QString::fromLocal8Bit(arg, equals != nullptr ? static_cast<int>(equals - arg) : -1);
}

// Qt's reading of the command line: which options it knows, and its
// message for the unknown ones. One or two dashes, "-name=value" or "-name
// value", "--" before arguments that are not options.
bool qt_parse(int argc, char **argv, QCommandLineParser *parser)
{
    // Without this mode Qt would read "-metric" as the letters m, e, t and so on. With it, one
    // dash and two dashes both name a long option, as list_uses assumes.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const option_kind &known : option_table)
        parser->addOption(QCommandLineOption(QString::fromLatin1(known.name), QString(),
                                             known.value_name != nullptr ? QString::fromLatin1(known.value_name)
                                                                         : QString()));
    // argv[0] is passed on as well, because QCommandLineParser::parse takes the first argument as
    // the program name and does not read it as an option.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parser->parse(arguments);
}

// Walks the arguments as Qt's parser does and lists, in their order, the
// known options with their values (bytes of argv, not Qt's texts) and the
// store paths; unknown options are left to Qt's message. Returns false with
// *error filled at the first option whose value is missing or not wanted.
bool list_uses(int argc, char **argv, std::vector<option_use> *uses, QString *error)
{
    // After a "--" every later argument is a path, even one that starts with a dash or is another
    // "--".
    bool only_paths = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // A lone "-" is taken as a path, not as an option. It then fails the .vlm/.idx name check
        // in dump_parse_options.
        if (only_paths || arg[0] != '-' || arg[1] == '\0') {
            uses->push_back({OPT_PATH, arg, nullptr});
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            only_paths = true;
            continue;
        }
        // Strips one or two dashes. "--count=5" gives the name "count" and the value "5", and
        // "-count 5" gives the same after the next argument is consumed.
        const char *name = arg + (arg[1] == '-' ? 2 : 1);
        const char *equals = strchr(name, '=');
        const option_kind *known =
            find_option(name, equals != nullptr ? static_cast<size_t>(equals - name) : strlen(name));
        // Unknown options are skipped rather than refused here. Qt's parse result reports them,
        // but only after this walk has found no value error.
        if (known == nullptr)
            continue;
        const char *value = nullptr;
        if (known->value_name != nullptr) {
            if (equals != nullptr) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                // The next argument is taken as the value even when it starts with a dash, so
                // "-metric --csv" sets the metric to "--csv". The index moves past the value so
                // that it is not read again as a path.
                value = argv[++i];
            } else {
                *error = QCoreApplication::translate("Dump", "Error: option %1 needs a value, as in %1=VALUE\n",
                                                     "%1 is an option name")
                             .arg(spelling(arg));
                return false;
            }
        } else if (equals != nullptr) {
            *error = QCoreApplication::translate("Dump", "Error: option %1 takes no value\n", "%1 is an option name")
                         .arg(spelling(arg));
            return false;
        }
        // Every use is kept, repeats included. The caller lets a later value override an earlier
        // one and records the last argument for each id.
        uses->push_back({known->id, arg, value});
    }
    return true;
}

// The value of the decimal digits from text to end: 1 to 18 of them and
// nothing else, so that the value cannot overflow.
bool read_digits(const char *text, const char *end, uint64_t *value)
{
    // At most 18 digits, since 10^18 - 1 fits well within uint64_t. Empty text, a sign or any
    // other byte is refused. "42" gives 4*10+2 = 42. Leading zeros pass here, so "007" gives 7.
    if (end == text || end - text > 18)
        return false;
    uint64_t n = 0;
    for (const char *p = text; p != end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
    }
    *value = n;
    return true;
}

// A decimal number from 1 to most, without sign or leading zero; the text
// ends at end.
bool read_bounded(const char *text, const char *end, uint64_t most, uint64_t *value)
{
    uint64_t n = 0;
    // A first digit of '0' refuses both zero and leading zeros: "0" and "05" fail, "5" passes. The
    // emptiness test comes first, so text[0] is never read past end.
    if (end == text || text[0] == '0' || !read_digits(text, end, &n) || n > most)
        return false;
    *value = n;
    return true;
}

// -count=N: 0 to the largest count, "0" the only number with a leading zero.
bool read_count(const char *text, int *count)
{
    uint64_t value = 0;
    // "0" is accepted on its own; anything else must be 1 to VLM_MAX_SUB_VALUES with no leading
    // zero, so "00" and "-1" fail. On the "0" path value keeps its initial 0.
    if (strcmp(text, "0") != 0 && !read_bounded(text, text + strlen(text), VLM_MAX_SUB_VALUES, &value))
        return false;
    *count = static_cast<int>(value);
    return true;
}

// --values=1,3: positions from 1 to the largest count, each once.
bool read_positions(const char *text, std::vector<int> *positions)
{
    // The list is cleared first, so a second --values replaces the first rather than adding to it.
    positions->clear();
    for (const char *p = text;;) {
        const char *comma = strchr(p, ',');
        const char *end = comma != nullptr ? comma : p + strlen(p);
        uint64_t position = 0;
        // Each piece between commas must be a bounded number. An empty piece fails, so "1,,3",
        // "1," and ",1" are all refused.
        if (!read_bounded(p, end, VLM_MAX_SUB_VALUES, &position))
            return false;
        // Duplicates are found by scanning what has been kept so far: "2,2" fails at the second 2,
        // and "1,3" gives [1, 3] in the order written.
        for (const int known : *positions)
            if (static_cast<uint64_t>(known) == position)
                return false;
        positions->push_back(static_cast<int>(position));
        if (comma == nullptr)
            return true;
        p = comma + 1;
    }
}

// --size=WxH within the chart's bounds.
bool read_size(const char *text, int *width, int *height)
{
    // The split is at the first lowercase 'x': "1000x600" gives width 1000 and height 600.
    // "1000X600" has no 'x' and fails. "10x20x30" fails because the height part contains an 'x'.
    const char *x = strchr(text, 'x');
    if (x == nullptr)
        return false;
    uint64_t w = 0, h = 0;
    // Both sides have an upper bound of DUMP_CHART_MAX_SIZE and no leading zero. Width and height
    // also have their own minimums, DUMP_CHART_MIN_WIDTH and DUMP_CHART_MIN_HEIGHT, checked after
    // reading.
    if (!read_bounded(text, x, DUMP_CHART_MAX_SIZE, &w) ||
        !read_bounded(x + 1, x + 1 + strlen(x + 1), DUMP_CHART_MAX_SIZE, &h) || w < DUMP_CHART_MIN_WIDTH ||
        h < DUMP_CHART_MIN_HEIGHT)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Both texts are the options as the user spelled them, named in the order given: first the option
// being refused, then the one it clashes with.
QString cannot_combine(const QString &first, const QString &second)
{
    // The message ends in a line feed, like every error built in this file.
    return QCoreApplication::translate("Dump", "Error: %1 cannot be combined with %2\n",
                                       "%1 and %2 are options as written on the command line")
        .arg(first, second);
}

// The message for a --since or --until value that is not a time.
QString time_error(const char *arg, const char *value, dump_time_parse result)
{
    // Only a bare number gets the specific advice; every other parse failure gets the general list
    // of time forms below.
    if (result == DUMP_TIME_BARE_NUMBER) {
        // Eight digits that make a date are shown as that date, with dashes.
        QByteArray date = "2026-12-12";
        // Eight digits such as "20261212" become "2026-12-12". If that text parses as a date it is
        // shown in the advice; otherwise the fixed example date is shown.
        if (strlen(value) == 8) {
            const QByteArray dashed = QByteArray(value, 4) + '-' + QByteArray(value + 4, 2) + '-' + (value + 6);
            int64_t seconds = 0;
            bool date_only = false;
            // A now of 0 is passed here because only whether the dashed text parses as a date
            // matters. The seconds it yields are discarded.
            if (dump_parse_time_text(dashed.constData(), 0, &seconds, &date_only) == DUMP_TIME_OK)
                date = dashed;
        }
        return QCoreApplication::translate(
                   "Dump",
                   "Error: %1 does not take a bare number such as '%2': write seconds since 1970 as @%2, a date "
                   "as %3, a time ago as 7d\n",
                   "%1 is an option name; %2 what the user gave; %3 a date; keep @%2 and 7d as they are")
            .arg(spelling(arg), QString::fromLocal8Bit(value), QString::fromLatin1(date));
    }
    return QCoreApplication::translate(
               "Dump",
               "Error: %1 takes a date (2026-12-12), a date-time (2026-12-12T13:34:19Z, "
               "2026-12-12T14:34:19+01:00), seconds since 1970 (@1797082459) or a time relative to now (now, "
               "now-7d, -36h, 2w), not '%2'\n",
               "%1 is an option name; %2 what the user gave; keep the time forms as they are")
        .arg(spelling(arg), QString::fromLocal8Bit(value));
}

}  // namespace

// Returns true with *out filled, or false with *error set. Help and version requests return at
// once with only the mode set, before any other checking.
bool dump_parse_options(int argc, char **argv, dump_options *out, QString *error)
{
    *out = dump_options();
    // Qt's reading comes first so that help and version are looked at before the errors of either
    // reading are reported.
    QCommandLineParser parser;
    const bool parsed = qt_parse(argc, argv, &parser);
    // --help, then --version, win over anything else on the line.
    if (parser.isSet(QStringLiteral("help"))) {
        out->mode = DUMP_MODE_HELP;
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out->mode = DUMP_MODE_VERSION;
        return true;
    }
    std::vector<option_use> uses;
    // Value errors found by list_uses, such as a missing value, are reported before Qt's
    // unknown-option message.
    if (!list_uses(argc, argv, &uses, error))
        return false;
    if (!parsed) {
        *error = QCoreApplication::translate("Dump", "Error: %1\n", "%1 is a description of a wrong command line")
                     .arg(parser.errorText());
        return false;
    }

    // Where each option was given (its argument), to name it in messages.
    const char *given[OPT_COUNT_OF_IDS] = {};
    const char *mode_arg = nullptr;
    const char *format_arg = nullptr;
    // The format option already chosen, so that repeating the same format is allowed while a
    // different one is refused.
    option_id format_id = OPT_COUNT_OF_IDS;  // the option of format_arg
    bool until_date_only = false;
    // Read once, so every relative time on the line ("now-7d", "36h") is counted from the same
    // instant.
    const int64_t now = time(nullptr);

    for (const option_use &use : uses) {
        const char *arg = use.arg;
        const char *value = use.value;
        if (use.id == OPT_PATH) {
            if (given[OPT_PATH] != nullptr) {
                *error = QCoreApplication::translate("Dump", "Error: only one store file may be given: %1\n",
                                                     "%1 is a file name")
                             .arg(QString::fromLocal8Bit(arg));
                return false;
            }
            // The kind comes from the file name only: the message asks for a name ending in .vlm
            // or .idx.
            const vlm_store_file_kind kind = vlm_store_file_kind_of(arg);
            if (kind != VLM_DB_FILE && kind != VLM_INDEX_FILE) {
                *error = QCoreApplication::translate("Dump",
                                                     "Error: %1 is not a store file: its name must end in .vlm or .idx\n",
                                                     "%1 is a file name")
                             .arg(QString::fromLocal8Bit(arg));
                return false;
            }
            given[OPT_PATH] = arg;
            out->store_path = arg;
            continue;
        }
        // Recorded before the value is checked, so that even a use that is about to be refused has
        // its argument on hand.
        given[use.id] = arg;

        // DUMP_MODE_RECORDS here means "this option sets no mode"; only options that choose a mode
        // change it.
        dump_mode mode = DUMP_MODE_RECORDS;
        switch (use.id) {
        case OPT_METRIC:
            out->metric = value;
            break;
        case OPT_USER:
            out->user = value;
            break;
        case OPT_COUNT:
            if (!read_count(value, &out->count)) {
                *error = QCoreApplication::translate(
                             "Dump", "Error: %1 takes a number of sub-values from 0 to 9999, not '%2'\n",
                             "%1 is an option name; %2 what the user gave")
                             .arg(spelling(arg), QString::fromLocal8Bit(value));
                return false;
            }
            break;
        case OPT_FILE:
            out->file_name = value;
            break;
        case OPT_NAMES:
            out->names_list = value;
            break;
        case OPT_LAST:
            // --last accepts 0 and leading zeros, up to 18 digits, unlike --count and --top.
            out->has_last = read_digits(value, value + strlen(value), &out->last);
            if (!out->has_last) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes a number of records, not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave")
                             .arg(spelling(arg), QString::fromLocal8Bit(value));
                return false;
            }
            break;
        case OPT_SINCE:
        case OPT_UNTIL: {
            int64_t seconds = 0;
            bool date_only = false;
            // A date alone reports date_only. Only --until uses it: the end of that day is added
            // after the loop, so the last --until given decides.
            const dump_time_parse result = dump_parse_time_text(value, now, &seconds, &date_only);
            if (result != DUMP_TIME_OK) {
                *error = time_error(arg, value, result);
                return false;
            }
            if (use.id == OPT_SINCE) {
                out->has_since = true;
                out->since = seconds;
            } else {
                out->has_until = true;
                out->until = seconds;
                until_date_only = date_only;
            }
            break;
        }
        case OPT_SVG:
            out->svg_name = value;
            // Giving --svg twice keeps the last file name, since an equal mode passes the mode
            // check below.
            mode = DUMP_MODE_SVG;
            break;
        case OPT_VALUES:
            if (!read_positions(value, &out->chart_values)) {
                *error = QCoreApplication::translate(
                             "Dump",
                             "Error: %1 takes positions of values from 1 to 9999, each once, separated by commas "
                             "(1,3), not '%2'\n",
                             "%1 is an option name; %2 what the user gave")
                             .arg(spelling(arg), QString::fromLocal8Bit(value));
                return false;
            }
            break;
        case OPT_TITLE:
            out->chart_title = value;
            break;
        case OPT_SIZE:
            if (!read_size(value, &out->chart_width, &out->chart_height)) {
                *error = QCoreApplication::translate(
                             "Dump",
                             "Error: %1 takes a width and a height in pixels, from 200x150 to 10000x10000, not '%2'\n",
                             "%1 is an option name; %2 what the user gave; keep 200x150 as it is")
                             .arg(spelling(arg), QString::fromLocal8Bit(value));
                return false;
            }
            break;
        case OPT_LIST:
            mode = DUMP_MODE_LIST;
            break;
        case OPT_LATEST:
            mode = DUMP_MODE_LATEST;
            break;
        case OPT_CHECK:
            mode = DUMP_MODE_CHECK;
            break;
        case OPT_REPAIR:
            mode = DUMP_MODE_REPAIR;
            break;
        case OPT_WAIT:
            out->wait = true;
            break;
        case OPT_RECOMPUTE_TOTALS:
            out->recompute_totals = true;
            break;
        case OPT_BREAK_LOCK:
            out->break_lock = true;
            break;
        case OPT_LOCAL:
            out->local_times = true;
            break;
        case OPT_IMPORT:
            out->import_name = value;
            mode = DUMP_MODE_IMPORT;
            break;
        case OPT_CSV:
        case OPT_JSON:
        case OPT_OPENMETRICS:
        case OPT_INFLUX: {
            // One format: a second one is refused unless it is the same.
            if (format_arg != nullptr && format_id != use.id) {
                *error = cannot_combine(spelling(format_arg), spelling(arg));
                return false;
            }
            // CSV and JSON go to format, while the OpenMetrics and Influx exports go to
            // export_format. Only one of the four can reach here on a valid line.
            if (use.id == OPT_CSV || use.id == OPT_JSON)
                out->format = use.id == OPT_CSV ? DUMP_FORMAT_CSV : DUMP_FORMAT_JSON;
            else
                out->export_format = use.id == OPT_INFLUX ? DUMP_EXPORT_INFLUX : DUMP_EXPORT_OPENMETRICS;
            format_arg = arg;
            format_id = use.id;
            break;
        }
        case OPT_LABELS:
        case OPT_SET_LABELS: {
            dump_value_labels labels;
            QString problem;
            // An empty --set-labels= skips the check and is stored as empty, which removes the
            // labels. An empty --labels= is still given to dump_split_labels to judge. The split
            // labels only validate the text; the raw value is what is stored.
            if ((use.id == OPT_LABELS || *value != '\0') && !dump_split_labels(value, &labels, &problem)) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes labels separated by commas: %2\n",
                                                     "%1 is an option name; %2 what is wrong")
                             .arg(spelling(arg), problem);
                return false;
            }
            if (use.id == OPT_LABELS) {
                out->labels = value;
            } else {
                out->set_labels = value;
                mode = DUMP_MODE_SET_LABELS;
            }
            break;
        }
        case OPT_EVERY:
            // dump_parse_period judges the period text; has_every is false whenever that fails.
            out->has_every = dump_parse_period(value, &out->every);
            if (!out->has_every) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes a period (1h, 6h, 1d, 1w, 1mo), not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave; keep the "
                                                     "periods as they are")
                             .arg(spelling(arg), QString::fromLocal8Bit(value));
                return false;
            }
            break;
        case OPT_BY:
            // dump_parse_grouping sets by_file. The --top and --sort checks after the loop depend
            // on that flag, not on whether --by was given.
            if (!dump_parse_grouping(value, &out->by_file)) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes file, not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave; keep file")
                             .arg(spelling(arg), QString::fromLocal8Bit(value));
                return false;
            }
            break;
        case OPT_TOP:
            // 1 to 999999999 with no leading zero, so --top=0 and --top=010 are refused.
            out->has_top = read_bounded(value, value + strlen(value), 999999999, &out->top);
            if (!out->has_top) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes a number of files from 1, not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave")
                             .arg(spelling(arg), QString::fromLocal8Bit(value));
                return false;
            }
            break;
        case OPT_SORT:
            if (!dump_parse_sort(value, &out->sort)) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes max, mean, last or count, not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave; keep the "
                                                     "words max, mean, last and count")
                             .arg(spelling(arg), QString::fromLocal8Bit(value));
                return false;
            }
            break;
        // These ids never reach the switch: help and version returned earlier, and paths are
        // handled above. They are listed so that every enumerator is covered.
        case OPT_HELP:
        case OPT_VERSION:
        case OPT_PATH:
        case OPT_COUNT_OF_IDS:
            break;
        }
        // A second option setting a different mode is refused, naming the option that first set
        // one. Repeating the same mode keeps mode_arg at the later argument.
        if (mode != DUMP_MODE_RECORDS) {
            if (mode_arg != nullptr && out->mode != mode) {
                *error = cannot_combine(spelling(mode_arg), spelling(arg));
                return false;
            }
            out->mode = mode;
            mode_arg = arg;
        }
    }
    // A date alone for --until parses to 00:00 of that day. Adding 86399 seconds moves it to
    // 23:59:59, so "--until=2026-12-12" includes that whole day.
    if (out->has_until && until_date_only)
        out->until += 86400 - 1;

    // --wait and --recompute-totals only change what --repair does; with no
    // mode option there is no other option to name in the refusal below.
    for (const option_id repair_only : {OPT_WAIT, OPT_RECOMPUTE_TOTALS, OPT_BREAK_LOCK}) {
        // Only the case with no mode option is handled here. With another mode, the refusal table
        // below rejects these options and names that mode instead.
        if (given[repair_only] != nullptr && mode_arg == nullptr) {
            *error = QCoreApplication::translate("Dump", "Error: %1 goes with --repair\n",
                                                 "%1 is an option as written on the command line")
                         .arg(spelling(given[repair_only]));
            return false;
        }
    }

    // --top and --sort order the per-file summary.
    for (const option_id by_file_only : {OPT_TOP, OPT_SORT}) {
        // by_file reflects what --by parsed, so --top or --sort without --by=file is refused here
        // whatever the mode.
        if (given[by_file_only] != nullptr && !out->by_file) {
            *error = QCoreApplication::translate("Dump", "Error: %1 goes with --by=file\n",
                                                 "%1 is an option as written on the command line; do not "
                                                 "translate --by=file")
                         .arg(spelling(given[by_file_only]));
            return false;
        }
    }
    if (given[OPT_EVERY] != nullptr && given[OPT_BY] != nullptr) {
        *error = cannot_combine(spelling(given[OPT_EVERY]), spelling(given[OPT_BY]));
        return false;
    }
    // --values, --title and --size only change what --svg draws.
    for (const option_id chart_only : {OPT_VALUES, OPT_TITLE, OPT_SIZE}) {
        // With no mode option the message points to --svg. With another mode it names the clash
        // with the option that set that mode.
        if (given[chart_only] != nullptr && out->mode != DUMP_MODE_SVG) {
            *error = mode_arg == nullptr
                         ? QCoreApplication::translate("Dump", "Error: %1 goes with --svg\n",
                                                       "%1 is an option as written on the command line")
                               .arg(spelling(given[chart_only]))
                         : cannot_combine(spelling(given[chart_only]), spelling(mode_arg));
            return false;
        }
    }

    // The exports for time-series engines carry records, not summaries, and
    // their time stamps are seconds since 1970, in no time zone.
    // Breaking a lock is done at once or not at all: it never waits.
    if (given[OPT_BREAK_LOCK] != nullptr && given[OPT_WAIT] != nullptr) {
        *error = cannot_combine(spelling(given[OPT_BREAK_LOCK]), spelling(given[OPT_WAIT]));
        return false;
    }

    // Only in records mode: other modes refuse both exports through the table below. other looks
    // at --every, then --by, then --local, so the first of these found is the one named. It does
    // not depend on the loop variable.
    for (const option_id export_format : {OPT_OPENMETRICS, OPT_INFLUX}) {
        const char *other = given[OPT_EVERY] != nullptr ? given[OPT_EVERY]
                            : given[OPT_BY] != nullptr  ? given[OPT_BY]
                                                        : given[OPT_LOCAL];
        if (given[export_format] != nullptr && other != nullptr && out->mode == DUMP_MODE_RECORDS) {
            *error = cannot_combine(spelling(given[export_format]), spelling(other));
            return false;
        }
    }

    // What each kind of run accepts besides its own option.
    struct refusal {
        // The option this row rules on; refused holds whether the current mode forbids it.
        option_id option;
        bool refused;
    };
    // Every row is worked out from the final mode once the whole line has been read, so the result
    // does not depend on where the mode option stood.
    const dump_mode m = out->mode;
    // Every mode except --list works on one store. --list works on the whole root, which is why
    // metric, user, count and path are refused with it.
    const bool store_mode = m != DUMP_MODE_LIST;
    // Rows are checked in this order and the first that fails is reported. A line with both
    // -metric and a store path is therefore refused at the metric row, before later rows.
    const refusal refusals[] = {
        {OPT_METRIC, !store_mode || given[OPT_PATH] != nullptr},
        {OPT_USER, !store_mode || given[OPT_PATH] != nullptr},
        {OPT_COUNT, !store_mode},
        {OPT_PATH, !store_mode || m == DUMP_MODE_IMPORT},
        {OPT_FILE, m == DUMP_MODE_LIST || m == DUMP_MODE_CHECK || m == DUMP_MODE_REPAIR || m == DUMP_MODE_SET_LABELS ||
                       m == DUMP_MODE_IMPORT},
        {OPT_LAST, m != DUMP_MODE_RECORDS && m != DUMP_MODE_SVG},
        {OPT_SINCE, m != DUMP_MODE_RECORDS && m != DUMP_MODE_SVG},
        {OPT_UNTIL, m != DUMP_MODE_RECORDS && m != DUMP_MODE_SVG},
        {OPT_CSV, m == DUMP_MODE_CHECK || m == DUMP_MODE_REPAIR || m == DUMP_MODE_SVG || m == DUMP_MODE_SET_LABELS ||
                      m == DUMP_MODE_IMPORT},
        {OPT_JSON, m == DUMP_MODE_CHECK || m == DUMP_MODE_REPAIR || m == DUMP_MODE_SVG || m == DUMP_MODE_SET_LABELS ||
                       m == DUMP_MODE_IMPORT},
        {OPT_OPENMETRICS, m != DUMP_MODE_RECORDS},
        {OPT_INFLUX, m != DUMP_MODE_RECORDS},
        {OPT_WAIT, m != DUMP_MODE_REPAIR},
        {OPT_RECOMPUTE_TOTALS, m != DUMP_MODE_REPAIR},
        {OPT_BREAK_LOCK, m != DUMP_MODE_REPAIR},
        {OPT_NAMES, m == DUMP_MODE_LIST || m == DUMP_MODE_CHECK || m == DUMP_MODE_SET_LABELS || m == DUMP_MODE_IMPORT},
        {OPT_LOCAL, m == DUMP_MODE_CHECK || m == DUMP_MODE_REPAIR || m == DUMP_MODE_SET_LABELS ||
                        m == DUMP_MODE_IMPORT},
        {OPT_LABELS, m != DUMP_MODE_RECORDS && m != DUMP_MODE_LATEST && m != DUMP_MODE_SVG},
        {OPT_EVERY, m != DUMP_MODE_RECORDS && m != DUMP_MODE_SVG},
        {OPT_BY, m != DUMP_MODE_RECORDS && m != DUMP_MODE_SVG},
    };
    // An option that was never given cannot be refused, whatever the mode.
    for (const refusal &r : refusals) {
        if (r.refused && given[r.option] != nullptr) {
            // Name the option that set the mode; a path refused by a metric
            // is named after the metric.
            const char *other = mode_arg;
            // A metric or user is refused in a store mode only because a path was given, so the
            // path is the option named, not a mode option that may be absent.
            if ((r.option == OPT_METRIC || r.option == OPT_USER) && store_mode)
                other = given[OPT_PATH];
            *error = cannot_combine(spelling(given[r.option]), spelling(other));
            return false;
        }
    }

    // Store modes need a store named by metric or by path. Under --import the table above has
    // already refused a path, so there a metric is the only way.
    if (store_mode && out->metric == nullptr && out->store_path == nullptr) {
        *error = QCoreApplication::translate(
            "Dump",
            "Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use --list\n",
            "do not translate option names");
        return false;
    }
    return true;
}

// The option names, the time forms and the limits in this text are repeated in the error messages
// above, so both need to change together.
QString dump_usage_text()
{
    return QCoreApplication::translate(
        "Dump",
        "Usage: vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] [OPTION...]\n"
        "       vlm_dump STORE.vlm|STORE.idx [OPTION...]\n"
        "       vlm_dump --list [--csv|--json] [--local]\n"
        "\n"
        "Shows what a Velmora store under OBRAN_VLM_ROOT holds: by default every record,\n"
        "oldest first, with its time stamp (UTC), file key, sub-values and running totals.\n"
        "Options may be written with one dash or two, their values after '=' or as the\n"
        "next argument (-metric=m or -metric m).\n"
        "\n"
        "  -metric=METRIC_ID  the store's metric\n"
        "  -user=USER_NAME    the store's user (default: OBRAN_VLM_USER, else the login name)\n"
        "  -count=N           the store's number of sub-values, when the metric has several\n"
        "  --list             every store under the root, with its records, keys, sizes and\n"
        "                     lock holder (alive, gone or unknown)\n"
        "  --latest           the latest record of each file key, from the index\n"
        "  --file=NAME        only the records of the file NAME, keyed as vlm_add keys it\n"
        "  --names=FILE       name the keys of the file names listed in FILE, one a line\n"
        "                     (- for the standard input), for keys that the store's\n"
        "                     catalogue <store>.names leaves unnamed; with --repair: add\n"
        "                     them to the catalogue\n"
        "  --last=K           only the last K records\n"
        "  --since=TIME       only records at or after TIME\n"
        "  --until=TIME       only records at or before TIME (a date alone: up to its end)\n"
        "  --csv              comma-separated values with a header line\n"
        "  --json             one JSON array of objects\n"
        "  --openmetrics      the records as OpenMetrics text with their time stamps, for\n"
        "                     promtool tsdb create-blocks-from openmetrics (labels user,\n"
        "                     file and value), ending with # EOF\n"
        "  --influx           the records as InfluxDB line protocol, second precision\n"
        "                     (tags user and file, a field per value)\n"
        "  --import=FILE      create the store, which must not exist, from FILE (- for\n"
        "                     the standard input), a CSV file written by --csv: its\n"
        "                     records through the store's writer, its names and labels\n"
        "  --local            show times in the local time zone (TZ) with their offset,\n"
        "                     as in 2026-03-29T03:00:00+02:00, instead of UTC\n"
        "  --labels=A,B,...   name the values in every output (default: the labels\n"
        "                     stored with --set-labels, else value1, value2...)\n"
        "  --set-labels=A,B,...  store the labels beside the store, for later runs\n"
        "                     (--set-labels= removes them)\n"
        "  --every=PERIOD     per UTC period (with --local: local), for each value: count,\n"
        "                     min, mean, max, last value and last total; PERIOD: Nh, Nd,\n"
        "                     Nw (weeks from Monday) or Nmo (calendar months), N from 1\n"
        "                     to 999\n"
        "  --by=file          per file, for each value: count, min, mean, max, last\n"
        "  --sort=KEY         with --by=file: heaviest first by the first value's max\n"
        "                     (default), mean, last, or by count\n"
        "  --top=N            with --by=file: only the first N files (with --svg: the\n"
        "                     first 10 unless given, a line each)\n"
        "  --svg=FILE         write a chart of the running totals to FILE (- for the\n"
        "                     standard output; with --file=NAME: the values of NAME),\n"
        "                     one panel per value with its own scale and a legend of its\n"
        "                     last, lowest, highest and mean values\n"
        "  --values=N,N...    with --svg: only the panels of these values (1 for the\n"
        "                     first), in this order\n"
        "  --title=TEXT       with --svg: the chart's title\n"
        "  --size=WxH         with --svg: the chart's width and height in pixels\n"
        "                     (default 1000x600, from 200x150 to 10000x10000; taller\n"
        "                     when its panels need it)\n"
        "  --check            verify the store; exit status 1 when it is not sound, its\n"
        "                     lock was left by a run that has ended, or its lock has no\n"
        "                     holder record\n"
        "  --repair           under the store's lock, cut a torn last record and rebuild\n"
        "                     the index from the records; a lock left by a run that has\n"
        "                     ended is taken over, any other lock refuses the repair\n"
        "  --wait             with --repair: wait for a lock held by another run\n"
        "  --break-lock       with --repair: remove a lock whose holder cannot be judged\n"
        "                     (no holder record, another machine, no boot id) when no\n"
        "                     process holds it and it is at least 10 s old\n"
        "  --recompute-totals with --repair: also rewrite, in place, the running totals\n"
        "                     that differ from a replay of the values (a total is a\n"
        "                     recorded fact: without this option it is never changed)\n"
        "  --help             this text\n"
        "  --version          the version of vlm_dump\n"
        "\n"
        "TIME is one of:\n"
        "  2026-12-12                 a date, from 00:00 UTC\n"
        "  2026-12-12T13:34:19Z       a date-time in UTC (seconds optional; without Z\n"
        "                             or an offset it is UTC too)\n"
        "  2026-12-12T14:34:19+01:00  a date-time with its offset from UTC (+01:00,\n"
        "                             +0100 or +01)\n"
        "  @1797082459                seconds since 1970-01-01 00:00 UTC\n"
        "  now, now-7d, now+1h        now, or a duration before or after now\n"
        "  -36h, 2w                   a duration before now: a duration alone means\n"
        "                             that long ago\n"
        "Durations are numbers with units, as in 1d12h: s, m or min, h, d, w. A number\n"
        "alone (20261212, 1797082459) is refused: write a date with its dashes and\n"
        "seconds with '@'.\n"
        "\n"
        "Environment: KESTALDIR is the installation that holds the translations\n"
        "(default: the directory above the one of vlm_dump); TZ is the time zone of\n"
        "--local.\n"
        "\n"
        "Exit status: 0 done, 1 store missing, unreadable or not sound, 2 wrong command line.\n",
        "Please do not translate option names, TIME forms and environment variable names");
}

// VLM_VERSION is a build-time string; it is not translated.
QString dump_version_text()
{
    return QStringLiteral("vlm_dump %1\n").arg(QLatin1String(VLM_VERSION));
}
