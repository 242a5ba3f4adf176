/*
 * Reads a --before or --after RANGE into a dump_time_range. A "build:N" form is tried first;
 * otherwise the text is split at its one "..". Each side is read by dump_parse_time_bound, the
 * left as the first second and the right as the last.
 */
#include "dump/text/time_range.h"

#include <cstring>
#include <string>

#include "dump/text/time_text.h"

namespace {

// build:N, N a decimal of 1 to 6 digits without a leading zero, with an
// optional minus sign.
bool read_build(const char *text, int64_t *build)
{
    if (strncmp(text, "build:", 6) != 0)
        return false;
    const char *p = text + 6;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // A leading zero is refused, so "build:0" and "build:01" fail; so does more than six
    // characters after the sign.
    if (*p < '1' || *p > '9' || strlen(p) > 6)
        return false;
    int64_t n = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        // For example, "build:-12" gives n 12 and stores -12.
        n = n * 10 + (*p - '0');
    }
    *build = negative ? -n : n;
    return true;
}

// One side of TIME..TIME: empty (open), or a time as its bound takes it.
bool read_side(const std::string &side, int64_t now, bool local, dump_time_bound bound, bool *has, int64_t *at)
{
    *has = !side.empty();
    return side.empty() || dump_parse_time_bound(side.c_str(), now, local, bound, at) == DUMP_TIME_OK;
}

}  // namespace

bool dump_parse_time_range(const char *text, int64_t now, bool local, dump_time_range *out)
{
    // The result is built in a local and copied out only on success, so *out is left untouched on
    // every false return.
    dump_time_range range;
    if (read_build(text, &range.build)) {
        range.is_build = true;
        *out = range;
        return true;
    }
    const char *dots = strstr(text, "..");
    // Exactly one ".." is allowed, so "a..b..c" is refused.
    if (dots == nullptr || strstr(dots + 2, "..") != nullptr)
        return false;
    // For "..2026-01-01", from is empty and to holds the date.
    const std::string from(text, static_cast<size_t>(dots - text)), to(dots + 2);
    if (!read_side(from, now, local, DUMP_TIME_FROM, &range.has_from, &range.from) ||
        !read_side(to, now, local, DUMP_TIME_TO, &range.has_to, &range.to))
        return false;
    // Equal ends are accepted, which gives a range of one second.
    if ((!range.has_from && !range.has_to) || (range.has_from && range.has_to && range.from > range.to))
        return false;
    *out = range;
    return true;
}

bool dump_time_range_has_no_end(const char *text)
{
    return strcmp(text, "..") == 0;
}
