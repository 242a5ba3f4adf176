/*
 * Turns each command-line option's value into fields of dump_options, and describes as data which
 * options exist and which combinations are refused. Each reader takes one use of an option, writes
 * what it parsed into the options and returns true, or leaves a translated message in *error and
 * returns false. The shared parse state gives the clock and time-zone choice for times, remembers
 * which format option was given, and keeps the --since and --until texts as written.
 * dump_option_table maps each option name to its id, value name, mode and the field or reader that
 * takes its value; dump_option_rules lists the combination rules.
 */
#include "dump/cli/option_table.h"

#include <QStringList>
#include <cstring>
#include <initializer_list>

#include "dump/chart/chart_limits.h"
#include "dump/read/value_labels.h"
#include "dump/summary/period_buckets.h"
#include "dump/summary/summary_sort.h"
#include "dump/text/say.h"
#include "dump/text/time_text.h"
#include "store/store_format.h"

namespace {

// The value of the decimal digits from text to end: 1 to 18 of them and
// nothing else, so that the value cannot overflow.
bool read_digits(const char *text, const char *end, uint64_t *value)
{
    // Empty text and more than 18 digits are refused before any arithmetic; the largest 18-digit
    // value, 999999999999999999, is below 2^63, so n cannot wrap.
    if (end == text || end - text > 18)
        return false;
    uint64_t n = 0;
    for (const char *p = text; p != end; ++p) {
        // Any byte outside '0'..'9', such as a sign, a space or a decimal point, refuses the whole
        // text, and *value is written only on success.
        if (*p < '0' || *p > '9')
            return false;
        // Each digit shifts the total one decimal place: for "42", n goes 0, then 4, then 42.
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
    // The leading-zero test also refuses "0" itself, so the smallest accepted value is 1; "07" is
    // refused, "7" accepted, and a value above most, such as 10001 with a bound of 10000, is
    // refused after it is read.
    if (end == text || text[0] == '0' || !read_digits(text, end, &n) || n > most)
        return false;
    *value = n;
    return true;
}

// -count=N: 0 to the largest count, "0" the only number with a leading zero.
bool read_count(const char *text, int *count)
{
    // value stays 0 when the text is "0", because that case never calls read_bounded.
    uint64_t value = 0;
    // read_bounded refuses "0", so it is let through here; any other text must run from 1 to
    // VLM_MAX_SUB_VALUES without a leading zero, so "00" and "-1" both fail.
    if (strcmp(text, "0") != 0 && !read_bounded(text, text + strlen(text), VLM_MAX_SUB_VALUES, &value))
        return false;
    *count = static_cast<int>(value);
    return true;
}

// --values=1,3: positions from 1 to the largest count, each once.
bool read_positions(const char *text, std::vector<int> *positions)
{
    // The vector is emptied first, so a later --values replaces an earlier one rather than adding
    // to it.
    positions->clear();
    for (const char *p = text;;) {
        const char *comma = strchr(p, ',');
        // Each field runs to the next comma or to the end of the text: "1,3" gives the fields "1"
        // and "3".
        const char *end = comma != nullptr ? comma : p + strlen(p);
        uint64_t position = 0;
        // An empty field, as in "1,,3" or ",1", fails here because read_bounded refuses empty
        // text.
        if (!read_bounded(p, end, VLM_MAX_SUB_VALUES, &position))
            return false;
        // Every position already taken is compared, so "3,1,3" is refused at its third field.
        for (const int known : *positions)
            if (static_cast<uint64_t>(known) == position)
                return false;
        // Positions are appended in the order given, so --values=3,1 keeps 3 before 1.
        positions->push_back(static_cast<int>(position));
        if (comma == nullptr)
            return true;
        // Reading resumes just after the comma, so a trailing comma yields one more, empty, field,
        // which read_bounded refuses.
        p = comma + 1;
    }
}

// --size=WxH within the chart's bounds.
bool read_size(const char *text, int *width, int *height)
{
    // The first 'x' splits the text: "800x600" gives width "800" and height "600"; "800x600x2"
    // leaves "600x2" for the height, which read_digits refuses.
    const char *x = strchr(text, 'x');
    // A value with no 'x', such as "800", is refused at once.
    if (x == nullptr)
        return false;
    uint64_t w = 0, h = 0;
    // Both sides share the upper bound DUMP_CHART_MAX_SIZE while width and height have their own
    // lower bounds; an empty side, as in "x600", fails read_bounded.
    if (!read_bounded(text, x, DUMP_CHART_MAX_SIZE, &w) ||
        !read_bounded(x + 1, x + 1 + strlen(x + 1), DUMP_CHART_MAX_SIZE, &h) || w < DUMP_CHART_MIN_WIDTH ||
        h < DUMP_CHART_MIN_HEIGHT)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// A value as the user wrote it is shown decoded but not escaped
// (QString::fromLocal8Bit), as every error of the command line shows it:
// no message argument kind leaves its control characters as they are.
// The message for a --since or --until value that is not a time.
QString time_error(const char *arg, const char *value, dump_time_parse result)
{
    // A bare number gets its own message, which suggests the forms the user more likely meant;
    // every other failure gets the list of accepted forms.
    if (result == DUMP_TIME_BARE_NUMBER) {
        // Eight digits that make a date are shown as that date, with dashes.
        QByteArray date = "2026-12-12";
        // Only an 8-digit value can be a compact date; any other length keeps the default example
        // date.
        if (strlen(value) == 8) {
            // Digits YYYYMMDD become YYYY-MM-DD: four bytes, a dash, two bytes, a dash, then the
            // rest of the C string from the seventh byte.
            const QByteArray dashed = QByteArray(value, 4) + '-' + QByteArray(value + 4, 2) + '-' + (value + 6);
            int64_t seconds = 0;
            bool date_only = false;
            // The rewritten text is shown only if it parses as a date; 0 serves as the clock
            // because a dashed date is not relative, and the parsed seconds and date flag are
            // thrown away.
            if (dump_parse_time_text(dashed.constData(), 0, &seconds, &date_only) == DUMP_TIME_OK)
                date = dashed;
        }
        // The example date %3 holds only digits and dashes, so Latin-1 reads it; the user's value
        // %2 goes through fromLocal8Bit.
        return dump_say(
            VLM_TR("Dump",
                   "Error: %1 does not take a bare number such as '%2': write seconds since 1970 as @%2, a date "
                   "as %3, a time ago as 7d\n",
                   "%1 is an option name; %2 what the user gave; %3 a date; keep @%2 and 7d as they are"),
            {dump_option_spelling(arg), QString::fromLocal8Bit(value), QString::fromLatin1(date)});
    }
    // %1 is the option without its '=value' part, so -until and --until each appear as they were
    // typed.
    return dump_say(
        VLM_TR("Dump",
               "Error: %1 takes a date (2026-12-12), a date-time (2026-12-12T13:34:19Z, "
               "2026-12-12T14:34:19+01:00), seconds since 1970 (@1797082459) or a time relative to now (now, "
               "now-7d, -36h, 2w), not '%2'\n",
               "%1 is an option name; %2 what the user gave; keep the time forms as they are"),
        {dump_option_spelling(arg), QString::fromLocal8Bit(value)});
}

// The message for a value an option refuses: %1 the option as written, %2
// the value.
QString bad_value(const dump_option_use &use, const dump_option_text &text)
{
    // The message context is fixed to "Dump"; text carries the source and translator comment that
    // QT_TRANSLATE_NOOP3 yields, a macro that marks texts for the translation tools without
    // translating them.
    return dump_say(vlm_text{"Dump", text.source, text.comment},
                    {dump_option_spelling(use.arg), QString::fromLocal8Bit(use.value)});
}

bool read_count_option(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    // read_count writes count only on success, so after a refused value count keeps what it held.
    if (read_count(use.value, &out->count))
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes a number of sub-values from 0 to 9999, not '%2'\n",
                                               "%1 is an option name; %2 what the user gave"));
    return false;
}

// --last goes through read_digits alone, so unlike -count and --top it takes leading zeros and 0
// itself: "--last=0" and "--last=007" are both accepted.
bool read_last(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    out->has_last = read_digits(use.value, use.value + strlen(use.value), &out->last);
    // has_last is the result of the read, so it is false after a refused --last.
    if (out->has_last)
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes a number of records, not '%2'\n",
                                               "%1 is an option name; %2 what the user gave"));
    return false;
}

