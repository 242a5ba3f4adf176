#include "dump/dump_options.h"

#include <QCoreApplication>
#include <cstring>

#include "dump/period_buckets.h"
#include "dump/summary_sort.h"
#include "dump/time_text.h"
#include "dump/value_labels.h"
#include "store/store_format.h"
#include "store/store_names.h"

namespace {

enum option_id {
    OPT_METRIC, OPT_USER, OPT_COUNT, OPT_FILE, OPT_LAST, OPT_SINCE, OPT_UNTIL, OPT_SVG,
    OPT_LIST, OPT_CSV, OPT_JSON, OPT_LATEST, OPT_CHECK, OPT_REPAIR, OPT_WAIT, OPT_RECOMPUTE_TOTALS, OPT_HELP,
    OPT_PATH, OPT_NAMES, OPT_LABELS, OPT_SET_LABELS, OPT_EVERY, OPT_BY, OPT_TOP, OPT_SORT,
    OPT_COUNT_OF_IDS
};

struct option_kind {
    const char *name;  // without dashes
    option_id id;
    bool takes_value;
};

const option_kind option_table[] = {
    {"metric", OPT_METRIC, true}, {"user", OPT_USER, true},    {"count", OPT_COUNT, true},
    {"file", OPT_FILE, true},     {"last", OPT_LAST, true},    {"since", OPT_SINCE, true},
    {"until", OPT_UNTIL, true},   {"svg", OPT_SVG, true},      {"list", OPT_LIST, false},
    {"csv", OPT_CSV, false},      {"json", OPT_JSON, false},   {"latest", OPT_LATEST, false},
    {"check", OPT_CHECK, false},  {"repair", OPT_REPAIR, false}, {"help", OPT_HELP, false},
    {"wait", OPT_WAIT, false},    {"recompute-totals", OPT_RECOMPUTE_TOTALS, false},
    {"names", OPT_NAMES, true},
    {"labels", OPT_LABELS, true}, {"set-labels", OPT_SET_LABELS, true}, {"every", OPT_EVERY, true},
    {"by", OPT_BY, true},         {"top", OPT_TOP, true},      {"sort", OPT_SORT, true},
};

// The name part of an option argument: after one or two dashes, up to '='.
struct option_word {
    const char *name;
    size_t name_length;
    const char *value;  // after '='; null when there is none
};

option_word split_option(const char *arg)
{
    option_word w;
    w.name = arg + (arg[1] == '-' ? 2 : 1);
    const char *equals = strchr(w.name, '=');
    w.name_length = equals != nullptr ? static_cast<size_t>(equals - w.name) : strlen(w.name);
    w.value = equals != nullptr ? equals + 1 : nullptr;
    return w;
}

const option_kind *find_option(const option_word &w)
{
    for (const option_kind &known : option_table)
        if (strlen(known.name) == w.name_length && strncmp(known.name, w.name, w.name_length) == 0)
            return &known;
    return nullptr;
}

// The option as the user wrote it, without its value.
QString spelling(const char *arg)
{
    const char *equals = strchr(arg, '=');
    return QString::fromLocal8Bit(arg, equals != nullptr ? static_cast<int>(equals - arg) : -1);
}

bool read_count(const char *text, int *count)
{
    const size_t length = strlen(text);
    if (length == 0 || length > 4 || (length > 1 && text[0] == '0'))
        return false;
    int value = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
    }
    if (value > static_cast<int>(VLM_MAX_SUB_VALUES))
        return false;
    *count = value;
    return true;
}

bool read_record_count(const char *text, uint64_t *count)
{
    const size_t length = strlen(text);
    if (length == 0 || length > 18)
        return false;
    uint64_t value = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    *count = value;
    return true;
}

QString cannot_combine(const QString &first, const QString &second)
{
    return QCoreApplication::translate("Dump", "Error: %1 cannot be combined with %2\n",
                                       "%1 and %2 are options as written on the command line")
        .arg(first, second);
}

}  // namespace

