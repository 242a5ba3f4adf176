/*
 * Turns vlm_add's argument vector into a metric, a file name and up to ten 32-bit values without
 * copying any string, and edits the vector for Qt's debugger option. vlm_parse_command_line
 * classifies each argument by prefix and hands the rest to vlm_parse_value, a "%ld"-style reader.
 * The two Qt helpers only inspect, or compact in place, the same vector.
 */
#include "add/command_line.h"

#include <cstring>

namespace {

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool has_prefix(const char *text, const char *prefix, size_t prefix_length)
{
    return strncmp(text, prefix, prefix_length) == 0;
}

}  // namespace

vlm_value_kind vlm_parse_value(const char *text, int32_t *value)
{
    const char *p = text;
    while (is_c_space(*p))
        ++p;
    if (*p == '\0')
        return VLM_VALUE_BLANK;

    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    if (*p < '0' || *p > '9')
        return VLM_VALUE_INVALID;

    // Accumulate towards the sign, checking every digit against the signed
    // 64-bit range, so that INT64_MIN itself is still accepted.
    const int64_t limit = negative ? INT64_MIN : -INT64_MAX;
    int64_t accumulated = 0;  // kept <= 0
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        // Each digit is checked twice: before multiplying, so that ten times accumulated cannot
        // pass the limit, and before subtracting, so that the digit cannot. For
        // "9223372036854775808" the nineteenth step gives -9223372036854775800, which is below
        // -INT64_MAX + 8, so the text is invalid. With a leading minus the limit is INT64_MIN and
        // the same text passes.
        if (accumulated < limit / 10)
            return VLM_VALUE_INVALID;
        accumulated *= 10;
        if (accumulated < limit + digit)
            return VLM_VALUE_INVALID;
        accumulated -= digit;
    }
    // The positive number is the negation of accumulated, done in unsigned arithmetic so that it
    // cannot overflow. "4294967297" gives 0x100000001 and is stored as 1; "-1" gives all ones and
    // is stored as -1.
    const uint64_t magnitude = static_cast<uint64_t>(0) - static_cast<uint64_t>(accumulated);
    const uint64_t bits = negative ? static_cast<uint64_t>(accumulated) : magnitude;
    // The low 32 bits, taken as a signed 32-bit number.
    *value = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return VLM_VALUE_NUMBER;
}

vlm_parse_status vlm_parse_command_line(int argc, char **argv, vlm_command_line *out,
                                        int *bad_position)
{
    static const char metric_prefix[] = "-metric=";
    static const char file_prefix[] = "-file=";
    static const char user_prefix[] = "-user=";

    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // Prefixes are tried in this order, and a repeated option overwrites the earlier one. An
        // option without "=", such as "-file", falls through to the values and is invalid there.
        if (has_prefix(arg, metric_prefix, sizeof metric_prefix - 1)) {
            out->metric = arg + sizeof metric_prefix - 1;
        } else if (has_prefix(arg, file_prefix, sizeof file_prefix - 1)) {
            out->file_name = arg + sizeof file_prefix - 1;
        } else if (has_prefix(arg, user_prefix, sizeof user_prefix - 1)) {
            // Accepted for compatibility; the store resolves the user itself.
        } else {
            if (out->value_count == VLM_MAX_VALUES)
                return VLM_PARSE_TOO_MANY_VALUES;
            int32_t value = 0;
            if (vlm_parse_value(arg, &value) == VLM_VALUE_INVALID) {
                *bad_position = out->value_count + 1;
                return VLM_PARSE_INVALID_VALUE;
            }
            out->values[out->value_count++] = value;  // a blank value stays 0
        }
    }
    return out->metric ? VLM_PARSE_OK : VLM_PARSE_NO_METRIC;
}

bool vlm_has_qt_arguments(int argc, char **argv)
{
    static const char qt_option[] = "-qmljsdebugger";
    for (int i = 1; i < argc; ++i) {
        // A leading "--" is read as "-" by starting one character later, so both spellings meet
        // the same prefix.
        const char *arg = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (has_prefix(arg, qt_option, sizeof qt_option - 1))
            return true;
    }
    return false;
}

void vlm_take_out_qt_arguments(int *argc, char **argv)
{
    static const char option[] = "-qmljsdebugger";
    // argv[0] is always kept; null entries are dropped and count as taken out.
    int kept = *argc > 0 ? 1 : 0;
    for (int i = 1; i < *argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        const char *arg = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (arg[0] == '-' && strncmp(arg, option, sizeof option - 1) == 0 && arg[sizeof option - 1] == '=')
            continue;  // the value is in the argument
        if (arg[0] == '-' && strcmp(arg, option) == 0 && i < *argc - 1) {
            ++i;  // the value is the next argument
            continue;
        }
        argv[kept++] = argv[i];
    }
    if (kept < *argc) {
        argv[kept] = nullptr;
        *argc = kept;
    }
}
