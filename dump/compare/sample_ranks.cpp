/*
 * Computes the Mann-Whitney p-value by merging the two sorted samples once, giving each run of
 * equal values the mean of its ranks, then applying the tie-corrected normal approximation with a
 * continuity correction.
 */
#include "dump/compare/sample_ranks.h"

#include <cmath>

double dump_rank_sum_p(const int32_t *a, size_t na, const int32_t *b, size_t nb)
{
    // The rank sum of a, each run of equal values taking the mean of its
    // ranks, walking both samples in order.
    double rank_sum = 0, ties = 0;
    size_t i = 0, j = 0, next_rank = 1;
    while (i < na || j < nb) {
        const int32_t v = j == nb || (i < na && a[i] <= b[j]) ? a[i] : b[j];
        size_t in_a = 0, in_b = 0;
        while (i < na && a[i] == v)
            ++i, ++in_a;
        while (j < nb && b[j] == v)
            ++j, ++in_b;
        const double t = static_cast<double>(in_a + in_b);
        rank_sum += static_cast<double>(in_a) * (static_cast<double>(next_rank) + (t - 1) / 2);
        ties += t * t * t - t;
        next_rank += in_a + in_b;
    }
    const double n1 = static_cast<double>(na), n2 = static_cast<double>(nb), n = n1 + n2;
    const double u = rank_sum - n1 * (n1 + 1) / 2;
    const double variance = n1 * n2 / 12 * ((n + 1) - (n > 1 ? ties / (n * (n - 1)) : 0));
    // When every value is equal the tie term is n+1, the variance is 0, and p is 1.
    if (variance <= 0)
        return 1;
    // Example: a={1,2}, b={3,4} give rank sum 3, u 0, |0-2|-0.5 = 1.5 and variance 4/12*5 ≈ 1.667,
    // so p = erfc(1.5/1.291/√2) ≈ 0.25.
    const double z = std::fabs(u - n1 * n2 / 2) - 0.5;
    return z <= 0 ? 1 : std::erfc(z / std::sqrt(variance) / std::sqrt(2.0));
}
