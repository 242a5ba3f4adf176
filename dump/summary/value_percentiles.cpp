#include "dump/summary/value_percentiles.h"

#include <algorithm>
#include <cstdio>

namespace {

// The p-th percentile of values[0..count), whose values before from are
// all at most each value from there on (a selection already made).
int64_t percentile_from(int32_t *values, size_t count, size_t from, int p)
{
    // h = (count - 1) * p / 100 = rank + fraction / 100.
    const uint64_t h100 = static_cast<uint64_t>(count - 1) * static_cast<uint64_t>(p);
    const size_t rank = static_cast<size_t>(h100 / 100);
    const int64_t fraction = static_cast<int64_t>(h100 % 100);
    std::nth_element(values + from, values + rank, values + count);
    const int64_t low = values[rank];
    if (fraction == 0)
        return low * 100;
    // The next value in order is the smallest of those after rank.
    const int64_t high = *std::min_element(values + rank + 1, values + count);
    return low * 100 + (high - low) * fraction;
}

}  // namespace

void dump_percentiles_hundredths(int32_t *values, size_t count, const int *ps, size_t count_of_ps, int64_t *out)
{
    size_t from = 0;
    for (size_t i = 0; i < count_of_ps; ++i) {
        out[i] = percentile_from(values, count, from, ps[i]);
        // After the selection, every value from rank on is at least the
        // one at rank: the next, higher, rank lies among them.
        from = static_cast<size_t>(static_cast<uint64_t>(count - 1) * static_cast<uint64_t>(ps[i]) / 100);
    }
}

size_t dump_hundredths_text(int64_t hundredths, char *text)
{
    const bool negative = hundredths < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
    const int length = snprintf(text, 24, "%s%llu.%02llu0", negative ? "-" : "",
                                static_cast<unsigned long long>(magnitude / 100),
                                static_cast<unsigned long long>(magnitude % 100));
    return static_cast<size_t>(length);
}
