// vlm_dump's option and rule tables: every option documented in the usage
// text and read into the options, every rule naming known options, and the
// refusal reported when a command line breaks several rules at once (the
// order of the rules is the order of the refusals).
#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <string>
#include <vector>

#include "dump/cli/dump_options.h"
#include "dump/cli/option_table.h"
#include "dump/cli/parse_options.h"
#include "dump/cli/usage_text.h"

namespace {

// Parses the arguments after the program's name; the English message, or ""
// when the line is taken.
std::string parse_error(std::vector<const char *> args, dump_options *out)
{
    std::vector<char *> argv{const_cast<char *>("vlm_dump")};
    for (const char *arg : args)
        argv.push_back(const_cast<char *>(arg));
    QString error;
    const bool ok = dump_parse_options(static_cast<int>(argv.size()), argv.data(), out, &error);
    EXPECT_EQ(ok, error.isEmpty());
    return error.toStdString();
}

TEST(OptionTable, EveryOptionHasOneRowAndIsInTheUsageText)
{
    const std::string usage = dump_usage_text().toStdString();
    std::set<std::string> names;
    std::set<int> ids;
    for (size_t i = 0; i < dump_option_count; ++i) {
        const dump_option_kind &kind = dump_option_table[i];
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(names.insert(kind.name).second);
        EXPECT_TRUE(ids.insert(kind.id).second);
        EXPECT_NE(kind.id, DUMP_OPT_PATH);
        // As the usage text shows it: "-name=VALUE" or "--name" before a space.
        const std::string shown = kind.value_name != nullptr ? std::string("-") + kind.name + "=" + kind.value_name
                                                             : std::string("--") + kind.name + " ";
        EXPECT_NE(usage.find(shown), std::string::npos) << shown;
        // A value is read or kept; an option without one has nothing to read.
        if (kind.value_name != nullptr) {
            EXPECT_TRUE(kind.read != nullptr || kind.text != nullptr);
        } else {
            EXPECT_EQ(kind.text, nullptr);
        }
    }
    // Every id but the store path names an option.
    EXPECT_EQ(ids.size(), static_cast<size_t>(DUMP_OPT_COUNT_OF_IDS) - 1);
}

TEST(OptionTable, RulesNameKnownOptionsAndCarryTheirTexts)
{
    for (size_t i = 0; i < dump_option_rule_count; ++i) {
        const dump_option_rule &rule = dump_option_rules[i];
        SCOPED_TRACE(i);
        EXPECT_LT(rule.option, DUMP_OPT_COUNT_OF_IDS);
        if (rule.kind == DUMP_RULE_NEEDS) {
            EXPECT_NE(rule.text.source, nullptr);
        }
        if (rule.kind != DUMP_RULE_MODES) {
            EXPECT_LT(rule.other, DUMP_OPT_COUNT_OF_IDS);
            EXPECT_NE(rule.other, rule.option);
        }
        if (rule.kind != DUMP_RULE_NEEDS) {
            EXPECT_NE(rule.modes, 0u);
        }
    }
}

// Lines that break two or more rules: the one reported is fixed.
TEST(OptionTable, ReportsTheFirstRuleBroken)
{
    struct line_case {
        std::vector<const char *> args;
        const char *error;
    };
    const line_case cases[] = {
        // A value read wrongly is reported before the modes are compared.
        {{"--check", "--last=x", "--repair"}, "Error: --last takes a number of records, not 'x'\n"},
        {{"--check", "--repair", "--last=x"}, "Error: --check cannot be combined with --repair\n"},
        {{"--csv", "--json", "--latest", "--list"}, "Error: --csv cannot be combined with --json\n"},
        // With no mode, the repair options before the per-file ones.
        {{"-metric=m", "--sort=max", "--wait"}, "Error: --wait goes with --repair\n"},
        {{"-metric=m", "--sort=max", "--every=1d"}, "Error: --sort goes with --by=file\n"},
        {{"-metric=m", "--by=file", "--every=1d", "--size=300x300"},
         "Error: --every cannot be combined with --by: a summary is per period or per file; for one file's "
         "periods use --file=NAME with --every\n"},
        {{"-metric=m", "--title=t", "--break-lock", "--repair", "--wait"},
         "Error: --title cannot be combined with --repair\n"},
        {{"-metric=m", "--check", "--break-lock", "--wait"}, "Error: --break-lock cannot be combined with --wait\n"},
        {{"-metric=m", "--repair", "--wait", "--break-lock", "--csv"},
         "Error: --break-lock cannot be combined with --wait\n"},
        // The exports: beside a summary or local times when showing records,
        // else beside the mode.
        {{"-metric=m", "--local", "--by=file", "--influx"}, "Error: --influx cannot be combined with --by\n"},
        {{"-metric=m", "--local", "--openmetrics"}, "Error: --openmetrics cannot be combined with --local\n"},
        {{"-metric=m", "--latest", "--every=1d", "--influx"},
         "Error: --influx cannot be combined with --latest\n"},
        {{"-metric=m", "--latest", "--every=1d", "--openmetrics"}, "Error: --every cannot be combined with --latest\n"},
        {{"-metric=m", "--latest", "--local", "--textfile=d"}, "Error: --textfile goes with --latest --openmetrics\n"},
        // Per mode, in the order of the rules, the path after the metric.
        {{"--list", "x.vlm", "-user=u"}, "Error: -user cannot be combined with --list\n"},
        {{"x.vlm", "-user=u", "-metric=m"}, "Error: -metric cannot be combined with x.vlm\n"},
        {{"--import=a.csv", "-metric=m", "x.vlm"}, "Error: -metric cannot be combined with x.vlm\n"},
        {{"--import=a.csv", "x.vlm"}, "Error: x.vlm cannot be combined with --import\n"},
        {{"-metric=m", "--check", "--local", "--names=n", "--last=1"},
         "Error: --last cannot be combined with --check\n"},
        {{"-metric=m", "--set-labels=a", "--by=file", "--labels=b"},
         "Error: --labels cannot be combined with --set-labels\n"},
        // Last of all, the store.
        {{"--latest"}, "Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use "
                       "--list\n"},
        {{"--bogus", "--help", "--csv", "--json"}, ""},
    };
    for (const line_case &c : cases) {
        dump_options out;
        std::string line;
        for (const char *arg : c.args)
            line += std::string(arg) + " ";
        EXPECT_EQ(parse_error(c.args, &out), c.error) << line;
    }
}

// Every run but --list names its store, by a metric or by a path: the
// rule that says so, read from the table, holds on these lines.
TEST(OptionTable, EveryRunButListNamesAStore)
{
    const char *const name_a_store =
        "Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use --list\n";
    const dump_option_rule *store_rule = nullptr;
    for (size_t i = 0; i < dump_option_rule_count; ++i)
        if (dump_option_rules[i].kind == DUMP_RULE_ONE_OF)
            store_rule = &dump_option_rules[i];
    ASSERT_NE(store_rule, nullptr);
    EXPECT_EQ(store_rule->option, DUMP_OPT_METRIC);
    EXPECT_EQ(store_rule->other, DUMP_OPT_PATH);
    EXPECT_STREQ(store_rule->text.source, name_a_store);
    EXPECT_EQ(store_rule->modes & dump_mode_bit(DUMP_MODE_LIST), 0u);

    struct line_case {
        std::vector<const char *> args;
        const char *error;
    };
    const line_case cases[] = {
        {{}, name_a_store},
        {{"--check"}, name_a_store},
        {{"--svg=c.svg", "--title=t"}, name_a_store},
        {{"--import=a.csv"}, name_a_store},
        {{"--repair", "--wait"}, name_a_store},
        {{"-user=u", "-count=2"}, name_a_store},
        {{"--list"}, ""},
        {{"--list", "--json", "--local"}, ""},
        {{"-metric=m"}, ""},
        {{"x.idx", "--check"}, ""},
        {{"--", "-odd.vlm"}, ""},
        {{"--import=a.csv", "-metric=m"}, ""},
    };
    for (const line_case &c : cases) {
        dump_options out;
        std::string line;
        for (const char *arg : c.args)
            line += std::string(arg) + " ";
        EXPECT_EQ(parse_error(c.args, &out), c.error) << line;
    }
}

// What the rows set, read back from the options.
TEST(OptionTable, RowsSetTheirFields)
{
    dump_options out;
    ASSERT_EQ(parse_error({"-metric", "m", "--user=u", "--svg=c.svg", "--title", "T", "--size=300x200",
                           "--values=2,1", "--until=2026-12-12", "--local", "--names=-", "--labels=a,b"},
                          &out),
              "");
    EXPECT_EQ(out.mode, DUMP_MODE_SVG);
    EXPECT_STREQ(out.metric, "m");
    EXPECT_STREQ(out.user, "u");
    EXPECT_STREQ(out.svg_name, "c.svg");
    EXPECT_STREQ(out.chart_title, "T");
    EXPECT_STREQ(out.names_list, "-");
    EXPECT_STREQ(out.labels, "a,b");
    EXPECT_EQ(out.chart_width, 300);
    EXPECT_EQ(out.chart_height, 200);
    EXPECT_EQ(out.chart_values, (std::vector<int>{2, 1}));
    EXPECT_TRUE(out.local_times);
    EXPECT_TRUE(out.has_until);
    EXPECT_EQ(out.until, 1797033600 + 86400 - 1);  // 2026-12-12 up to its last second

    ASSERT_EQ(parse_error({"x.vlm", "--repair", "--wait", "--recompute-totals", "--names=n"}, &out), "");
    EXPECT_EQ(out.mode, DUMP_MODE_REPAIR);
    EXPECT_STREQ(out.store_path, "x.vlm");
    EXPECT_TRUE(out.wait);
    EXPECT_TRUE(out.recompute_totals);
    EXPECT_FALSE(out.break_lock);

    ASSERT_EQ(parse_error({"-metric=m", "--by=file", "--top=3", "--sort=count", "--json", "--json"}, &out), "");
    EXPECT_TRUE(out.by_file);
    EXPECT_TRUE(out.has_top);
    EXPECT_EQ(out.top, 3u);
    EXPECT_EQ(out.sort, DUMP_SORT_COUNT);
    EXPECT_EQ(out.format, DUMP_FORMAT_JSON);

    ASSERT_EQ(parse_error({"-metric=m", "--set-labels="}, &out), "");
    EXPECT_EQ(out.mode, DUMP_MODE_SET_LABELS);
    EXPECT_STREQ(out.set_labels, "");
}

// --ship and the options that only change it: read into their fields, or
// refused as the rules say.
TEST(OptionTable, ShipLinesAreReadOrRefused)
{
    struct ship_case {
        std::vector<const char *> args;
        const char *error;
        dump_engine engine;
        uint64_t batch;
    };
    const ship_case cases[] = {
        {{"-metric=m", "--ship=http://h/api/v1/write", "--to=prometheus"}, "", DUMP_ENGINE_PROMETHEUS, 0},
        {{"x.vlm", "--ship", "http://h/write?db=d", "--to", "influxdb", "--batch=7", "--quiet", "--state=s"}, "",
         DUMP_ENGINE_INFLUXDB, 7},
        {{"-metric=m", "--ship=u"}, "Error: --ship needs --to=prometheus or --to=influxdb\n", DUMP_ENGINE_PROMETHEUS,
         0},
        {{"-metric=m", "--ship=u", "--to=graphite"}, "Error: --to takes prometheus or influxdb, not 'graphite'\n",
         DUMP_ENGINE_PROMETHEUS, 0},
        {{"-metric=m", "--ship=u", "--to=influxdb", "--batch=0"},
         "Error: --batch takes a number of points from 1 to 100000, not '0'\n", DUMP_ENGINE_PROMETHEUS, 0},
        {{"-metric=m", "--ship=u", "--to=influxdb", "--batch=100001"},
         "Error: --batch takes a number of points from 1 to 100000, not '100001'\n", DUMP_ENGINE_PROMETHEUS, 0},
        {{"-metric=m", "--to=influxdb"}, "Error: --to goes with --ship\n", DUMP_ENGINE_PROMETHEUS, 0},
        {{"-metric=m", "--quiet"}, "Error: --quiet goes with --ship\n", DUMP_ENGINE_PROMETHEUS, 0},
        {{"-metric=m", "--check", "--state=s"}, "Error: --state cannot be combined with --check\n",
         DUMP_ENGINE_PROMETHEUS, 0},
        {{"-metric=m", "--ship=u", "--to=influxdb", "--influx"}, "Error: --influx cannot be combined with --ship\n",
         DUMP_ENGINE_PROMETHEUS, 0},
        {{"-metric=m", "--ship=u", "--to=influxdb", "--file=a.c"}, "Error: --file cannot be combined with --ship\n",
         DUMP_ENGINE_PROMETHEUS, 0},
        {{"-metric=m", "--ship=u", "--to=influxdb", "--last=3"}, "Error: --last cannot be combined with --ship\n",
         DUMP_ENGINE_PROMETHEUS, 0},
        // No store named: every store of the root. -user and -count would
        // name one, which -metric does.
        {{"--ship=u", "--to=influxdb", "--batch=9"}, "", DUMP_ENGINE_INFLUXDB, 9},
        {{"-user=u", "--ship=u", "--to=influxdb"},
         "Error: -user goes with -metric=METRIC_ID; --ship without a store ships every store of OBRAN_VLM_ROOT\n",
         DUMP_ENGINE_PROMETHEUS, 0},
        {{"--ship=u", "--to=influxdb", "--count", "2"},
         "Error: --count goes with -metric=METRIC_ID; --ship without a store ships every store of OBRAN_VLM_ROOT\n",
         DUMP_ENGINE_PROMETHEUS, 0},
        {{"-metric=m", "-count=2", "--ship=u", "--to=prometheus"}, "", DUMP_ENGINE_PROMETHEUS, 0},
        {{"x.vlm", "-count=1", "--ship=u", "--to=prometheus"}, "", DUMP_ENGINE_PROMETHEUS, 0},
        {{"x.vlm", "-user=u", "--ship=u", "--to=prometheus"}, "Error: -user cannot be combined with x.vlm\n",
         DUMP_ENGINE_PROMETHEUS, 0},
        {{"--list", "--ship=u", "--to=influxdb"}, "Error: --list cannot be combined with --ship\n",
         DUMP_ENGINE_PROMETHEUS, 0},
    };
    for (const ship_case &c : cases) {
        dump_options out;
        std::string line;
        for (const char *arg : c.args)
            line += std::string(arg) + " ";
        EXPECT_EQ(parse_error(c.args, &out), c.error) << line;
        if (*c.error != '\0')
            continue;
        EXPECT_EQ(out.mode, DUMP_MODE_SHIP) << line;
        EXPECT_EQ(out.ship_engine, c.engine) << line;
        EXPECT_EQ(out.batch_points, c.batch) << line;
    }
    dump_options out;
    ASSERT_EQ(parse_error({"-metric=m", "--ship=http://h/write?db=d", "--to=influxdb", "--quiet", "--state=s d"}, &out),
              "");
    EXPECT_STREQ(out.ship_url, "http://h/write?db=d");
    EXPECT_STREQ(out.state_dir, "s d");
    EXPECT_TRUE(out.quiet);
}

}  // namespace
