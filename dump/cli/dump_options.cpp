/*
 * Turns argv into dump_options in passes over the same arguments. Qt's parser runs first, only to
 * honour --help and --version and to word the errors for unknown options. list_uses then walks
 * argv itself to list the known options and store paths, keeping their byte values. Each use is
 * taken in command-line order through its row of the option table: its read hook, its text member,
 * its flag and its mode. The table's rules are checked last, once the mode is final. The usage and
 * version texts of --help and --version are built here too.
 */
#include "dump/cli/dump_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstring>
#include <ctime>
#include <vector>

#include "dump/cli/option_table.h"
#include "report/message_text.h"
#include "store/store_names.h"

namespace {

// Qt's own texts for the command line errors it reports, so that the
// translation catalogue carries them too.
[[maybe_unused]] const char *const qt_parser_texts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown option '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown options: %1."),
};

// Matches a name exactly against the table by a linear scan. Length is passed because name may run
// on past an '=': for "last=5" the length is 4, and a prefix such as "la" never matches. Returns
// null for a name outside the table.
const dump_option_kind *find_option(const char *name, size_t length)
{
    for (size_t i = 0; i < dump_option_count; ++i) {
        const dump_option_kind &known = dump_option_table[i];
        if (strlen(known.name) == length && strncmp(known.name, name, length) == 0)
            return &known;
    }
    return nullptr;
}

// Expects id to have a row in the table: the loop stops only at a match.
const dump_option_kind &option_of(dump_option_id id)
{
    const dump_option_kind *kind = dump_option_table;
    while (kind->id != id)
        ++kind;
    return *kind;
}

// Qt's reading of the command line: which options it knows, and its
// message for the unknown ones. One or two dashes, "-name=value" or "-name
// value", "--" before arguments that are not options.
bool qt_parse(int argc, char **argv, QCommandLineParser *parser)
{
    // With ParseAsLongOptions, "-metric" is read as one long option rather than as the letters m,
    // e, t, r, i and c. This matches list_uses, which strips one or two dashes alike.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Every row is registered, so Qt refuses only names outside the table. A row with a value_name
    // makes Qt expect a value after '=' or in the next argument.
    for (size_t i = 0; i < dump_option_count; ++i) {
        const dump_option_kind &known = dump_option_table[i];
        parser->addOption(QCommandLineOption(QString::fromLatin1(known.name), QString(),
                                             known.value_name != nullptr ? QString::fromLatin1(known.value_name)
                                                                         : QString()));
    }
    QStringList arguments;
    // argv[0] is included because QCommandLineParser::parse takes the program name as its first
    // argument.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // False on an unknown option or a missing value. The caller reads this only after checking
    // help and version, and after list_uses.
    return parser->parse(arguments);
}

// Walks the arguments as Qt's parser does and lists, in their order, the
// known options with their values (bytes of argv, not Qt's texts) and the
// store paths; unknown options are left to Qt's message. Returns false with
// *error filled at the first option whose value is missing or not wanted.
bool list_uses(int argc, char **argv, std::vector<dump_option_use> *uses, QString *error)
{
    // Set by a bare "--". From then on every argument, even one starting with '-', is taken as a
    // store path.
    bool only_paths = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // Anything not starting with '-', and a lone "-", is listed as a path; take_path decides
        // whether it is acceptable.
        if (only_paths || arg[0] != '-' || arg[1] == '\0') {
            uses->push_back({DUMP_OPT_PATH, arg, nullptr});
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            only_paths = true;
            continue;
        }
        // One or two leading dashes are dropped, so "--last=5" and "-last=5" both give the name
        // "last=5", with equals pointing at the '=' after "last".
        const char *name = arg + (arg[1] == '-' ? 2 : 1);
        const char *equals = strchr(name, '=');
        const dump_option_kind *known =
            find_option(name, equals != nullptr ? static_cast<size_t>(equals - name) : strlen(name));
        // Unknown names are skipped here: Qt's parse has already failed on them, and its message
        // is reported once list_uses returns true.
        if (known == nullptr)
            continue;
        const char *value = nullptr;
        // The value follows '=' and may be empty ("--set-labels=" gives ""). Otherwise it is the
        // next argument, taken whatever it looks like: "-user -count=3" makes "-count=3" the
        // user's value and skips it as an option.
        if (known->value_name != nullptr) {
            if (equals != nullptr) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                *error = QCoreApplication::translate("Dump", "Error: option %1 needs a value, as in %1=VALUE\n",
                                                     "%1 is an option name")
                             .arg(dump_option_spelling(arg));
                return false;
            }
        } else if (equals != nullptr) {
            *error = QCoreApplication::translate("Dump", "Error: option %1 takes no value\n", "%1 is an option name")
                         .arg(dump_option_spelling(arg));
            return false;
        }
        // The whole argument, with its dashes and any "=value", is kept for dump_option_spelling,
        // so messages show the option as the user typed it.
        uses->push_back({known->id, arg, value});
    }
    return true;
}

