// Fuzz target: the command-line parser on arbitrary arguments (the input
// split at NUL bytes). The parse never reads out of bounds and its result
// is consistent with what it says.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "add/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> args = {"vlm_add"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(current);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);

    vlm_command_line line{};
    int bad_position = 0;
    const vlm_parse_status status =
        vlm_parse_command_line(static_cast<int>(argv.size()), argv.data(), &line, &bad_position);
    if (line.value_count < 0 || line.value_count > VLM_MAX_VALUES)
        abort();
    if (status == VLM_PARSE_OK && line.metric == nullptr)
        abort();
    if (status == VLM_PARSE_INVALID_VALUE && (bad_position < 1 || bad_position > VLM_MAX_VALUES))
        abort();
    for (size_t i = 1; i < args.size(); ++i) {
        int32_t value = 0;
        const vlm_value_kind kind = vlm_parse_value(args[i].c_str(), &value);
        // A value that reads as a number starts, after blanks, with a digit or a signed digit.
        if (kind == VLM_VALUE_NUMBER) {
            const char *p = args[i].c_str() + strspn(args[i].c_str(), " \t\n\v\f\r");
            if (*p == '+' || *p == '-')
                ++p;
            if (*p < '0' || *p > '9')
                abort();
        }
    }
    return 0;
}
