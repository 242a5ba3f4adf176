/*
 * Computes a percentile of 32-bit values in hundredths by linear interpolation between
 * neighbouring ranks, and writes such hundredths as decimal text with three decimals.
 */
#include "dump/value_percentiles.h"

#include <algorithm>
#include <cstdio>

int64_t dump_percentile_hundredths(int32_t *values, size_t count, int p)
{
    // h = (count - 1) * p / 100 = rank + fraction / 100.
    const uint64_t h100 = static_cast<uint64_t>(count - 1) * static_cast<uint64_t>(p);
    const size_t rank = static_cast<size_t>(h100 / 100);
    const int64_t fraction = static_cast<int64_t>(h100 % 100);
    // nth_element reorders the caller's array, placing the value of that rank at values[rank] with
    // none smaller after it, so the next value up is the tail's minimum. Example: count 5, p 90
    // gives h100 360, rank 3, fraction 60, result low*100 + (high-low)*60.
    std::nth_element(values, values + rank, values + count);
    const int64_t low = values[rank];
    if (fraction == 0)
        return low * 100;
    // The next value in order is the smallest of those after rank.
    const int64_t high = *std::min_element(values + rank + 1, values + count);
    return low * 100 + (high - low) * fraction;
}

size_t dump_hundredths_text(int64_t hundredths, char *text)
{
    const bool negative = hundredths < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
    // The value is split into sign, whole part and two-digit remainder, then a fixed "0" is
    // appended: -1234 becomes "-12.340".
    const int length = snprintf(text, 24, "%s%llu.%02llu0", negative ? "-" : "",
                                static_cast<unsigned long long>(magnitude / 100),
                                static_cast<unsigned long long>(magnitude % 100));
    return static_cast<size_t>(length);
}