bool dump_parse_options(int argc, char **argv, dump_options *out, QString *error)
{
    *out = dump_options();
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            const option_kind *known = find_option(split_option(argv[i]));
            if (known != nullptr && known->id == OPT_HELP) {
                out->mode = DUMP_MODE_HELP;
                return true;
            }
        }
    }

    // Where each option was given (its argument), to name it in messages.
    const char *given[OPT_COUNT_OF_IDS] = {};
    const char *mode_arg = nullptr;
    const char *format_arg = nullptr;
    bool until_date_only = false;

    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            if (given[OPT_PATH] != nullptr) {
                *error = QCoreApplication::translate("Dump", "Error: only one store file may be given: %1\n",
                                                     "%1 is a file name")
                             .arg(QString::fromLocal8Bit(arg));
                return false;
            }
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

        const option_word w = split_option(arg);
        const option_kind *known = arg[1] != '\0' ? find_option(w) : nullptr;
        if (known == nullptr) {
            *error = QCoreApplication::translate("Dump", "Error: unknown option %1\n",
                                                 "%1 is an argument of the command line")
                         .arg(QString::fromLocal8Bit(arg));
            return false;
        }
        if (known->takes_value && w.value == nullptr) {
            *error = QCoreApplication::translate("Dump", "Error: option %1 needs a value, as in %1=VALUE\n",
                                                 "%1 is an option name")
                         .arg(spelling(arg));
            return false;
        }
        if (!known->takes_value && w.value != nullptr) {
            *error = QCoreApplication::translate("Dump", "Error: option %1 takes no value\n", "%1 is an option name")
                         .arg(spelling(arg));
            return false;
        }
        given[known->id] = arg;

        dump_mode mode = DUMP_MODE_RECORDS;
        switch (known->id) {
        case OPT_METRIC:
            out->metric = w.value;
            break;
        case OPT_USER:
            out->user = w.value;
            break;
        case OPT_COUNT:
            if (!read_count(w.value, &out->count)) {
                *error = QCoreApplication::translate(
                             "Dump", "Error: %1 takes a number of sub-values from 0 to 9999, not '%2'\n",
                             "%1 is an option name; %2 what the user gave")
                             .arg(spelling(arg), QString::fromLocal8Bit(w.value));
                return false;
            }
            break;
        case OPT_FILE:
            out->file_name = w.value;
            break;
        case OPT_NAMES:
            out->names_list = w.value;
            break;
        case OPT_LAST:
            out->has_last = read_record_count(w.value, &out->last);
            if (!out->has_last) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes a number of records, not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave")
                             .arg(spelling(arg), QString::fromLocal8Bit(w.value));
                return false;
            }
            break;
        case OPT_SINCE:
        case OPT_UNTIL: {
            int64_t seconds = 0;
            bool date_only = false;
            if (!dump_parse_time_text(w.value, &seconds, &date_only)) {
                *error = QCoreApplication::translate(
                             "Dump",
                             "Error: %1 takes a date (2026-12-12), a UTC date-time (2026-12-12T13:34:19Z) or "
                             "seconds since 1970, not '%2'\n",
                             "%1 is an option name; %2 what the user gave; keep the date forms as they are")
                             .arg(spelling(arg), QString::fromLocal8Bit(w.value));
                return false;
            }
            if (known->id == OPT_SINCE) {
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
            out->svg_name = w.value;
            mode = DUMP_MODE_SVG;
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
        case OPT_CSV:
        case OPT_JSON: {
            const dump_format format = known->id == OPT_CSV ? DUMP_FORMAT_CSV : DUMP_FORMAT_JSON;
            if (format_arg != nullptr && out->format != format) {
                *error = cannot_combine(spelling(format_arg), spelling(arg));
                return false;
            }
            out->format = format;
            format_arg = arg;
            break;
        }
        case OPT_LABELS:
        case OPT_SET_LABELS: {
            dump_value_labels labels;
            QString problem;
            if ((known->id == OPT_LABELS || *w.value != '\0') && !dump_split_labels(w.value, &labels, &problem)) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes labels separated by commas: %2\n",
                                                     "%1 is an option name; %2 what is wrong")
                             .arg(spelling(arg), problem);
                return false;
            }
            if (known->id == OPT_LABELS) {
                out->labels = w.value;
            } else {
                out->set_labels = w.value;
                mode = DUMP_MODE_SET_LABELS;
            }
            break;
        }
        case OPT_EVERY:
            out->has_every = dump_parse_period(w.value, &out->every);
            if (!out->has_every) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes a period (1h, 6h, 1d, 1w, 1mo), not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave; keep the "
                                                     "periods as they are")
                             .arg(spelling(arg), QString::fromLocal8Bit(w.value));
                return false;
            }
            break;
        case OPT_BY:
            if (!dump_parse_grouping(w.value, &out->by_file)) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes file, not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave; keep file")
                             .arg(spelling(arg), QString::fromLocal8Bit(w.value));
                return false;
            }
            break;
        case OPT_TOP:
            out->has_top = dump_parse_top(w.value, &out->top);
            if (!out->has_top) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes a number of files from 1, not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave")
                             .arg(spelling(arg), QString::fromLocal8Bit(w.value));
                return false;
            }
            break;
        case OPT_SORT:
            if (!dump_parse_sort(w.value, &out->sort)) {
                *error = QCoreApplication::translate("Dump", "Error: %1 takes max, mean, last or count, not '%2'\n",
                                                     "%1 is an option name; %2 what the user gave; keep the "
                                                     "words max, mean, last and count")
                             .arg(spelling(arg), QString::fromLocal8Bit(w.value));
                return false;
            }
            break;
        case OPT_HELP:
        case OPT_PATH:
        case OPT_COUNT_OF_IDS:
            break;
        }
        if (mode != DUMP_MODE_RECORDS) {
            if (mode_arg != nullptr && out->mode != mode) {
                *error = cannot_combine(spelling(mode_arg), spelling(arg));
                return false;
            }
            out->mode = mode;
            mode_arg = arg;
        }
    }
    if (out->has_until && until_date_only)
        out->until += 86400 - 1;

    // --wait and --recompute-totals only change what --repair does; with no
    // mode option there is no other option to name in the refusal below.
    for (const option_id repair_only : {OPT_WAIT, OPT_RECOMPUTE_TOTALS}) {
        if (given[repair_only] != nullptr && mode_arg == nullptr) {
            *error = QCoreApplication::translate("Dump", "Error: %1 goes with --repair\n",
                                                 "%1 is an option as written on the command line")
                         .arg(spelling(given[repair_only]));
            return false;
        }
    }

    // --top and --sort order the per-file summary.
    for (const option_id by_file_only : {OPT_TOP, OPT_SORT}) {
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

    // What each kind of run accepts besides its own option.
    struct refusal {
        option_id option;
        bool refused;
    };
    const dump_mode m = out->mode;
    const bool store_mode = m != DUMP_MODE_LIST;
    const refusal refusals[] = {
        {OPT_METRIC, !store_mode || given[OPT_PATH] != nullptr},
        {OPT_USER, !store_mode || given[OPT_PATH] != nullptr},
        {OPT_COUNT, !store_mode},
        {OPT_PATH, !store_mode},
        {OPT_FILE, m == DUMP_MODE_LIST || m == DUMP_MODE_CHECK || m == DUMP_MODE_REPAIR || m == DUMP_MODE_SET_LABELS},
        {OPT_LAST, m != DUMP_MODE_RECORDS && m != DUMP_MODE_SVG},
        {OPT_SINCE, m != DUMP_MODE_RECORDS && m != DUMP_MODE_SVG},
        {OPT_UNTIL, m != DUMP_MODE_RECORDS && m != DUMP_MODE_SVG},
        {OPT_CSV, m == DUMP_MODE_CHECK || m == DUMP_MODE_REPAIR || m == DUMP_MODE_SVG || m == DUMP_MODE_SET_LABELS},
        {OPT_JSON, m == DUMP_MODE_CHECK || m == DUMP_MODE_REPAIR || m == DUMP_MODE_SVG || m == DUMP_MODE_SET_LABELS},
        {OPT_WAIT, m != DUMP_MODE_REPAIR},
        {OPT_RECOMPUTE_TOTALS, m != DUMP_MODE_REPAIR},
        {OPT_NAMES, m == DUMP_MODE_LIST || m == DUMP_MODE_CHECK || m == DUMP_MODE_SET_LABELS},
        {OPT_LABELS, m != DUMP_MODE_RECORDS && m != DUMP_MODE_LATEST && m != DUMP_MODE_SVG},
        {OPT_EVERY, m != DUMP_MODE_RECORDS && m != DUMP_MODE_SVG},
        {OPT_BY, m != DUMP_MODE_RECORDS},
    };
    for (const refusal &r : refusals) {
        if (r.refused && given[r.option] != nullptr) {
            // Name the option that set the mode; a path refused by a metric
            // is named after the metric.
            const char *other = mode_arg;
            if ((r.option == OPT_METRIC || r.option == OPT_USER) && store_mode)
                other = given[OPT_PATH];
            *error = cannot_combine(spelling(given[r.option]), spelling(other));
            return false;
        }
    }

    if (store_mode && out->metric == nullptr && out->store_path == nullptr) {
        *error = QCoreApplication::translate(
            "Dump",
            "Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use --list\n",
            "do not translate option names");
        return false;
    }
    return true;
}

