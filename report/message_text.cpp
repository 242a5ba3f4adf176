/*
 * Builds the plain-data marker values and messages. Each arg starts zeroed by blank_arg, so its
 * unused fields hold no stray bytes when a message passes to the printer library. Numbers and keys
 * are rendered into the arg's own latin1 array, while byte args keep only the caller's pointer.
 * vlm_msg copies at most VLM_MAX_ARGS args, and a null source text marks the empty message that
 * the printer seam skips.
 */
#include "report/message_text.h"

#include <cstring>

#include "report/key_text.h"

namespace {

vlm_arg blank_arg(int32_t kind)
{
    vlm_arg arg;
    memset(&arg, 0, sizeof arg);
    arg.kind = kind;
    return arg;
}

}  // namespace

vlm_arg vlm_bytes_arg(const char *bytes)
{
    vlm_arg arg = blank_arg(VLM_ARG_BYTES);
    arg.bytes = bytes;
    return arg;
}

vlm_arg vlm_local8bit_arg(const char *bytes)
{
    vlm_arg arg = blank_arg(VLM_ARG_LOCAL8BIT);
    arg.bytes = bytes;
    return arg;
}

vlm_arg vlm_number_arg(int64_t number)
{
    vlm_arg arg = blank_arg(VLM_ARG_LATIN1);
    // Digits from the last; the magnitude is taken unsigned so that the
    // smallest int64_t has one too.
    char digits[24];
    int n = 0;
    uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Digits were stored least significant first: -305 leaves "503" in digits, which is copied
    // back after the sign as "-305". A sign, at most 20 digits and the NUL fit latin1's 24 bytes.
    int at = 0;
    if (number < 0)
        arg.latin1[at++] = '-';
    while (n > 0)
        arg.latin1[at++] = digits[--n];
    arg.latin1[at] = '\0';
    return arg;
}

vlm_arg vlm_key_arg(uint32_t key)
{
    vlm_arg arg = blank_arg(VLM_ARG_LATIN1);
    *vlm_put_key_text(key, arg.latin1) = '\0';
    return arg;
}

vlm_arg vlm_errno_arg(int error_number)
{
    vlm_arg arg = blank_arg(VLM_ARG_ERRNO);
    arg.error_number = error_number;
    return arg;
}

vlm_arg vlm_text_arg(vlm_text text)
{
    vlm_arg arg = blank_arg(VLM_ARG_TEXT);
    arg.text = text;
    return arg;
}

bool vlm_is_control_byte(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

void vlm_control_escape(unsigned char c, char out[5])
{
    static const char hex[] = "0123456789abcdef";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = hex[c >> 4];
    out[3] = hex[c & 0xF];
    out[4] = '\0';
}

vlm_message vlm_msg(vlm_text text, std::initializer_list<vlm_arg> args)
{
    vlm_message message;
    message.text = text;
    message.arg_count = 0;
    for (const vlm_arg &arg : args) {
        if (message.arg_count == VLM_MAX_ARGS)
            break;
        message.args[message.arg_count++] = arg;
    }
    return message;
}

vlm_message vlm_no_message()
{
    // vlm_is_empty looks only at the null source.
    return vlm_msg(vlm_text{nullptr, nullptr, nullptr});
}

bool vlm_is_empty(const vlm_message &message)
{
    return message.text.source == nullptr;
}