// --since and --until; a date alone as --until reaches to its last second,
// added once every option is read.
bool read_time(const dump_option_use &use, dump_options *out, dump_parse_state *state, QString *error)
{
    int64_t seconds = 0;
    // One reader serves both options; the id decides which field is filled and whether the bound
    // is read as a start or an end.
    const bool since = use.id == DUMP_OPT_SINCE;
    // The clock comes from the state, not from a fresh reading, so two relative times in one
    // command are counted from the same instant.
    const dump_time_parse result = dump_parse_time_bound(use.value, state->now, state->local,
                                                         since ? DUMP_TIME_FROM : DUMP_TIME_TO, &seconds);
    // Nothing is written to out on failure; the parse stops with the message built from the value
    // as written.
    if (result != DUMP_TIME_OK) {
        *error = time_error(use.arg, use.value, result);
        return false;
    }
    // Each value and its has_ flag are set together, so has_since and has_until are true only with
    // a parsed time.
    if (since) {
        out->has_since = true;
        out->since = seconds;
        // The text as written is kept in the state beside the seconds, for the checks made once
        // every option is read.
        state->since_value = use.value;
    } else {
        out->has_until = true;
        out->until = seconds;
        state->until_value = use.value;
    }
    return true;
}

bool read_values(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    if (read_positions(use.value, &out->chart_values))
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump",
                                               "Error: %1 takes positions of values from 1 to 9999, each once, "
                                               "separated by commas (1,3), not '%2'\n",
                                               "%1 is an option name; %2 what the user gave"));
    return false;
}

// Width and height are written together only when both sides pass, so a refused --size leaves the
// default size.
bool read_size_option(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    if (read_size(use.value, &out->chart_width, &out->chart_height))
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3(
                                "Dump", "Error: %1 takes a width and a height in pixels, from 200x150 to 10000x10000, not '%2'\n",
                                "%1 is an option name; %2 what the user gave; keep 200x150 as it is"));
    return false;
}

// --csv, --json, --openmetrics, --influx: one format; a second one is
// refused unless it is the same.
bool read_format(const dump_option_use &use, dump_options *out, dump_parse_state *state, QString *error)
{
    // format_arg is null until a format option is seen; repeating the same option, as in --csv
    // --csv, passes, while --csv --influx or --json --csv is refused, naming the earlier option
    // first, as written.
    if (state->format_arg != nullptr && state->format_id != use.id) {
        *error = dump_cannot_combine(dump_option_spelling(state->format_arg), dump_option_spelling(use.arg));
        return false;
    }
    // CSV and JSON set how records are shown, and the two exports go to the separate export_format
    // field, yet the one shared check keeps the four from mixing.
    if (use.id == DUMP_OPT_CSV || use.id == DUMP_OPT_JSON)
        out->format = use.id == DUMP_OPT_CSV ? DUMP_FORMAT_CSV : DUMP_FORMAT_JSON;
    else
        out->export_format = use.id == DUMP_OPT_INFLUX ? DUMP_EXPORT_INFLUX : DUMP_EXPORT_OPENMETRICS;
    // The latest accepted use is remembered, so a later, different format option is refused with
    // this one named.
    state->format_arg = use.arg;
    state->format_id = use.id;
    return true;
}

