// vlm_dump's options as data: one row per option (its name, its value and
// what it sets) and the ordered rules of which options go together. The
// parser (parse_options.cpp) walks the command line through the first table
// and then applies the second one, row by row: the first rule broken is the
// one reported, so the order of the rows is the order of the refusals.
// Adding an option is a row in each table and a line in the usage text.
#ifndef VLM_DUMP_OPTION_TABLE_H
#define VLM_DUMP_OPTION_TABLE_H

#include <QString>
#include <cstddef>
#include <cstdint>

#include "dump/cli/dump_options.h"

enum dump_option_id {
    DUMP_OPT_METRIC, DUMP_OPT_USER, DUMP_OPT_COUNT, DUMP_OPT_FILE, DUMP_OPT_LAST, DUMP_OPT_SINCE, DUMP_OPT_UNTIL,
    DUMP_OPT_SVG, DUMP_OPT_LIST, DUMP_OPT_CSV, DUMP_OPT_JSON, DUMP_OPT_LATEST, DUMP_OPT_CHECK, DUMP_OPT_REPAIR,
    DUMP_OPT_WAIT, DUMP_OPT_RECOMPUTE_TOTALS, DUMP_OPT_BREAK_LOCK, DUMP_OPT_HELP, DUMP_OPT_PATH, DUMP_OPT_NAMES,
    DUMP_OPT_LOCAL, DUMP_OPT_VERSION, DUMP_OPT_LABELS, DUMP_OPT_SET_LABELS, DUMP_OPT_EVERY, DUMP_OPT_BY,
    DUMP_OPT_TOP, DUMP_OPT_SORT, DUMP_OPT_VALUES, DUMP_OPT_TITLE, DUMP_OPT_SIZE, DUMP_OPT_OPENMETRICS,
    DUMP_OPT_INFLUX, DUMP_OPT_IMPORT, DUMP_OPT_KEY_OF, DUMP_OPT_PRECISION, DUMP_OPT_TEXTFILE,
    DUMP_OPT_SHIP, DUMP_OPT_TO, DUMP_OPT_STATE, DUMP_OPT_BATCH, DUMP_OPT_QUIET, DUMP_OPT_TIMEOUT,
    DUMP_OPT_BUILDS, DUMP_OPT_GAP, DUMP_OPT_BEFORE, DUMP_OPT_AFTER,
    DUMP_OPT_SPARK,
    DUMP_OPT_HTML,
    DUMP_OPT_COUNT_OF_IDS  // DUMP_OPT_PATH is a store file named on the line, not an option
};

// One option or store path as the command line gave it.
struct dump_option_use {
    dump_option_id id;
    const char *arg;    // the argument that names it (the path itself for DUMP_OPT_PATH)
    const char *value;  // after '=' or the next argument; null for an option without a value
};

// What the walk over the command line has seen so far.
struct dump_parse_state {
    const char *given[DUMP_OPT_COUNT_OF_IDS] = {};  // the argument of each option given; null when absent
    const char *mode_arg = nullptr;                  // the last option that chose a mode; null when none
    const char *format_arg = nullptr;                // the option that chose the format; null when none
    dump_option_id format_id = DUMP_OPT_COUNT_OF_IDS;  // the option of format_arg
    int64_t now = 0;                                 // the clock for relative times
    bool local = false;                              // --local anywhere on the line: local dates
    const char *since_value = nullptr;               // the value of --since, as given
    const char *until_value = nullptr;               // the value of --until, as given
};

// Reads an option's value into *out. Returns true, or false with the
// translated message (ending in a line break) in *error.
typedef bool (*dump_option_reader)(const dump_option_use &use, dump_options *out, dump_parse_state *state,
                                   QString *error);

// An option: its name without dashes, its value and what it sets, in this
// order: read (value checked and stored), text (value kept as given), flag
// (set true), mode (the kind of run, refused beside another mode).
struct dump_option_kind {
    const char *name;
    dump_option_id id;
    const char *value_name;             // null for an option without a value
    dump_mode mode;                     // DUMP_MODE_RECORDS: chooses no mode
    const char *dump_options::*text;    // null: keeps no text
    bool dump_options::*flag;           // null: sets no flag
    dump_option_reader read;            // null: nothing to check
};

// A translatable text as QT_TRANSLATE_NOOP3 gives it; its context is "Dump".
struct dump_option_text {
    const char *source;
    const char *comment;
};

enum dump_rule_kind {
    // option given while the mode is none of modes: refused beside the mode
    // option, or, with no mode option and a text, with that text.
    DUMP_RULE_MODES,
    // option given without other (nor also, when it names an option),
    // while the mode is one of modes (0: in every mode): the text.
    DUMP_RULE_NEEDS,
    // option and other both given, while the mode is one of modes: refused.
    DUMP_RULE_PAIR,
    // neither option nor other given, while the mode is one of modes: the
    // text, which names no option.
    DUMP_RULE_ONE_OF,
    // option given, while the mode is one of modes, with neither other nor
    // a store path: the text.
    DUMP_RULE_NEEDS_STORE,
};

// Modes as a set of bits, 1 << mode.
constexpr unsigned dump_mode_bit(dump_mode mode) { return 1u << mode; }
constexpr unsigned DUMP_ALL_MODES = ~0u;

// A rule of which options go together. Refusals of options "as written"
// name them up to any '='.
struct dump_option_rule {
    dump_rule_kind kind;
    dump_option_id option;
    dump_option_id other;   // all kinds but DUMP_RULE_MODES
    unsigned modes;
    // DUMP_RULE_MODES, DUMP_RULE_NEEDS and DUMP_RULE_NEEDS_STORE: source null
    // when none (not for DUMP_RULE_NEEDS_STORE), %1 the option;
    // DUMP_RULE_PAIR: source null for the plain refusal, else %1 the option
    // and %2 the other; DUMP_RULE_ONE_OF: no marker.
    dump_option_text text;
    // DUMP_RULE_NEEDS: another option that may stand for other.
    dump_option_id also = DUMP_OPT_COUNT_OF_IDS;
};

// The tables, static and in their order.
extern const dump_option_kind dump_option_table[];
extern const size_t dump_option_count;
extern const dump_option_rule dump_option_rules[];
extern const size_t dump_option_rule_count;

// The option as the user wrote it, without its value.
QString dump_option_spelling(const char *arg);

// The refusal of two options given together, as written.
QString dump_cannot_combine(const QString &first, const QString &second);

#endif
