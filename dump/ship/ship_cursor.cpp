/*
 * Encodes a --ship cursor into its fixed little-endian layout, with a keyed SipHash check over
 * every byte before it, decodes and verifies such bytes, and reads or replaces the cursor file.
 * dump_encode_cursor appends the fields in layout order and then the check. dump_decode_cursor
 * tests size, magic, version, URL length and check before it fills *out. dump_read_cursor reads
 * the file and feeds it to the decoder. dump_write_cursor hands the encoded bytes to
 * dump_output_write and moves its error into errno.
 */
#include "dump/ship/ship_cursor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dump/text/output_file.h"
#include "store/coding.h"
#include "store/name_fingerprint.h"

namespace {

// Compared with memcmp against the file's first eight bytes.
const char cursor_magic[8] = {'V', 'L', 'M', 'S', 'H', 'I', 'P', '\n'};

// The key of the cursor's digests, apart from the store's own hashes.
const unsigned char cursor_key[VLM_SIPHASH_KEY_SIZE] = {'v', 'l', 'm', '_', 'd', 'u', 'm', 'p',
                                                        '-', 's', 'h', 'i', 'p', '-', 'v', '1'};

// Writing through vlm_put_le64/le32 keeps the file's byte order the same on any host.
void put64(std::string *out, uint64_t value)
{
    unsigned char bytes[8];
    vlm_put_le64(bytes, value);
    out->append(reinterpret_cast<const char *>(bytes), 8);
}

void put32(std::string *out, uint32_t value)
{
    unsigned char bytes[4];
    vlm_put_le32(bytes, value);
    out->append(reinterpret_cast<const char *>(bytes), 4);
}

// No bounds check here: dump_decode_cursor tests the string's size before it reads any offset.
uint64_t get64(const std::string &in, size_t at)
{
    return vlm_get_le64(reinterpret_cast<const unsigned char *>(in.data()) + at);
}

uint32_t get32(const std::string &in, size_t at)
{
    return vlm_get_le32(reinterpret_cast<const unsigned char *>(in.data()) + at);
}

}  // namespace

uint64_t dump_cursor_digest(const void *bytes, size_t length)
{
    return vlm_siphash24(cursor_key, bytes, length);
}

std::string dump_encode_cursor(const dump_ship_cursor &cursor)
{
    // The order of these appends fixes the offsets that dump_decode_cursor reads. For a 20-byte
    // URL, the cursor is 72 + 20 + 8 = 100 bytes, and the check covers the first 92.
    std::string out(cursor_magic, sizeof cursor_magic);
    put32(&out, DUMP_CURSOR_VERSION);
    put32(&out, cursor.engine);
    put64(&out, cursor.device);
    put64(&out, cursor.inode);
    put64(&out, cursor.first_digest);
    put64(&out, cursor.position);
    put64(&out, cursor.pending);
    put64(&out, static_cast<uint64_t>(cursor.last_second));
    put32(&out, cursor.flags);
    put32(&out, static_cast<uint32_t>(cursor.url.size()));
    out += cursor.url;
    // The check is computed last, over the header and the URL already appended.
    put64(&out, dump_cursor_digest(out.data(), out.size()));
    return out;
}

bool dump_decode_cursor(const std::string &bytes, dump_ship_cursor *out)
{
    // The header plus eight bytes must be present before the version at offset 8 and the URL
    // length at offset 68 are read.
    if (bytes.size() < DUMP_CURSOR_HEADER_SIZE + 8 || memcmp(bytes.data(), cursor_magic, sizeof cursor_magic) != 0 ||
        get32(bytes, 8) != DUMP_CURSOR_VERSION)
        return false;
    const uint32_t url_length = get32(bytes, 68);
    // The size must match exactly. A 20-byte URL needs exactly 100 bytes, so a truncated or longer
    // file fails here, and so does an empty URL.
    if (url_length == 0 || url_length > DUMP_CURSOR_MAX_URL ||
        bytes.size() != DUMP_CURSOR_HEADER_SIZE + url_length + 8 ||
        get64(bytes, DUMP_CURSOR_HEADER_SIZE + url_length) !=
            dump_cursor_digest(bytes.data(), DUMP_CURSOR_HEADER_SIZE + url_length))
        return false;
    out->engine = get32(bytes, 12);
    out->device = get64(bytes, 16);
    out->inode = get64(bytes, 24);
    out->first_digest = get64(bytes, 32);
    out->position = get64(bytes, 40);
    out->pending = get64(bytes, 48);
    out->last_second = static_cast<int64_t>(get64(bytes, 56));
    out->flags = get32(bytes, 64);
    out->url.assign(bytes, DUMP_CURSOR_HEADER_SIZE, url_length);
    // *out is already filled when pending lies before position, yet the bytes are still rejected,
    // and dump_read_cursor then reports them as damaged.
    return out->pending >= out->position;
}

dump_cursor_read dump_read_cursor(const std::string &name, dump_ship_cursor *out)
{
    FILE *stream = fopen(name.c_str(), "rb");
    if (stream == nullptr)
        return errno == ENOENT ? DUMP_CURSOR_MISSING : DUMP_CURSOR_FAILED;
    // One byte beyond the largest cursor tells a file too long.
    std::string bytes(DUMP_CURSOR_HEADER_SIZE + DUMP_CURSOR_MAX_URL + 8 + 1, '\0');
    // A short read at end of file is normal; only ferror marks a failure.
    const size_t n = fread(&bytes[0], 1, bytes.size(), stream);
    const bool failed = ferror(stream) != 0;
    // errno is saved before fclose, which may change it, and is restored for the caller.
    const int error = errno;
    fclose(stream);
    if (failed) {
        errno = error;
        return DUMP_CURSOR_FAILED;
    }
    // A file of the maximal size plus one byte keeps that extra byte, so it fails the exact-size
    // test in decoding.
    bytes.resize(n);
    return dump_decode_cursor(bytes, out) ? DUMP_CURSOR_READ : DUMP_CURSOR_DAMAGED;
}

int dump_write_cursor(const std::string &name, const dump_ship_cursor &cursor)
{
    const int error = dump_output_write(name, dump_encode_cursor(cursor), DUMP_OUTPUT_STATE);
    if (error == 0)
        return 0;
    errno = error;  // a state file meets no other kind of file
    return 1;
}
