#include "dump/cli/parse_options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cstring>
#include <ctime>
#include <vector>

#include "dump/cli/option_table.h"
#include "dump/text/say.h"
#include "printer/message_qt.h"
#include "report/message_text.h"
#include "store/store_names.h"

namespace {

// Qt's own texts for the command line errors it reports, so that the
// translation catalogue carries them too.
[[maybe_unused]] const char *const qt_parser_texts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown option '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown options: %1."),
};

const dump_option_kind *find_option(const char *name, size_t length)
{
    for (size_t i = 0; i < dump_option_count; ++i) {
        const dump_option_kind &known = dump_option_table[i];
        if (strlen(known.name) == length && strncmp(known.name, name, length) == 0)
            return &known;
    }
    return nullptr;
}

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
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (size_t i = 0; i < dump_option_count; ++i) {
        const dump_option_kind &known = dump_option_table[i];
        parser->addOption(QCommandLineOption(QString::fromLatin1(known.name), QString(),
                                             known.value_name != nullptr ? QString::fromLatin1(known.value_name)
                                                                         : QString()));
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parser->parse(arguments);
}

// Walks the arguments as Qt's parser does and lists, in their order, the
// known options with their values (bytes of argv, not Qt's texts) and the
// store paths; unknown options are left to Qt's message. Returns false with
// *error filled at the first option whose value is missing or not wanted.
bool list_uses(int argc, char **argv, std::vector<dump_option_use> *uses, QString *error)
{
    bool only_paths = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (only_paths || arg[0] != '-' || arg[1] == '\0') {
            uses->push_back({DUMP_OPT_PATH, arg, nullptr});
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            only_paths = true;
            continue;
        }
        const char *name = arg + (arg[1] == '-' ? 2 : 1);
        const char *equals = strchr(name, '=');
        const dump_option_kind *known =
            find_option(name, equals != nullptr ? static_cast<size_t>(equals - name) : strlen(name));
        if (known == nullptr)
            continue;
        const char *value = nullptr;
        if (known->value_name != nullptr) {
            if (equals != nullptr) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                *error =
                    dump_say(VLM_TR("Dump", "Error: option %1 needs a value, as in %1=VALUE\n", "%1 is an option name"),
                             {dump_option_spelling(arg)});
                return false;
            }
        } else if (equals != nullptr) {
            *error = dump_say(VLM_TR("Dump", "Error: option %1 takes no value\n", "%1 is an option name"),
                              {dump_option_spelling(arg)});
            return false;
        }
        uses->push_back({known->id, arg, value});
    }
    return true;
}

// The path is shown as the other errors of the command line show what the
// user wrote: decoded, not escaped, which no message argument kind does.
// A store file named on the line: one, ending in .vlm or .idx.
bool take_path(const char *arg, dump_options *out, dump_parse_state *state, QString *error)
{
    if (state->given[DUMP_OPT_PATH] != nullptr) {
        *error = dump_say(VLM_TR("Dump", "Error: only one store file may be given: %1\n", "%1 is a file name"),
                          {QString::fromLocal8Bit(arg)});
        return false;
    }
    const vlm_store_file_kind kind = vlm_store_file_kind_of(arg);
    if (kind != VLM_DB_FILE && kind != VLM_INDEX_FILE) {
        *error = dump_say(
            VLM_TR("Dump", "Error: %1 is not a store file: its name must end in .vlm or .idx\n", "%1 is a file name"),
            {QString::fromLocal8Bit(arg)});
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
    const dump_option_kind &kind = option_of(use.id);
    state->given[use.id] = use.arg;
    if (kind.read != nullptr && !kind.read(use, out, state, error))
        return false;
    if (kind.text != nullptr)
        out->*kind.text = use.value;
    if (kind.flag != nullptr)
        out->*kind.flag = true;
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
    const char *option = state.given[rule.option];
    const char *other = rule.kind != DUMP_RULE_MODES ? state.given[rule.other] : nullptr;
    switch (rule.kind) {
    case DUMP_RULE_MODES:
        if (option == nullptr || (rule.modes & mode) != 0)
            return true;
        // Without a mode option there is no other option to name.
        if (state.mode_arg == nullptr && rule.text.source != nullptr)
            *error = dump_say(vlm_text{"Dump", rule.text.source, rule.text.comment}, {dump_option_spelling(option)});
        else
            *error = dump_cannot_combine(dump_option_spelling(option), dump_option_spelling(state.mode_arg));
        return false;
    case DUMP_RULE_NEEDS:
        if (option == nullptr || other != nullptr || (rule.modes != 0 && (rule.modes & mode) == 0) ||
            (rule.also != DUMP_OPT_COUNT_OF_IDS && state.given[rule.also] != nullptr))
            return true;
        *error = dump_say(vlm_text{"Dump", rule.text.source, rule.text.comment}, {dump_option_spelling(option)});
        return false;
    case DUMP_RULE_PAIR:
        if (option == nullptr || other == nullptr || (rule.modes & mode) == 0)
            return true;
        if (rule.text.source != nullptr)
            *error = dump_say(vlm_text{"Dump", rule.text.source, rule.text.comment},
                              {dump_option_spelling(option), dump_option_spelling(other)});
        else
            *error = dump_cannot_combine(dump_option_spelling(option), dump_option_spelling(other));
        return false;
    case DUMP_RULE_ONE_OF:
        if (option != nullptr || other != nullptr || (rule.modes & mode) == 0)
            return true;
        *error = vlm_translated(vlm_text{"Dump", rule.text.source, rule.text.comment});
        return false;
    case DUMP_RULE_NEEDS_STORE:
        if (option == nullptr || other != nullptr || state.given[DUMP_OPT_PATH] != nullptr ||
            (rule.modes & mode) == 0)
            return true;
        *error = dump_say(vlm_text{"Dump", rule.text.source, rule.text.comment}, {dump_option_spelling(option)});
        return false;
    }
    return true;
}

// The first rule the options break, described in *error; true when none.
bool check_rules(const dump_options &out, const dump_parse_state &state, QString *error)
{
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
    std::vector<dump_option_use> uses;
    if (!list_uses(argc, argv, &uses, error))
        return false;
    if (!parsed) {
        *error = dump_say(VLM_TR("Dump", "Error: %1\n", "%1 is a description of a wrong command line"),
                          {parser.errorText()});
        return false;
    }

    dump_parse_state state;
    state.now = time(nullptr);
    // --local anywhere makes dates local wherever they are read.
    for (const dump_option_use &use : uses)
        state.local = state.local || use.id == DUMP_OPT_LOCAL;
    if (state.local)
        tzset();
    for (const dump_option_use &use : uses) {
        if (!(use.id == DUMP_OPT_PATH ? take_path(use.arg, out, &state, error) : take_option(use, out, &state, error)))
            return false;
    }
    if (!check_rules(*out, state, error))
        return false;
    if (out->has_since && out->has_until && out->since > out->until) {
        // The times as the user wrote them, decoded and not escaped (see take_path).
        *error =
            dump_say(VLM_TR("Dump", "Error: %1 %2 is later than %3 %4: no record lies between them\n",
                            "%1 and %3 are options as written on the command line, %2 and %4 "
                            "the times the user gave"),
                     {dump_option_spelling(state.given[DUMP_OPT_SINCE]), QString::fromLocal8Bit(state.since_value),
                      dump_option_spelling(state.given[DUMP_OPT_UNTIL]), QString::fromLocal8Bit(state.until_value)});
        return false;
    }
    return true;
}