// --labels and --set-labels; --set-labels= (nothing) removes the labels.
bool read_labels(const dump_option_use &use, dump_options *, dump_parse_state *, QString *error)
{
    // The split labels are only checked and then dropped; the value itself is stored through the
    // table's text field of --labels or --set-labels.
    dump_value_labels labels;
    QString problem;
    // The split is skipped only for an empty --set-labels, which means removal; an empty --labels
    // is still split and judged by dump_split_labels.
    if ((use.id == DUMP_OPT_LABELS || *use.value != '\0') && !dump_split_labels(use.value, &labels, &problem)) {
        *error = dump_say(VLM_TR("Dump", "Error: %1 takes labels separated by commas: %2\n",
                                 "%1 is an option name; %2 what is wrong"),
                          {dump_option_spelling(use.arg), problem});
        return false;
    }
    return true;
}

bool read_every(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    // dump_parse_period fills every, and has_every is its result, so it is true only after a
    // period that parsed.
    out->has_every = dump_parse_period(use.value, &out->every);
    if (out->has_every)
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes a period (1h, 6h, 1d, 1w, 1mo), not '%2'\n",
                                               "%1 is an option name; %2 what the user gave; keep the "
                                               "periods as they are"));
    return false;
}

bool read_by(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    // dump_parse_grouping decides which words it takes and sets by_file.
    if (dump_parse_grouping(use.value, &out->by_file))
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes file, not '%2'\n",
                                               "%1 is an option name; %2 what the user gave; keep file"));
    return false;
}

bool read_top(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    // --top must run from 1 to 999999999 without a leading zero, so --top=0 is refused and has_top
    // is false afterwards.
    out->has_top = read_bounded(use.value, use.value + strlen(use.value), 999999999, &out->top);
    if (out->has_top)
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes a number of files from 1, not '%2'\n",
                                               "%1 is an option name; %2 what the user gave"));
    return false;
}

// --sort=STAT[:VALUE]; VALUE is checked against the store's values once
// it is open (main.cpp).
bool read_sort(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    // Only the form STAT or STAT:VALUE is judged here; sort_value points into the argument itself,
    // not into a copy.
    if (dump_parse_sort_option(use.value, &out->sort, &out->sort_value))
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump",
                                               "Error: %1 takes STAT or STAT:VALUE, STAT one of count, min, mean, "
                                               "median, p90, p99, max, sum, last, VALUE a value's number from 1 or "
                                               "its label, not '%2'\n",
                                               "%1 is an option name; %2 what the user gave; keep STAT, VALUE and "
                                               "the words count, min, mean, median, p90, p99, max, sum and last"));
    return false;
}

bool read_precision(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    if (dump_parse_influx_precision(use.value, &out->influx_precision))
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes s, ms, us or ns, not '%2'\n",
                                               "%1 is an option name; %2 what the user gave; keep the "
                                               "units s, ms, us and ns"));
    return false;
}

bool read_to(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    // Only exact, case-sensitive matches pass, so "Prometheus" or "influx" is refused.
    if (strcmp(use.value, "prometheus") == 0 || strcmp(use.value, "influxdb") == 0) {
        // Once strcmp has matched one of the two accepted words, their first letter is enough to
        // tell them apart.
        out->ship_engine = use.value[0] == 'p' ? DUMP_ENGINE_PROMETHEUS : DUMP_ENGINE_INFLUXDB;
        return true;
    }
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes prometheus or influxdb, not '%2'\n",
                                               "%1 is an option name; %2 what the user gave; keep the "
                                               "words prometheus and influxdb"));
    return false;
}

bool read_batch(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    // The points run from 1 to 100000 without a leading zero; 0 cannot be given, as batch_points 0
    // stands for the engine's default.
    if (read_bounded(use.value, use.value + strlen(use.value), 100000, &out->batch_points))
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes a number of points from 1 to 100000, not '%2'\n",
                                               "%1 is an option name; %2 what the user gave"));
    return false;
}

// --timeout=N or Ns: whole seconds from 1 to 3600, as Prometheus and
// Telegraf write a duration in seconds.
bool read_timeout(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    const size_t length = strlen(use.value);
    // One trailing 's' is dropped before the digits are read: "30s" and "30" both give 30, "s"
    // leaves empty text and fails, "30ss" leaves "30s", which fails; the length test keeps an
    // empty value from being read before its start.
    const char *end = use.value + (length > 0 && use.value[length - 1] == 's' ? length - 1 : length);
    // The bound is 1 to 3600 seconds, and timeout_seconds is written only when the value passes.
    if (read_bounded(use.value, end, 3600, &out->timeout_seconds))
        return true;
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes a number of seconds from 1 to 3600, not '%2'\n",
                                               "%1 is an option name; %2 what the user gave"));
    return false;
}

