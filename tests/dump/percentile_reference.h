// The percentile by its textbook rule, for tests to check vlm_dump's figures
// against: sort, h = (n - 1) p / 100, interpolate in long double between
// x[floor h] and x[ceil h]; as text with three decimals, as vlm_dump writes it.
#ifndef VLM_TESTS_DUMP_PERCENTILE_REFERENCE_H
#define VLM_TESTS_DUMP_PERCENTILE_REFERENCE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string percentile_reference(std::vector<int32_t> values, int p)
{
    std::sort(values.begin(), values.end());
    const long double h = static_cast<long double>(values.size() - 1) * p / 100.0L;
    const size_t below = static_cast<size_t>(h);
    const size_t above = std::min(below + 1, values.size() - 1);
    const long double value =
        values[below] + (h - static_cast<long double>(below)) * (static_cast<long double>(values[above]) - values[below]);
    char text[64];
    snprintf(text, sizeof text, "%.3Lf", value);
    return std::string(text) == "-0.000" ? "0.000" : text;
}

#endif
