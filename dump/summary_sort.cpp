/*
 * Reads the four --sort statistic names and the single --by grouping into their enum value and
 * flag, writing the output only when the text matches.
 */
#include "dump/summary_sort.h"

#include <cstring>

bool dump_parse_sort(const char *text, dump_sort_key *out)
{
    static const struct {
        const char *name;
        dump_sort_key key;
    } keys[] = {{"max", DUMP_SORT_MAX}, {"mean", DUMP_SORT_MEAN}, {"last", DUMP_SORT_LAST}, {"count", DUMP_SORT_COUNT}};
    for (const auto &k : keys) {
        if (strcmp(text, k.name) == 0) {
            *out = k.key;
            return true;
        }
    }
    return false;
}

bool dump_parse_grouping(const char *text, bool *by_file)
{
    if (strcmp(text, "file") != 0)
        return false;
    *by_file = true;
    return true;
}
