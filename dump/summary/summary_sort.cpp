/*
 * Turns the text of --sort and --by into a statistic, the value it is taken of and a grouping.
 * dump_parse_sort_option splits "STAT:VALUE" and checks STAT with dump_parse_sort; the VALUE text
 * it returns is later given to dump_sort_value_position, which needs the count of values and their
 * labels to become a position.
 */
#include "dump/summary/summary_sort.h"

#include <cstring>
#include <string>

bool dump_parse_sort(const char *text, dump_sort_key *out)
{
    static const struct {
        const char *name;
        dump_sort_key key;
    } keys[] = {{"max", DUMP_SORT_MAX},       {"mean", DUMP_SORT_MEAN},     {"last", DUMP_SORT_LAST},
                {"count", DUMP_SORT_COUNT},   {"min", DUMP_SORT_MIN},       {"median", DUMP_SORT_MEDIAN},
                {"p90", DUMP_SORT_P90},       {"p99", DUMP_SORT_P99},       {"sum", DUMP_SORT_SUM}};
    for (const auto &k : keys) {
        if (strcmp(text, k.name) == 0) {
            *out = k.key;
            return true;
        }
    }
    return false;
}

bool dump_parse_sort_option(const char *text, dump_sort_key *key, const char **value)
{
    const char *colon = strchr(text, ':');
    const std::string stat = colon != nullptr ? std::string(text, static_cast<size_t>(colon - text)) : text;
    dump_sort_key found = DUMP_SORT_MAX;
    // Both checks come before any write, so *key and *value stay untouched on failure, and a
    // returned *value is never empty: "max:" is refused here.
    if (!dump_parse_sort(stat.c_str(), &found) || (colon != nullptr && colon[1] == '\0'))
        return false;
    *key = found;
    *value = colon != nullptr ? colon + 1 : nullptr;
    return true;
}

int dump_sort_value_position(const char *value, int count, const dump_value_labels *labels)
{
    if (value == nullptr)
        return 0;
    if (value[0] >= '1' && value[0] <= '9') {
        long position = 0;
        const char *p = value;
        // Digits are read only while position is at most count, so a long number stops early and
        // cannot overflow. With count 3: "2" gives 1, "4" gives -1, and "12" stops at its second
        // digit and falls through to the name search. "02" never enters this path.
        for (; *p >= '0' && *p <= '9' && position <= count; ++p)
            position = position * 10 + (*p - '0');
        if (*p == '\0')
            return position <= count ? static_cast<int>(position) - 1 : -1;
    }
    for (int i = 0; i < count; ++i)
        if (dump_value_name(labels, i) == value)
            return i;
    return -1;
}

bool dump_parse_grouping(const char *text, bool *by_file)
{
    if (strcmp(text, "file") != 0)
        return false;
    *by_file = true;
    return true;
}
