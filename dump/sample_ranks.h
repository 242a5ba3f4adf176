// Rank statistics of a file's samples: nearest-rank percentiles and the
// Mann-Whitney rank-sum test that tells a shift of two samples from noise.
#ifndef VLM_DUMP_SAMPLE_RANKS_H
#define VLM_DUMP_SAMPLE_RANKS_H

#include <cstddef>
#include <cstdint>

// The nearest-rank percent-th percentile of the count values at sorted
// (ascending, count > 0, percent 1 to 100): the smallest value with at
// least percent per cent of the values at or below it, so the median of
// 1, 2, 3, 4 is 2.
int32_t dump_nearest_rank(const int32_t *sorted, size_t count, int percent);

// The two-sided p-value of the Mann-Whitney U test of the samples a and b
// (each sorted ascending, na and nb > 0): the normal approximation with
// the correction for ties and for continuity. 1 when every value is the
// same.
double dump_rank_sum_p(const int32_t *a, size_t na, const int32_t *b, size_t nb);

#endif
