#include "add/marker_fill.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// The biggest marker number either fill reads.
const int largest_marker = 999;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a marker at text[at] == '%': its number and the index after it, or
// -1 when none starts there. One value (QString::arg(a)): one or two
// digits. Several: any run of digits whose number is at most 999, as
// QString's multi-argument fill reads them. *unsure is set when a byte
// outside ASCII stands where Qt looks for a digit.
int read_marker(const char *text, size_t at, bool several, size_t *end, bool *unsure)
{
    size_t i = at + 1;
    if (text[i] == 'L')
        ++i;
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
        *unsure = true;
        return -1;
    }
    if (!is_digit(text[i]))
        return -1;
    long number = text[i] - '0';
    ++i;
    const size_t last = several ? SIZE_MAX : i + 1;
    while (i < last && is_digit(text[i])) {
        if (number <= largest_marker)
            number = number * 10 + (text[i] - '0');
        ++i;
    }
    if (static_cast<unsigned char>(text[i]) >= 0x80)
        *unsure = true;
    if (number > largest_marker)
        return -1;
    *end = i;
    return static_cast<int>(number);
}

}  // namespace

int vlm_fill_markers(const char *text, const char *const *values, int count, vlm_text_out *out)
{
    if (count <= 0) {
        vlm_text_append(out, text, strlen(text));
        return out->failed ? 1 : 0;
    }
    const bool several = count > 1;
    // The distinct marker numbers, lowest first.
    bool present[largest_marker + 1] = {};
    bool unsure = false;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        size_t end = 0;
        if (text[i] != '%')
            continue;
        const int number = read_marker(text, i, several, &end, &unsure);
        if (number >= 0)
            present[number] = true;
    }
    if (unsure)
        return 1;
    // value_of[number]: the value that fills markers of that number, or -1.
    int value_of[largest_marker + 1];
    int taken = 0;
    for (int number = 0; number <= largest_marker; ++number) {
        // One value fills the lowest number only; several fill one number each.
        value_of[number] = present[number] && taken < count ? taken++ : -1;
    }
    if (taken < count)
        return 1;  // Qt warns that a value has no marker

    size_t copied = 0;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        size_t end = 0;
        if (text[i] != '%')
            continue;
        const int number = read_marker(text, i, several, &end, &unsure);
        if (number < 0 || value_of[number] < 0)
            continue;
        vlm_text_append(out, text + copied, i - copied);
        const char *value = values[value_of[number]];
        vlm_text_append(out, value, strlen(value));
        copied = end;
        i = end - 1;
    }
    vlm_text_append(out, text + copied, strlen(text + copied));
    return out->failed ? 1 : 0;
}