// A store file named on the line: one, ending in .vlm or .idx.
bool take_path(const char *arg, dump_options *out, dump_parse_state *state, QString *error)
{
    // given[DUMP_OPT_PATH] also marks that a store was named, so a second path is refused, and the
    // NEEDS_STORE rules can test for a store.
    if (state->given[DUMP_OPT_PATH] != nullptr) {
        *error = QCoreApplication::translate("Dump", "Error: only one store file may be given: %1\n",
                                             "%1 is a file name")
                     .arg(QString::fromLocal8Bit(arg));
        return false;
    }
    // Judged by the name alone: the file is not opened here.
    const vlm_store_file_kind kind = vlm_store_file_kind_of(arg);
    if (kind != VLM_DB_FILE && kind != VLM_INDEX_FILE) {
        *error = QCoreApplication::translate("Dump",
                                             "Error: %1 is not a store file: its name must end in .vlm or .idx\n",
                                             "%1 is a file name")
                     .arg(QString::fromLocal8Bit(arg));
        return false;
    }
    state->given[DUMP_OPT_PATH] = arg;
    out->store_path = arg;
    return true;
}

// One option, by its row: its value read, its text and flag set, then its
// mode, refused beside an earlier option of another mode.
bool take_option(const dump_option_use &use, dump_options *out, dump_parse_state *state, QString *error)
{
    // given[use.id] is overwritten on each repeat, so it holds the latest spelling. The text
    // member is likewise set on every use, so the last value of a repeated option wins. The read
    // hook runs before these assignments, and its failure stops the whole parse.
    const dump_option_kind &kind = option_of(use.id);
    state->given[use.id] = use.arg;
    if (kind.read != nullptr && !kind.read(use, out, state, error))
        return false;
    if (kind.text != nullptr)
        out->*kind.text = use.value;
    if (kind.flag != nullptr)
        out->*kind.flag = true;
    // DUMP_MODE_RECORDS counts as no mode. An option of another mode sets out->mode. A second
    // option of the same mode passes, and one of a different mode is refused, naming the earlier
    // option first.
    if (kind.mode != DUMP_MODE_RECORDS) {
        if (state->mode_arg != nullptr && out->mode != kind.mode) {
            *error = dump_cannot_combine(dump_option_spelling(state->mode_arg), dump_option_spelling(use.arg));
            return false;
        }
        out->mode = kind.mode;
        state->mode_arg = use.arg;
    }
    return true;
}

