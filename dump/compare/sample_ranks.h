// Rank statistics of a file's samples: the Mann-Whitney rank-sum test that
// tells a shift of two samples from noise.
#ifndef VLM_DUMP_SAMPLE_RANKS_H
#define VLM_DUMP_SAMPLE_RANKS_H

#include <cstddef>
#include <cstdint>

// The two-sided p-value of the Mann-Whitney U test of the samples a and b
// (each sorted ascending, na and nb > 0): the normal approximation with
// the correction for ties and for continuity. 1 when every value is the
// same.
double dump_rank_sum_p(const int32_t *a, size_t na, const int32_t *b, size_t nb);

#endif