// --gap=DURATION: from 1 second to a year.
bool read_gap(const dump_option_use &use, dump_options *out, dump_parse_state *, QString *error)
{
    int64_t seconds = 0;
    // dump_parse_duration reads forms such as 1h30m; the result must lie from 1 to 366 * 86400 =
    // 31,622,400 seconds, so 0s and anything over 366 days are refused.
    if (dump_parse_duration(use.value, &seconds) && seconds >= 1 && seconds <= 366 * 86400) {
        // build_gap changes only here, so a refused value leaves the default of 600 seconds in
        // place.
        out->build_gap = seconds;
        return true;
    }
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump", "Error: %1 takes a duration from 1s to 366d (10m, 1h30m), not '%2'\n",
                                               "%1 is an option name; %2 what the user gave; keep 1s, 366d, "
                                               "10m and 1h30m as they are"));
    return false;
}

// --before=RANGE and --after=RANGE.
bool read_range(const dump_option_use &use, dump_options *out, dump_parse_state *state, QString *error)
{
    // One reader serves both options; the id chooses which range and which has_ flag to fill.
    const bool before = use.id == DUMP_OPT_BEFORE;
    // The clock and time-zone choice are passed as for --since and --until, so the relative ends
    // of both ranges share one instant.
    if (dump_parse_time_range(use.value, state->now, state->local, before ? &out->before : &out->after)) {
        (before ? out->has_before : out->has_after) = true;
        return true;
    }
    // A value that gives neither end gets its own message asking for at least one; every other
    // refusal gets the general message about the form.
    if (dump_time_range_has_no_end(use.value)) {
        *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump",
                                                   "Error: %1 needs at least one end of its range: '%2' leaves "
                                                   "out both (give TIME.., ..TIME, TIME..TIME or a build such as "
                                                   "build:-1)\n",
                                                   "%1 is an option name; %2 what the user gave; keep TIME.., "
                                                   "..TIME, TIME..TIME and build:-1 as they are"));
        return false;
    }
    *error = bad_value(use, QT_TRANSLATE_NOOP3("Dump",
                                               "Error: %1 takes a range TIME..TIME (either side may be left "
                                               "out, the first not after the second) or a build (build:-1 the "
                                               "last, build:1 the first), not '%2'\n",
                                               "%1 is an option name; %2 what the user gave; keep TIME..TIME, "
                                               "build:-1 and build:1 as they are"));
    return false;
}

// Builds a set of modes at compile time by OR-ing dump_mode_bit of each listed mode, so the rules
// below can name their sets; an empty list gives 0.
constexpr unsigned modes_of(std::initializer_list<dump_mode> modes)
{
    unsigned bits = 0;
    for (const dump_mode mode : modes)
        bits |= dump_mode_bit(mode);
    return bits;
}

// The runs that act on one store: all but --list (--ship without a store
// ships every one).
constexpr unsigned STORE_MODES = DUMP_ALL_MODES & ~dump_mode_bit(DUMP_MODE_LIST);
// The modes that go through a range of records (the listing, the chart and the report); the rules
// below accept --last, --every, --by, --before and --after only in these.
constexpr unsigned RECORD_MODES = modes_of({DUMP_MODE_RECORDS, DUMP_MODE_SVG, DUMP_MODE_HTML});
// The modes in which the rules below accept --csv and --json.
constexpr unsigned SHOWN_MODES = modes_of({DUMP_MODE_RECORDS, DUMP_MODE_LATEST, DUMP_MODE_LIST, DUMP_MODE_BUILDS});
// --openmetrics: the records, or the latest record of each file.
constexpr unsigned OPENMETRICS_MODES = modes_of({DUMP_MODE_RECORDS, DUMP_MODE_LATEST});

// The texts of the rules that name one option.
const dump_option_text goes_with_repair =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 goes with --repair\n", "%1 is an option as written on the command line");
const dump_option_text goes_with_by_file =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 goes with --by=file\n",
                       "%1 is an option as written on the command line; do not translate --by=file");
// The message of --spark, whose row asks for --by and gives --every as the other option that
// satisfies it.
const dump_option_text goes_with_a_summary =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 goes with --by=file or --every=PERIOD\n",
                       "%1 is an option as written on the command line; do not translate --by=file and "
                       "--every=PERIOD");
const dump_option_text goes_with_svg =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 goes with --svg\n", "%1 is an option as written on the command line");
// The only text with no %1, as it names no option: it is the message of the last rule, for a run
// that names a store by neither metric nor path.
const dump_option_text name_a_store = QT_TRANSLATE_NOOP3(
    "Dump",
    "Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use --list\n",
    "do not translate option names");
const dump_option_text goes_with_influx =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 goes with --influx\n",
                       "%1 is an option as written on the command line; do not translate --influx");
// Shared by the two --textfile rows, one on the mode and one asking for --openmetrics, so both
// failures read the same.
const dump_option_text goes_with_latest_openmetrics =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 goes with --latest --openmetrics\n",
                       "%1 is an option as written on the command line; do not translate --latest --openmetrics");
// Shared by the rows of --to, --state, --batch, --timeout and --quiet, each of which is accepted
// only with --ship.
const dump_option_text goes_with_ship =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 goes with --ship\n",
                       "%1 is an option as written on the command line; do not translate --ship");
// The message of the rule that --ship needs --to; %1 is --ship as written.
const dump_option_text ship_needs_to =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 needs --to=prometheus or --to=influxdb\n",
                       "%1 is an option as written on the command line; do not translate --to=prometheus and "
                       "--to=influxdb");