// Whether rule holds for the options given in mode (as a bit); false with
// the refusal in *error.
bool rule_holds(const dump_option_rule &rule, unsigned mode, const dump_parse_state &state, QString *error)
{
    // For DUMP_RULE_MODES, rule.other is not consulted; the other kinds test both options by
    // whether they were given.
    const char *option = state.given[rule.option];
    const char *other = rule.kind != DUMP_RULE_MODES ? state.given[rule.other] : nullptr;
    switch (rule.kind) {
    case DUMP_RULE_MODES:
        // A MODES rule applies only to a given option, and holds when the option's mode bit is
        // among rule.modes.
        if (option == nullptr || (rule.modes & mode) != 0)
            return true;
        // Without a mode option there is no other option to name.
        if (state.mode_arg == nullptr && rule.text.source != nullptr)
            *error = QCoreApplication::translate("Dump", rule.text.source, rule.text.comment)
                         .arg(dump_option_spelling(option));
        else
            *error = dump_cannot_combine(dump_option_spelling(option), dump_option_spelling(state.mode_arg));
        return false;
    case DUMP_RULE_NEEDS:
        // A NEEDS rule holds when the option is absent, when the needed option is given, when
        // rule.modes is nonzero and excludes the mode (zero means every mode), or when the
        // alternative rule.also is given. DUMP_OPT_COUNT_OF_IDS in also means there is no
        // alternative.
        if (option == nullptr || other != nullptr || (rule.modes != 0 && (rule.modes & mode) == 0) ||
            (rule.also != DUMP_OPT_COUNT_OF_IDS && state.given[rule.also] != nullptr))
            return true;
        *error = QCoreApplication::translate("Dump", rule.text.source, rule.text.comment)
                     .arg(dump_option_spelling(option));
        return false;
    // A PAIR rule is broken only when both options are given in a listed mode. The rule's own text
    // names both options; without one, the generic cannot-combine message is used.
    case DUMP_RULE_PAIR:
        if (option == nullptr || other == nullptr || (rule.modes & mode) == 0)
            return true;
        if (rule.text.source != nullptr)
            *error = QCoreApplication::translate("Dump", rule.text.source, rule.text.comment)
                         .arg(dump_option_spelling(option), dump_option_spelling(other));
        else
            *error = dump_cannot_combine(dump_option_spelling(option), dump_option_spelling(other));
        return false;
    // A ONE_OF rule requires, in a listed mode, at least one of the two options; its message takes
    // no argument.
    case DUMP_RULE_ONE_OF:
        if (option != nullptr || other != nullptr || (rule.modes & mode) == 0)
            return true;
        *error = QCoreApplication::translate("Dump", rule.text.source, rule.text.comment);
        return false;
    // A NEEDS_STORE rule holds when the option is absent, when rule.other stands in for the store,
    // when a store path was given, or outside its modes.
    case DUMP_RULE_NEEDS_STORE:
        if (option == nullptr || other != nullptr || state.given[DUMP_OPT_PATH] != nullptr ||
            (rule.modes & mode) == 0)
            return true;
        *error = QCoreApplication::translate("Dump", rule.text.source, rule.text.comment)
                     .arg(dump_option_spelling(option));
        return false;
    }
    // Reached only by a kind the switch does not list; such a rule never refuses.
    return true;
}

// The first rule the options break, described in *error; true when none.
bool check_rules(const dump_options &out, const dump_parse_state &state, QString *error)
{
    // The mode becomes a bit once, then rules are checked in table order, stopping at the first
    // broken one. The table's order therefore decides which message a line breaking several rules
    // gets.
    const unsigned mode = dump_mode_bit(out.mode);
    for (size_t i = 0; i < dump_option_rule_count; ++i)
        if (!rule_holds(dump_option_rules[i], mode, state, error))
            return false;
    return true;
}

}  // namespace

bool dump_parse_options(int argc, char **argv, dump_options *out, QString *error)
{
    *out = dump_options();
    QCommandLineParser parser;
    // Qt parses first so that --help and --version work even on a line with unknown options or
    // missing values.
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
    // Runs before Qt's result is checked, so a missing or unwanted value is reported with this
    // program's message rather than Qt's unknown-option text.
    std::vector<dump_option_use> uses;
    if (!list_uses(argc, argv, &uses, error))
        return false;
    if (!parsed) {
        *error = QCoreApplication::translate("Dump", "Error: %1\n", "%1 is a description of a wrong command line")
                     .arg(parser.errorText());
        return false;
    }

    dump_parse_state state;
    // The clock is read once, so every read hook on the line gets the same moment through state.
    state.now = time(nullptr);
    // --local anywhere makes dates local wherever they are read.
    for (const dump_option_use &use : uses)
        state.local = state.local || use.id == DUMP_OPT_LOCAL;
    // tzset runs before any option is taken, because --local may come after the --since or --until
    // whose dates it makes local.
    if (state.local)
        tzset();
    // Options and paths are taken in command-line order. The first refusal ends the parse with its
    // message in *error.
    for (const dump_option_use &use : uses) {
        if (!(use.id == DUMP_OPT_PATH ? take_path(use.arg, out, &state, error) : take_option(use, out, &state, error)))
            return false;
    }
    // Rules are checked only after every option has been taken, because a mode option late on the
    // line changes which rules apply.
    if (!check_rules(*out, state, error))
        return false;
    // Equal times pass: since 10:00 and until 10:00 keep the records of that second. The message
    // quotes both options and the user's raw time texts from state, not the parsed values.
    if (out->has_since && out->has_until && out->since > out->until) {
        *error = QCoreApplication::translate("Dump", "Error: %1 %2 is later than %3 %4: no record lies between them\n",
                                             "%1 and %3 are options as written on the command line, %2 and %4 "
                                             "the times the user gave")
                     .arg(dump_option_spelling(state.given[DUMP_OPT_SINCE]), QString::fromLocal8Bit(state.since_value),
                          dump_option_spelling(state.given[DUMP_OPT_UNTIL]), QString::fromLocal8Bit(state.until_value));
        return false;
    }
    return true;
}

