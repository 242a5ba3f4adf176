// Percentiles of a list of 32-bit values, exact.
//
// The p-th percentile is the linear interpolation between the closest ranks
// (Hyndman and Fan's definition 7): with the n values in ascending order
// x[0] <= ... <= x[n-1], h = (n - 1) * p / 100, and the percentile
// x[floor(h)] + (h - floor(h)) * (x[floor(h) + 1] - x[floor(h)]). So the
// median of an even count is the mean of the two middle values, a single
// value is every percentile of itself, and the result never leaves the
// range of the values. It is what a spreadsheet's MEDIAN and PERCENTILE.INC,
// numpy.percentile and numpy.median by default, R's quantile() by default and
// PostgreSQL's percentile_cont give, so that a figure can be checked with
// any of them. For a whole p, h has at most two decimals, so the percentile
// is a whole number of hundredths: it is computed and returned exactly as
// that number (no floating point).
#ifndef VLM_DUMP_VALUE_PERCENTILES_H
#define VLM_DUMP_VALUE_PERCENTILES_H

#include <cstddef>
#include <cstdint>

// The percentiles ps[0] <= ps[1] <= ... (count_of_ps of them, each from 0
// to 100) of the count values at values, in hundredths (the percentile times
// 100, exact), into out[0...], each selection made among the values above
// the previous one only. Reorders values (partial sorts) but keeps the same
// values. count must not be 0.
void dump_percentiles_hundredths(int32_t *values, size_t count, const int *ps, size_t count_of_ps, int64_t *out);

// hundredths (as dump_percentiles_hundredths gives them) as a decimal with
// three digits after the point, as the summaries write a mean ("-12.500"),
// into text (at least 24 bytes, not terminated). Returns its length.
size_t dump_hundredths_text(int64_t hundredths, char *text);

#endif