// For -user or -count beside --ship with no -metric, where no single store is named.
const dump_option_text ship_names_no_store =
    QT_TRANSLATE_NOOP3("Dump",
                       "Error: %1 goes with -metric=METRIC_ID; --ship without a store ships every store of "
                       "OBRAN_VLM_ROOT\n",
                       "%1 is an option as written on the command line; do not translate -metric=METRIC_ID, "
                       "--ship and OBRAN_VLM_ROOT");
// Each of --before and --after names the one that is missing, so a lone --after gets needs_before.
const dump_option_text needs_after =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 needs --after=RANGE, the records to compare\n",
                       "%1 is an option as written on the command line; do not translate --after=RANGE");
const dump_option_text needs_before =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 needs --before=RANGE, the records to compare with\n",
                       "%1 is an option as written on the command line; do not translate --before=RANGE");
// The message of the --gap row that names --before.
const dump_option_text gap_goes_with =
    QT_TRANSLATE_NOOP3("Dump", "Error: %1 goes with --builds or with --before and --after\n",
                       "%1 is an option as written on the command line; do not translate --builds, --before "
                       "and --after");
// The message of --every with --by=file; %2 names the second option as written.
const dump_option_text every_by_file = QT_TRANSLATE_NOOP3(
    "Dump",
    "Error: %1 cannot be combined with %2: a summary is per period or per file; for one file's periods "
    "use --file=NAME with --every\n",
    "%1 and %2 are options as written on the command line; do not translate --file=NAME and --every");
// For -user or -count beside --html with no -metric, as ship_names_no_store is for --ship.
const dump_option_text html_names_no_store =
    QT_TRANSLATE_NOOP3("Dump",
                       "Error: %1 goes with -metric=METRIC_ID; --html without a store reports every store of "
                       "OBRAN_VLM_ROOT\n",
                       "%1 is an option as written on the command line; do not translate -metric=METRIC_ID, "
                       "--html and OBRAN_VLM_ROOT");
// An empty text: the rows that carry it give no message of their own.
const dump_option_text no_text = {nullptr, nullptr};

}  // namespace

// The option as the user typed it, up to but not including '=': "--metric=m" gives "--metric", and
// "-metric" stays whole, so messages keep the user's one or two dashes.
QString dump_option_spelling(const char *arg)
{
    const char *equals = strchr(arg, '=');
    // A length of -1 tells fromLocal8Bit to read up to the terminating NUL.
    return QString::fromLocal8Bit(arg, equals != nullptr ? static_cast<int>(equals - arg) : -1);
}

// The shared message for two options that cannot be used together; both arrive already spelled, as
// dump_option_spelling gives them.
QString dump_cannot_combine(const QString &first, const QString &second)
{
    return dump_say(VLM_TR("Dump", "Error: %1 cannot be combined with %2\n",
                           "%1 and %2 are options as written on the command line"),
                    {first, second});
}