QString dump_usage_text()
{
    return QCoreApplication::translate(
        "Dump",
        "Usage: vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] [OPTION...]\n"
        "       vlm_dump STORE.vlm|STORE.idx [OPTION...]\n"
        "       vlm_dump --list [--csv|--json]\n"
        "\n"
        "Shows what a Velmora store under OBRAN_VLM_ROOT holds: by default every record,\n"
        "oldest first, with its time stamp (UTC), file key, sub-values and running totals.\n"
        "Options may be written with one dash or two.\n"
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
        "                     TIME: 2026-12-12, 2026-12-12T13:34:19Z or seconds since 1970\n"
        "  --csv              comma-separated values with a header line\n"
        "  --json             one JSON array of objects\n"
        "  --labels=A,B,...   name the values in every output (default: the labels\n"
        "                     stored with --set-labels, else value1, value2...)\n"
        "  --set-labels=A,B,...  store the labels beside the store, for later runs\n"
        "                     (--set-labels= removes them)\n"
        "  --every=PERIOD     per UTC period, for each value: count, min, mean, max,\n"
        "                     last value and last total; PERIOD: Nh, Nd, Nw (weeks from\n"
        "                     Monday) or Nmo (calendar months), N from 1 to 999\n"
        "  --by=file          per file, for each value: count, min, mean, max, last\n"
        "  --sort=KEY         with --by=file: heaviest first by the first value's max\n"
        "                     (default), mean, last, or by count\n"
        "  --top=N            with --by=file: only the first N files\n"
        "  --svg=FILE         write a line chart of the running totals to FILE (with\n"
        "                     --file=NAME: the values of NAME)\n"
        "  --check            verify the store; exit status 1 when it is not sound or its\n"
        "                     lock was left by a run that has ended\n"
        "  --repair           under the store's lock, cut a torn last record and rebuild\n"
        "                     the index from the records; a lock left by a run that has\n"
        "                     ended is taken over, any other lock refuses the repair\n"
        "  --wait             with --repair: wait for a lock held by another run\n"
        "  --recompute-totals with --repair: also rewrite, in place, the running totals\n"
        "                     that differ from a replay of the values (a total is a\n"
        "                     recorded fact: without this option it is never changed)\n"
        "  --help             this text\n"
        "\n"
        "Exit status: 0 done, 1 store missing, unreadable or not sound, 2 wrong command line.\n",
        "Please do not translate option names, TIME forms and environment variable names");
}
