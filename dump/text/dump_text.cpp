#include "dump/text/dump_text.h"

#include <cstdio>

#include "printer/console_output.h"

QString dump_local_text(const std::string &text)
{
    return vlm_shown_text(text.data(), static_cast<qsizetype>(text.size()));
}

size_t dump_mean_text(int64_t sum, uint64_t count, int decimals, char *out)
{
    // In 128 bits: the sum times the scale may not fit in 64.
    const unsigned __int128 scale = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    const unsigned __int128 magnitude =
        sum < 0 ? static_cast<unsigned __int128>(0 - static_cast<uint64_t>(sum)) : static_cast<uint64_t>(sum);
    // The mean in units of the last decimal, rounded half up on the
    // magnitude: half away from zero.
    const unsigned __int128 units = (magnitude * scale * 2 + count) / (2 * static_cast<unsigned __int128>(count));
    return static_cast<size_t>(snprintf(out, 32, "%s%llu.%0*llu", sum < 0 && units > 0 ? "-" : "",
                                        static_cast<unsigned long long>(units / scale), decimals,
                                        static_cast<unsigned long long>(units % scale)));
}