// The order of the rows is the order in which Qt's parser learns the
// options; --help and --version are read by that parser alone.
const dump_option_kind dump_option_table[] = {
    // name, id, value name, mode, text, flag, read
    {"metric", DUMP_OPT_METRIC, "METRIC_ID", DUMP_MODE_RECORDS, &dump_options::metric, nullptr, nullptr},
    {"user", DUMP_OPT_USER, "USER_NAME", DUMP_MODE_RECORDS, &dump_options::user, nullptr, nullptr},
    {"count", DUMP_OPT_COUNT, "N", DUMP_MODE_RECORDS, nullptr, nullptr, read_count_option},
    {"file", DUMP_OPT_FILE, "NAME", DUMP_MODE_RECORDS, &dump_options::file_name, nullptr, nullptr},
    {"last", DUMP_OPT_LAST, "K", DUMP_MODE_RECORDS, nullptr, nullptr, read_last},
    {"since", DUMP_OPT_SINCE, "TIME", DUMP_MODE_RECORDS, nullptr, nullptr, read_time},
    {"until", DUMP_OPT_UNTIL, "TIME", DUMP_MODE_RECORDS, nullptr, nullptr, read_time},
    {"svg", DUMP_OPT_SVG, "FILE", DUMP_MODE_SVG, &dump_options::svg_name, nullptr, nullptr},
    {"names", DUMP_OPT_NAMES, "FILE", DUMP_MODE_RECORDS, &dump_options::names_list, nullptr, nullptr},
    {"list", DUMP_OPT_LIST, nullptr, DUMP_MODE_LIST, nullptr, nullptr, nullptr},
    {"csv", DUMP_OPT_CSV, nullptr, DUMP_MODE_RECORDS, nullptr, nullptr, read_format},
    {"json", DUMP_OPT_JSON, nullptr, DUMP_MODE_RECORDS, nullptr, nullptr, read_format},
    {"latest", DUMP_OPT_LATEST, nullptr, DUMP_MODE_LATEST, nullptr, nullptr, nullptr},
    {"check", DUMP_OPT_CHECK, nullptr, DUMP_MODE_CHECK, nullptr, nullptr, nullptr},
    {"repair", DUMP_OPT_REPAIR, nullptr, DUMP_MODE_REPAIR, nullptr, nullptr, nullptr},
    {"wait", DUMP_OPT_WAIT, nullptr, DUMP_MODE_RECORDS, nullptr, &dump_options::wait, nullptr},
    {"recompute-totals", DUMP_OPT_RECOMPUTE_TOTALS, nullptr, DUMP_MODE_RECORDS, nullptr,
     &dump_options::recompute_totals, nullptr},
    {"break-lock", DUMP_OPT_BREAK_LOCK, nullptr, DUMP_MODE_RECORDS, nullptr, &dump_options::break_lock, nullptr},
    {"local", DUMP_OPT_LOCAL, nullptr, DUMP_MODE_RECORDS, nullptr, &dump_options::local_times, nullptr},
    {"help", DUMP_OPT_HELP, nullptr, DUMP_MODE_RECORDS, nullptr, nullptr, nullptr},
    {"version", DUMP_OPT_VERSION, nullptr, DUMP_MODE_RECORDS, nullptr, nullptr, nullptr},
    {"labels", DUMP_OPT_LABELS, "A,B,...", DUMP_MODE_RECORDS, &dump_options::labels, nullptr, read_labels},
    {"set-labels", DUMP_OPT_SET_LABELS, "A,B,...", DUMP_MODE_SET_LABELS, &dump_options::set_labels, nullptr,
     read_labels},
    {"every", DUMP_OPT_EVERY, "PERIOD", DUMP_MODE_RECORDS, nullptr, nullptr, read_every},
    {"by", DUMP_OPT_BY, "file", DUMP_MODE_RECORDS, nullptr, nullptr, read_by},
    {"top", DUMP_OPT_TOP, "N", DUMP_MODE_RECORDS, nullptr, nullptr, read_top},
    {"sort", DUMP_OPT_SORT, "STAT[:VALUE]", DUMP_MODE_RECORDS, nullptr, nullptr, read_sort},
    {"values", DUMP_OPT_VALUES, "N,N...", DUMP_MODE_RECORDS, nullptr, nullptr, read_values},
    {"title", DUMP_OPT_TITLE, "TEXT", DUMP_MODE_RECORDS, &dump_options::chart_title, nullptr, nullptr},
    {"size", DUMP_OPT_SIZE, "WxH", DUMP_MODE_RECORDS, nullptr, nullptr, read_size_option},
    {"openmetrics", DUMP_OPT_OPENMETRICS, nullptr, DUMP_MODE_RECORDS, nullptr, nullptr, read_format},
    {"influx", DUMP_OPT_INFLUX, nullptr, DUMP_MODE_RECORDS, nullptr, nullptr, read_format},
    {"import", DUMP_OPT_IMPORT, "FILE", DUMP_MODE_IMPORT, &dump_options::import_name, nullptr, nullptr},
    {"key-of", DUMP_OPT_KEY_OF, "NAME", DUMP_MODE_KEY_OF, &dump_options::key_of, nullptr, nullptr},
    {"precision", DUMP_OPT_PRECISION, "UNIT", DUMP_MODE_RECORDS, nullptr, nullptr, read_precision},
    {"textfile", DUMP_OPT_TEXTFILE, "DIR", DUMP_MODE_RECORDS, &dump_options::textfile_dir, nullptr, nullptr},
    {"ship", DUMP_OPT_SHIP, "URL", DUMP_MODE_SHIP, &dump_options::ship_url, nullptr, nullptr},
    {"to", DUMP_OPT_TO, "ENGINE", DUMP_MODE_RECORDS, nullptr, nullptr, read_to},
    {"state", DUMP_OPT_STATE, "DIR", DUMP_MODE_RECORDS, &dump_options::state_dir, nullptr, nullptr},
    {"batch", DUMP_OPT_BATCH, "N", DUMP_MODE_RECORDS, nullptr, nullptr, read_batch},
    {"quiet", DUMP_OPT_QUIET, nullptr, DUMP_MODE_RECORDS, nullptr, &dump_options::quiet, nullptr},
    {"timeout", DUMP_OPT_TIMEOUT, "N", DUMP_MODE_RECORDS, nullptr, nullptr, read_timeout},
    // Builds, and two ranges of records compared.
    {"builds", DUMP_OPT_BUILDS, nullptr, DUMP_MODE_BUILDS, nullptr, nullptr, nullptr},
    {"gap", DUMP_OPT_GAP, "DURATION", DUMP_MODE_RECORDS, nullptr, nullptr, read_gap},
    {"before", DUMP_OPT_BEFORE, "RANGE", DUMP_MODE_RECORDS, nullptr, nullptr, read_range},
    {"after", DUMP_OPT_AFTER, "RANGE", DUMP_MODE_RECORDS, nullptr, nullptr, read_range},
    {"spark", DUMP_OPT_SPARK, nullptr, DUMP_MODE_RECORDS, nullptr, &dump_options::spark, nullptr},
    {"html", DUMP_OPT_HTML, "FILE", DUMP_MODE_HTML, &dump_options::html_name, nullptr, nullptr},
};
// Computed from the array's size, so a row added to dump_option_table needs no count changed here.
const size_t dump_option_count = sizeof dump_option_table / sizeof dump_option_table[0];