// The usage text of --help, section by section: each a translatable text
// of its own, translated and joined in this order.
const vlm_text usage_sections[] = {
    VLM_TR("Dump",
           "Usage: vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] [OPTION...]\n"
           "       vlm_dump STORE.vlm|STORE.idx [OPTION...]\n"
           "       vlm_dump --list [--csv|--json] [--local]\n"
           "       vlm_dump --html=FILE [OPTION...]   (a report of every store)\n"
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
           "  --key-of=NAME      the file key of NAME; with a store: the other names of its\n"
           "                     catalogue that share that key\n"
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
           "                     file and value), ending with # EOF; with --latest: the\n"
           "                     latest record of each file without time stamps, for\n"
           "                     node_exporter's textfile collector\n"
           "  --textfile=DIR     with --latest --openmetrics: write the text to\n"
           "                     DIR/vlm_METRIC_USER.prom, replaced whole (written beside\n"
           "                     it, then renamed), instead of the standard output\n"
           "  --influx           the records as InfluxDB line protocol (tags user and file,\n"
           "                     a field per value), time stamps in seconds\n"
           "  --precision=UNIT   with --influx: the time stamps in s (default), ms, us or ns,\n"
           "                     as the write's precision= must say; from ms on, records of\n"
           "                     a file in one second are a millisecond apart\n"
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
           "  --title=TEXT       with --svg: the chart's title (with --html: the report's)\n"
           "  --size=WxH         with --svg: the chart's width and height in pixels\n"
           "                     (default 1000x600, from 200x150 to 10000x10000; taller\n"
           "                     when its panels need it)\n"
           "  --html=FILE        write a self-contained HTML report to FILE (- for the\n"
           "                     standard output): the store's facts, its totals chart,\n"
           "                     its heaviest files (--top, default 20; --sort) in a\n"
           "                     sortable table with percentiles and sparklines, and\n"
           "                     their chart; without a store: every store of the root\n"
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
           "Please do not translate option names, TIME forms and environment variable names"),
    VLM_TR("Dump",
           "\n"
           "Builds and what changed:\n"
           "  --builds           the builds: runs of records separated by a quiet time\n"
           "                     longer than --gap, each with its start, end, records and\n"
           "                     files (distinct keys), numbered from the oldest\n"
           "  --gap=DURATION     with --builds or a build as RANGE: the quiet time that\n"
           "                     ends a build (default 10m)\n"
           "  --before=RANGE     with --after=RANGE: per file and value, the count, median\n"
           "  --after=RANGE      and p90 of each range and the change of the median,\n"
           "                     slowest first, flagged slower or faster only beyond the\n"
           "                     file's own noise; with --top=N: the first N; with --svg:\n"
           "                     a chart of the most changed files (--top, default 10)\n"
           "TIME may also be today or yesterday. With --local, dates and date-times\n"
           "without a zone are local: 2026-12-12 is from local midnight. --since later\n"
           "than --until is refused.\n"
           "RANGE is TIME..TIME (either side may be left out: ..2026-12-07), or a build:\n"
           "build:-1 the last, build:-2 the one before, build:1 the oldest.\n",
           "Please do not translate option names, TIME forms, RANGE forms and the words "
           "slower and faster"),
    VLM_TR("Dump",
           "\n"
           "Summaries (--every=PERIOD, --by=file) give, beside count, min, mean, max and\n"
           "last, each value's median, p90 and p99 (exact: interpolated between the\n"
           "closest ranks, as a spreadsheet's MEDIAN and PERCENTILE.INC) and sum (of the\n"
           "records summarised); a period's total is the running total at its end, not a\n"
           "sum. A per-file table leaves out the directory that all its files share and\n"
           "names it once, above the header.\n"
           "  --sort=STAT[:VALUE]  with --by=file: heaviest first by STAT (count, min,\n"
           "                     mean, median, p90, p99, max, sum, last; default max) of\n"
           "                     VALUE, a value's number from 1 or its label (default: the\n"
           "                     first value), as in --sort=p90 or --sort=max:object\n"
           "  --spark            with --by=file or --every, in a table: a sparkline column\n"
           "                     per value; per file its values in store order in at most\n"
           "                     16 marks, from its lowest to its highest; per period one\n"
           "                     mark, the period's mean among those of all periods\n",
           "Please do not translate option names, STAT, VALUE, PERIOD, the words count, min, mean, "
           "median, p90, p99, max, sum and last, MEDIAN and PERCENTILE.INC"),
    VLM_TR("Dump",
           "\n"
           "Shipping to a time-series engine:\n"
           "  vlm_dump -metric=METRIC_ID ... | STORE.vlm --ship=URL --to=ENGINE [OPTION...]\n"
           "  --ship=URL         send the records not yet shipped to the engine at URL\n"
           "                     (Prometheus: its remote write receiver, as\n"
           "                     http://host:9090/api/v1/write; InfluxDB 1.x: its /write\n"
           "                     URL with db=), in batches, at millisecond time stamps,\n"
           "                     moving the store's cursor after each batch accepted\n"
           "  --to=ENGINE        with --ship: prometheus or influxdb\n"
           "  --state=DIR        with --ship: the directory of the cursors (default:\n"
           "                     .vlm-ship beside the store's files)\n"
           "  --batch=N          with --ship: at most N points a request (default 2000 for\n"
           "                     Prometheus, 5000 for InfluxDB)\n"
           "  --timeout=N        with --ship: wait at most N seconds for each answer\n"
           "                     (default 30); each batch is tried 3 times\n"
           "  --quiet            with --ship: print nothing but warnings and errors\n"
           "  --since=TIME       with --ship: where a cursor without a position starts\n"
           "With --ship the exit status is 0 when records were shipped, 6 when the engine\n"
           "refused some for good (counted; the cursor moved past them), 3 when nothing\n"
           "was new, 4 when the engine refused a batch otherwise, 5 when it could not be\n"
           "reached (the cursor stays before the batch), 1 when the store or the cursor\n"
           "could not be read or written.\n",
           "Please do not translate option names, URLs and the words prometheus and influxdb"),
    VLM_TR("Dump",
           "\n"
           "  vlm_dump --ship=URL --to=ENGINE [OPTION...]\n"
           "With no store named, --ship ships every store directly in OBRAN_VLM_ROOT, as\n"
           "--list finds them, one after the other, each with its own cursor. The exit\n"
           "status is then 1 when a store could not be read (the others are shipped), else\n"
           "4 when the engine refused a batch, else 5 when it could not be reached (the\n"
           "stores after that one are left for the next run), else 6 when it refused\n"
           "records for good, else 0 when records were shipped, else 3.\n",
           "Please do not translate option names, OBRAN_VLM_ROOT and the words URL, ENGINE and OPTION"),
};

// Sections are translated one by one and joined in array order, so a catalogue lacking one section
// still translates the others; an untranslated section appears in its source text.
QString dump_usage_text()
{
    QString text;
    for (const vlm_text &section : usage_sections)
        text += QCoreApplication::translate(section.context, section.source, section.comment);
    return text;
}

QString dump_version_text()
{
    // The version comes from the VLM_VERSION macro and is not translated.
    return QStringLiteral("vlm_dump %1\n").arg(QLatin1String(VLM_VERSION));
}
