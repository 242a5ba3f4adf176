// The frames between vlm_add and its printer program (printer_protocol.h).
#include "add/printer_protocol.h"
#include "store/coding.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void put_text(vlm_text_out *out, const vlm_text &text)
{
    vlm_wire_put_string(out, text.context);
    vlm_wire_put_string(out, text.source);
    vlm_wire_put_string(out, text.comment);
}

// Strings point into the frame; once in has failed, every later one reads as the empty string.
vlm_text get_text(vlm_wire_in *in)
{
    vlm_text text;
    text.context = vlm_wire_get_string(in);
    text.source = vlm_wire_get_string(in);
    text.comment = vlm_wire_get_string(in);
    return text;
}

// 0 when all size bytes were read; 1 at the end of the stream or an error.
int read_all(int fd, char *at, size_t size)
{
    // Loops over short reads and retries one cut by a signal; an end of stream before size bytes
    // counts as failure.
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 1;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

void vlm_wire_begin(vlm_text_out *out, char kind)
{
    out->size = 0;
    out->failed = false;
    // Four zero bytes hold the length's place until vlm_wire_send fills it; the kind byte follows
    // as the first byte it counts.
    const char head[VLM_WIRE_LENGTH_SIZE + 1] = {0, 0, 0, 0, kind};
    vlm_text_append(out, head, sizeof head);
}

void vlm_wire_put_u32(vlm_text_out *out, uint32_t value)
{
    unsigned char bytes[4];
    vlm_put_le32(bytes, value);
    vlm_wire_put_bytes(out, bytes, sizeof bytes);
}

void vlm_wire_put_bytes(vlm_text_out *out, const void *bytes, size_t size)
{
    vlm_text_append(out, static_cast<const char *>(bytes), size);
}

void vlm_wire_put_string(vlm_text_out *out, const char *s)
{
    // Null is sent as the empty string, so vlm_wire_put_message adds a has_bytes byte to tell them
    // apart.
    if (s == nullptr)
        s = "";
    vlm_wire_put_bytes(out, s, strlen(s) + 1);
}

void vlm_wire_put_message(vlm_text_out *out, const vlm_message &message)
{
    put_text(out, message.text);
    // Clamped to 0..VLM_MAX_ARGS, and exactly that many arguments follow: an arg_count of -3
    // writes 0 and no arguments.
    const int32_t count = message.arg_count < 0 ? 0 : message.arg_count > VLM_MAX_ARGS ? VLM_MAX_ARGS : message.arg_count;
    vlm_wire_put_u32(out, static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const vlm_arg &arg = message.args[i];
        vlm_wire_put_u32(out, static_cast<uint32_t>(arg.kind));
        vlm_wire_put_u32(out, static_cast<uint32_t>(arg.error_number));
        const char has_bytes = arg.bytes != nullptr ? 1 : 0;
        vlm_wire_put_bytes(out, &has_bytes, 1);
        vlm_wire_put_string(out, arg.bytes);
        put_text(out, arg.text);
        vlm_wire_put_bytes(out, arg.latin1, VLM_WIRE_LATIN1_SIZE);
    }
}

int vlm_wire_send(int fd, vlm_text_out *out)
{
    // Size 4 or less lacks even the kind byte; size 5, the kind alone, passes with length 1.
    if (out->failed || out->size <= VLM_WIRE_LENGTH_SIZE || out->size - VLM_WIRE_LENGTH_SIZE > VLM_WIRE_MAX_FRAME)
        return 1;
    // The length counts the kind and the fields but not the four length bytes themselves.
    vlm_put_le32(reinterpret_cast<unsigned char *>(out->bytes),
                 static_cast<uint32_t>(out->size - VLM_WIRE_LENGTH_SIZE));
    const char *at = out->bytes;
    size_t left = out->size;
    while (left > 0) {
        // Loops over partial sends; MSG_NOSIGNAL turns a closed peer into an error return instead
        // of SIGPIPE.
        const ssize_t n = send(fd, at, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 1;
        at += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

int vlm_wire_receive(int fd, char **frame, size_t *size)
{
    *frame = nullptr;
    *size = 0;
    unsigned char length[VLM_WIRE_LENGTH_SIZE];
    if (read_all(fd, reinterpret_cast<char *>(length), sizeof length) != 0)
        return 1;
    const uint32_t n = vlm_get_le32(length);
    if (n > VLM_WIRE_MAX_FRAME)
        return 1;
    // An empty frame still gets one byte, since malloc(0) may return null, which would read as out
    // of memory.
    char *data = static_cast<char *>(malloc(n != 0 ? n : 1));
    if (data == nullptr)
        return 1;
    if (read_all(fd, data, n) != 0) {
        free(data);
        return 1;
    }
    *frame = data;
    *size = n;
    return 0;
}

uint32_t vlm_wire_get_u32(vlm_wire_in *in)
{
    // Once failed, the reader never moves and keeps returning 0; with 3 bytes left, a number
    // fails.
    if (in->failed || in->end - in->at < 4) {
        in->failed = true;
        return 0;
    }
    const uint32_t value = vlm_get_le32(reinterpret_cast<const unsigned char *>(in->at));
    in->at += 4;
    return value;
}

uint8_t vlm_wire_get_byte(vlm_wire_in *in)
{
    if (in->failed || in->at >= in->end) {
        in->failed = true;
        return 0;
    }
    return static_cast<uint8_t>(*in->at++);
}

const char *vlm_wire_get_string(vlm_wire_in *in)
{
    if (in->failed)
        return "";
    // The search stops at end, so a last string without its NUL fails the frame instead of running
    // past it.
    const void *nul = memchr(in->at, '\0', static_cast<size_t>(in->end - in->at));
    if (nul == nullptr) {
        in->failed = true;
        return "";
    }
    const char *s = in->at;
    in->at = static_cast<const char *>(nul) + 1;
    return s;
}

vlm_message vlm_wire_get_message(vlm_wire_in *in)
{
    vlm_message message = vlm_no_message();
    message.text = get_text(in);
    const uint32_t count = vlm_wire_get_u32(in);
    // A count above VLM_MAX_ARGS would overrun message.args, so it fails the frame before any
    // argument is read.
    if (count > VLM_MAX_ARGS) {
        in->failed = true;
        return message;
    }
    message.arg_count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count && !in->failed; ++i) {
        vlm_arg &arg = message.args[i];
        arg = vlm_arg{};
        arg.kind = static_cast<int32_t>(vlm_wire_get_u32(in));
        arg.error_number = static_cast<int32_t>(vlm_wire_get_u32(in));
        const uint8_t has_bytes = vlm_wire_get_byte(in);
        const char *bytes = vlm_wire_get_string(in);
        // Restores the sender's null when has_bytes was 0; the empty string read in its place is
        // dropped.
        arg.bytes = has_bytes != 0 ? bytes : nullptr;
        arg.text = get_text(in);
        if (in->failed || in->end - in->at < VLM_WIRE_LATIN1_SIZE) {
            in->failed = true;
            break;
        }
        memcpy(arg.latin1, in->at, VLM_WIRE_LATIN1_SIZE);
        // The last byte is forced to NUL, since the raw bytes from the peer need not end in one.
        arg.latin1[VLM_WIRE_LATIN1_SIZE - 1] = '\0';
        in->at += VLM_WIRE_LATIN1_SIZE;
    }
    return message;
}