// Each row gives its kind, the option it concerns, a second option or DUMP_OPT_COUNT_OF_IDS when
// the rule names only one, a set of modes made with dump_mode_bit or modes_of, its message text
// (no_text for none) and, in some rows, one more option.
const dump_option_rule dump_option_rules[] = {
    // --wait, --recompute-totals and --break-lock only change what --repair
    // does; beside another mode they are refused further down, naming it.
    {DUMP_RULE_MODES, DUMP_OPT_WAIT, DUMP_OPT_COUNT_OF_IDS, ~dump_mode_bit(DUMP_MODE_RECORDS), goes_with_repair},
    {DUMP_RULE_MODES, DUMP_OPT_RECOMPUTE_TOTALS, DUMP_OPT_COUNT_OF_IDS, ~dump_mode_bit(DUMP_MODE_RECORDS),
     goes_with_repair},
    {DUMP_RULE_MODES, DUMP_OPT_BREAK_LOCK, DUMP_OPT_COUNT_OF_IDS, ~dump_mode_bit(DUMP_MODE_RECORDS),
     goes_with_repair},
    // --top and --sort order the per-file summary (--top also the rows of
    // --before/--after), and the report's table of the heaviest files.
    {DUMP_RULE_NEEDS, DUMP_OPT_TOP, DUMP_OPT_BY, ~dump_mode_bit(DUMP_MODE_HTML), goes_with_by_file, DUMP_OPT_BEFORE},
    {DUMP_RULE_NEEDS, DUMP_OPT_SORT, DUMP_OPT_BY, ~dump_mode_bit(DUMP_MODE_HTML), goes_with_by_file},
    {DUMP_RULE_PAIR, DUMP_OPT_EVERY, DUMP_OPT_BY, DUMP_ALL_MODES, every_by_file},
    // --before and --after compare two ranges of records: each needs the
    // other, they replace the time filters and the summaries, and --gap
    // only finds builds.
    {DUMP_RULE_NEEDS, DUMP_OPT_BEFORE, DUMP_OPT_AFTER, 0, needs_after},
    {DUMP_RULE_NEEDS, DUMP_OPT_AFTER, DUMP_OPT_BEFORE, 0, needs_before},
    {DUMP_RULE_PAIR, DUMP_OPT_BEFORE, DUMP_OPT_SINCE, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_BEFORE, DUMP_OPT_UNTIL, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_BEFORE, DUMP_OPT_LAST, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_BEFORE, DUMP_OPT_EVERY, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_BEFORE, DUMP_OPT_BY, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_BEFORE, DUMP_OPT_SORT, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_BEFORE, DUMP_OPT_OPENMETRICS, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_BEFORE, DUMP_OPT_INFLUX, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_NEEDS, DUMP_OPT_GAP, DUMP_OPT_BEFORE, RECORD_MODES, gap_goes_with},
    {DUMP_RULE_PAIR, DUMP_OPT_EVERY, DUMP_OPT_BY, DUMP_ALL_MODES, no_text},
    // --spark adds a column to the tables of the summaries alone.
    {DUMP_RULE_NEEDS, DUMP_OPT_SPARK, DUMP_OPT_BY, 0, goes_with_a_summary, DUMP_OPT_EVERY},
    {DUMP_RULE_MODES, DUMP_OPT_SPARK, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_RECORDS), no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_SPARK, DUMP_OPT_CSV, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_SPARK, DUMP_OPT_JSON, DUMP_ALL_MODES, no_text},
    // --precision only changes the time stamps of --influx.
    {DUMP_RULE_NEEDS, DUMP_OPT_PRECISION, DUMP_OPT_INFLUX, 0, goes_with_influx},
    // --textfile only changes where --latest --openmetrics writes its text.
    {DUMP_RULE_MODES, DUMP_OPT_TEXTFILE, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_LATEST),
     goes_with_latest_openmetrics},
    {DUMP_RULE_NEEDS, DUMP_OPT_TEXTFILE, DUMP_OPT_OPENMETRICS, 0, goes_with_latest_openmetrics},
    // --to, --state, --batch, --timeout and --quiet only change what --ship
    // does, and --ship needs to know the engine.
    {DUMP_RULE_MODES, DUMP_OPT_TO, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_SHIP), goes_with_ship},
    {DUMP_RULE_MODES, DUMP_OPT_STATE, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_SHIP), goes_with_ship},
    {DUMP_RULE_MODES, DUMP_OPT_BATCH, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_SHIP), goes_with_ship},
    {DUMP_RULE_MODES, DUMP_OPT_QUIET, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_SHIP), goes_with_ship},
    {DUMP_RULE_MODES, DUMP_OPT_TIMEOUT, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_SHIP), goes_with_ship},
    {DUMP_RULE_NEEDS, DUMP_OPT_SHIP, DUMP_OPT_TO, 0, ship_needs_to},
    // --values, --title and --size only change what --svg draws.
    {DUMP_RULE_MODES, DUMP_OPT_VALUES, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_SVG), goes_with_svg},
    {DUMP_RULE_MODES, DUMP_OPT_TITLE, DUMP_OPT_COUNT_OF_IDS, modes_of({DUMP_MODE_SVG, DUMP_MODE_HTML}),
     goes_with_svg},
    {DUMP_RULE_MODES, DUMP_OPT_SIZE, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_SVG), goes_with_svg},
    // Breaking a lock is done at once or not at all: it never waits.
    {DUMP_RULE_PAIR, DUMP_OPT_BREAK_LOCK, DUMP_OPT_WAIT, DUMP_ALL_MODES, no_text},
    // The exports for time-series engines carry records, not summaries, and
    // their time stamps are seconds since 1970, in no time zone (--latest
    // --openmetrics writes none). In the other modes the export itself is
    // refused below.
    {DUMP_RULE_PAIR, DUMP_OPT_OPENMETRICS, DUMP_OPT_EVERY, dump_mode_bit(DUMP_MODE_RECORDS), no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_OPENMETRICS, DUMP_OPT_BY, dump_mode_bit(DUMP_MODE_RECORDS), no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_OPENMETRICS, DUMP_OPT_LOCAL, OPENMETRICS_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_INFLUX, DUMP_OPT_EVERY, dump_mode_bit(DUMP_MODE_RECORDS), no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_INFLUX, DUMP_OPT_BY, dump_mode_bit(DUMP_MODE_RECORDS), no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_INFLUX, DUMP_OPT_LOCAL, dump_mode_bit(DUMP_MODE_RECORDS), no_text},
    // What each kind of run accepts besides its own option. A store is
    // named by a metric or by a path, not both.
    {DUMP_RULE_MODES, DUMP_OPT_METRIC, DUMP_OPT_COUNT_OF_IDS, STORE_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_METRIC, DUMP_OPT_PATH, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_MODES, DUMP_OPT_USER, DUMP_OPT_COUNT_OF_IDS, STORE_MODES, no_text},
    {DUMP_RULE_PAIR, DUMP_OPT_USER, DUMP_OPT_PATH, DUMP_ALL_MODES, no_text},
    {DUMP_RULE_MODES, DUMP_OPT_COUNT, DUMP_OPT_COUNT_OF_IDS, STORE_MODES, no_text},
    {DUMP_RULE_MODES, DUMP_OPT_PATH, DUMP_OPT_COUNT_OF_IDS, STORE_MODES & ~dump_mode_bit(DUMP_MODE_IMPORT), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_FILE, DUMP_OPT_COUNT_OF_IDS,
     modes_of({DUMP_MODE_RECORDS, DUMP_MODE_LATEST, DUMP_MODE_SVG}), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_LAST, DUMP_OPT_COUNT_OF_IDS, RECORD_MODES, no_text},
    // --since with --ship starts a cursor that has no position there.
    {DUMP_RULE_MODES, DUMP_OPT_SINCE, DUMP_OPT_COUNT_OF_IDS,
     RECORD_MODES | modes_of({DUMP_MODE_BUILDS, DUMP_MODE_SHIP}), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_UNTIL, DUMP_OPT_COUNT_OF_IDS, RECORD_MODES | dump_mode_bit(DUMP_MODE_BUILDS), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_CSV, DUMP_OPT_COUNT_OF_IDS, SHOWN_MODES, no_text},
    {DUMP_RULE_MODES, DUMP_OPT_JSON, DUMP_OPT_COUNT_OF_IDS, SHOWN_MODES, no_text},
    {DUMP_RULE_MODES, DUMP_OPT_OPENMETRICS, DUMP_OPT_COUNT_OF_IDS, OPENMETRICS_MODES, no_text},
    {DUMP_RULE_MODES, DUMP_OPT_INFLUX, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_RECORDS), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_WAIT, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_REPAIR), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_RECOMPUTE_TOTALS, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_REPAIR), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_BREAK_LOCK, DUMP_OPT_COUNT_OF_IDS, dump_mode_bit(DUMP_MODE_REPAIR), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_NAMES, DUMP_OPT_COUNT_OF_IDS,
     modes_of({DUMP_MODE_RECORDS, DUMP_MODE_LATEST, DUMP_MODE_REPAIR, DUMP_MODE_SVG, DUMP_MODE_HTML}), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_LOCAL, DUMP_OPT_COUNT_OF_IDS,
     modes_of({DUMP_MODE_RECORDS, DUMP_MODE_LATEST, DUMP_MODE_LIST, DUMP_MODE_SVG, DUMP_MODE_BUILDS,
               DUMP_MODE_HTML}), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_LABELS, DUMP_OPT_COUNT_OF_IDS,
     modes_of({DUMP_MODE_RECORDS, DUMP_MODE_LATEST, DUMP_MODE_SVG, DUMP_MODE_HTML}), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_EVERY, DUMP_OPT_COUNT_OF_IDS, RECORD_MODES, no_text},
    {DUMP_RULE_MODES, DUMP_OPT_BY, DUMP_OPT_COUNT_OF_IDS, RECORD_MODES, no_text},
    {DUMP_RULE_MODES, DUMP_OPT_GAP, DUMP_OPT_COUNT_OF_IDS, RECORD_MODES | dump_mode_bit(DUMP_MODE_BUILDS), no_text},
    {DUMP_RULE_MODES, DUMP_OPT_BEFORE, DUMP_OPT_COUNT_OF_IDS, RECORD_MODES, no_text},
    {DUMP_RULE_MODES, DUMP_OPT_AFTER, DUMP_OPT_COUNT_OF_IDS, RECORD_MODES, no_text},
    // --ship without a store ships every store of the root: -user and
    // -count would name one, which only -metric does.
    {DUMP_RULE_NEEDS_STORE, DUMP_OPT_USER, DUMP_OPT_METRIC, dump_mode_bit(DUMP_MODE_SHIP), ship_names_no_store},
    {DUMP_RULE_NEEDS_STORE, DUMP_OPT_COUNT, DUMP_OPT_METRIC, dump_mode_bit(DUMP_MODE_SHIP), ship_names_no_store},
    // So does --html.
    {DUMP_RULE_NEEDS_STORE, DUMP_OPT_USER, DUMP_OPT_METRIC, dump_mode_bit(DUMP_MODE_HTML), html_names_no_store},
    {DUMP_RULE_NEEDS_STORE, DUMP_OPT_COUNT, DUMP_OPT_METRIC, dump_mode_bit(DUMP_MODE_HTML), html_names_no_store},
    // Last of all, every run but --list, --ship and --html needs a store
    // (--ship and --html without one take every store of the root);
    // --key-of takes one when given.
    {DUMP_RULE_ONE_OF, DUMP_OPT_METRIC, DUMP_OPT_PATH,
     STORE_MODES & ~modes_of({DUMP_MODE_KEY_OF, DUMP_MODE_SHIP, DUMP_MODE_HTML}), name_a_store},
};
// Counted from the array like dump_option_count, so a row added above is counted with no other
// change.
const size_t dump_option_rule_count = sizeof dump_option_rules / sizeof dump_option_rules[0];
