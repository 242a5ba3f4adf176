// Small text helpers shared by vlm_dump's commands.
#ifndef VLM_DUMP_DUMP_TEXT_H
#define VLM_DUMP_DUMP_TEXT_H

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

// text (a file or store name in the local 8-bit encoding) as a QString, for
// filling a message: its bytes kept, its control characters escaped
// (vlm_shown_text).
QString dump_local_text(const std::string &text);

// Writes the mean of sum over count (count > 0) with decimals (1 to 3)
// digits after the point, rounded half away from zero from the exact
// quotient and without a sign when it rounds to zero ("-12.345", "0.0"),
// into out, which has room for 32 characters; returns the number written
// (no NUL).
size_t dump_mean_text(int64_t sum, uint64_t count, int decimals, char *out);

#endif
