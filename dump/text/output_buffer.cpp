/*
 * Gathers formatted bytes in the buffer's fixed array and hands them in large pieces to a stream
 * or an appended string. Every append goes through output_bytes or output_char, or writes the
 * array directly after output_reserve, and drain empties the array. A stream write that falls
 * short only sets failed, which output_flush returns and output_finish turns into a message and
 * DUMP_FAILURE.
 */
#include "dump/text/output_buffer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "printer/console_output.h"
#include "printer/message_qt.h"

namespace {

// Hands length bytes to the back end.
void hand_over(output_buffer *out, const char *bytes, size_t length)
{
    // A short stream write is only recorded, so later writes go on and the failure shows at the
    // flush.
    if (out->text != nullptr)
        out->text->append(bytes, length);
    else if (fwrite(bytes, 1, length, out->stream) != length)
        out->failed = true;
}

void drain(output_buffer *out)
{
    if (out->used != 0)
        hand_over(out, out->data, out->used);
    out->used = 0;
}

}  // namespace

void output_open(output_buffer *out, FILE *stream)
{
    out->stream = stream;
    out->text = nullptr;
    out->used = 0;
    out->failed = false;
}

void output_open_string(output_buffer *out, std::string *text)
{
    out->stream = nullptr;
    out->text = text;
    out->used = 0;
    out->failed = false;
}

output_buffer *output_open_standard()
{
    static output_buffer standard_output;
    output_open(&standard_output, stdout);
    return &standard_output;
}

void output_bytes(output_buffer *out, const char *bytes, size_t length)
{
    // Draining first keeps the bytes in order; a piece larger than the whole array then goes
    // straight to the back end. Example: used 65000 with length 1000 drains, then copies into the
    // empty array.
    if (out->used + length > sizeof out->data) {
        drain(out);
        if (length > sizeof out->data) {
            hand_over(out, bytes, length);
            return;
        }
    }
    memcpy(out->data + out->used, bytes, length);
    out->used += length;
}

void output_text(output_buffer *out, const char *text)
{
    output_bytes(out, text, strlen(text));
}

void output_char(output_buffer *out, char c)
{
    if (out->used == sizeof out->data)
        drain(out);
    out->data[out->used++] = c;
}

void output_local(output_buffer *out, const QString &text)
{
    const QByteArray bytes = vlm_local_bytes(text);
    output_bytes(out, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void output_int(output_buffer *out, int64_t value)
{
    // The longest int64_t, -9223372036854775808, is 20 characters, so 24 always suffices.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    output_bytes(out, digits, static_cast<size_t>(result.ptr - digits));
}

void output_padded(output_buffer *out, const char *text, size_t length, int width)
{
    output_bytes(out, text, length);
    // No padding when length already reaches width.
    for (int i = static_cast<int>(length); i < width; ++i)
        output_char(out, ' ');
}

char *output_reserve(output_buffer *out, size_t length)
{
    // After a drain used is 0, so the whole array is free.
    if (out->used + length > sizeof out->data)
        drain(out);
    return out->data + out->used;
}

bool output_flush(output_buffer *out)
{
    drain(out);
    if (out->stream != nullptr && fflush(out->stream) != 0)
        out->failed = true;
    return !out->failed;
}

dump_status output_finish(output_buffer *out, dump_status status)
{
    if (!output_flush(out)) {
        vlm_report_error(vlm_message_text(vlm_msg(
            VLM_TR("Dump", "Unable to write the output: %1", "%1 is a system message"), {vlm_errno_arg(errno)})));
        return DUMP_FAILURE;
    }
    return status;
}
