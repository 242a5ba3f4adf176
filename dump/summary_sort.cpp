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

bool dump_parse_top(const char *text, uint64_t *out)
{
    const size_t length = strlen(text);
    if (length == 0 || length > 9 || text[0] == '0')
        return false;
    uint64_t value = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    *out = value;
    return true;
}

bool dump_parse_grouping(const char *text, bool *by_file)
{
    if (strcmp(text, "file") != 0)
        return false;
    *by_file = true;
    return true;
}
