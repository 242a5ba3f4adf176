/*
 * Turns numbers into sparkline marks: a value's height within a range picks one of eight levels,
 * drawn as a block character in UTF-8 locales and as an ASCII character otherwise.
 */
#include "dump/summary/sparkline.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <strings.h>

bool dump_spark_unicode()
{
    // The codeset of the current locale; both spellings of UTF-8 count.
    const char *codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

int dump_spark_level(double value, double low, double high)
{
    // A flat range, or NaN bounds, gives the middle level 3.
    if (!(high > low))
        return 3;
    // Eight equal bands: with low 0 and high 10, value 5 gives 4 and value 10 gives 8, clamped to
    // 7.
    const int level = static_cast<int>((value - low) / (high - low) * 8);
    return std::min(std::max(level, 0), 7);
}

const char *dump_spark_char(int level, bool unicode)
{
    static const char *const blocks[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                         "\u2585", "\u2586", "\u2587", "\u2588"};
    static const char *const ascii[] = {"_", ".", "-", ":", "=", "+", "*", "#"};
    return unicode ? blocks[level] : ascii[level];
}

std::string dump_spark_text(const std::vector<double> &values, bool unicode)
{
    std::string text;
    if (values.empty())
        return text;
    const auto range = std::minmax_element(values.begin(), values.end());
    for (const double v : values)
        text += dump_spark_char(dump_spark_level(v, *range.first, *range.second), unicode);
    return text;
}
