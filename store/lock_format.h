// The record a lock holder writes into the store's ".lck" file, right after
// creating it, so that a later run can tell who holds the store.
//
// Layout, 160 bytes, integers little-endian, texts zero-padded (a text that
// fills its field has no terminating zero):
//   0   magic      4 bytes  "VLK1"
//   4   pid        32-bit   process id of the holder
//   8   created    64-bit   signed seconds since 1970 when the lock was taken
//   16  boot id    40 bytes /proc/sys/kernel/random/boot_id of the holder's boot
//   56  host       64 bytes host name (gethostname)
//   120 program    40 bytes program name of the holder
// A file of any other length, or with another magic word, is not ours.
// The record is coded and decoded byte by byte; no structure is ever written.
#ifndef VLM_LOCK_FORMAT_H
#define VLM_LOCK_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/coding.h"
#include "store/store_format.h"

enum : size_t {
    VLM_LOCK_MAGIC_SIZE = 4,
    VLM_LOCK_PID_SIZE = 4,
    VLM_LOCK_TIME_SIZE = 8,
    VLM_LOCK_BOOT_ID_SIZE = 40,
    VLM_LOCK_HOST_SIZE = 64,
    VLM_LOCK_PROGRAM_SIZE = 40,

    VLM_LOCK_MAGIC_AT = 0,
    VLM_LOCK_PID_AT = VLM_LOCK_MAGIC_AT + VLM_LOCK_MAGIC_SIZE,
    VLM_LOCK_TIME_AT = VLM_LOCK_PID_AT + VLM_LOCK_PID_SIZE,
    VLM_LOCK_BOOT_ID_AT = VLM_LOCK_TIME_AT + VLM_LOCK_TIME_SIZE,
    VLM_LOCK_HOST_AT = VLM_LOCK_BOOT_ID_AT + VLM_LOCK_BOOT_ID_SIZE,
    VLM_LOCK_PROGRAM_AT = VLM_LOCK_HOST_AT + VLM_LOCK_HOST_SIZE,
    VLM_LOCK_RECORD_SIZE = VLM_LOCK_PROGRAM_AT + VLM_LOCK_PROGRAM_SIZE,
};
static_assert(VLM_LOCK_TIME_AT % 8 == 0, "the time stands on an 8-byte boundary");
static_assert(VLM_LOCK_RECORD_SIZE == 160, "a lock record is 160 bytes");

// The magic word that opens every lock record of this store.
constexpr unsigned char vlm_lock_magic[VLM_LOCK_MAGIC_SIZE] = {'V', 'L', 'K', '1'};

// A decoded lock record; texts are zero-terminated copies of the fields.
struct vlm_lock_record {
    uint32_t pid = 0;
    int64_t created = 0;
    char boot_id[VLM_LOCK_BOOT_ID_SIZE + 1] = {};
    char host[VLM_LOCK_HOST_SIZE + 1] = {};
    char program[VLM_LOCK_PROGRAM_SIZE + 1] = {};
};

// Copies text into a field of size bytes, cut to fit and zero-padded.
inline void vlm_put_lock_text(unsigned char *dst, size_t size, const char *text)
{
    memset(dst, 0, size);
    const size_t length = text == nullptr ? 0 : strnlen(text, size);
    memcpy(dst, text == nullptr ? "" : text, length);
}

// Codes record into the VLM_LOCK_RECORD_SIZE bytes at dst.
inline void vlm_encode_lock_record(const vlm_lock_record &record, unsigned char *dst)
{
    memcpy(dst + VLM_LOCK_MAGIC_AT, vlm_lock_magic, VLM_LOCK_MAGIC_SIZE);
    vlm_put_le32(dst + VLM_LOCK_PID_AT, record.pid);
    vlm_put_le64(dst + VLM_LOCK_TIME_AT, static_cast<uint64_t>(record.created));
    vlm_put_lock_text(dst + VLM_LOCK_BOOT_ID_AT, VLM_LOCK_BOOT_ID_SIZE, record.boot_id);
    vlm_put_lock_text(dst + VLM_LOCK_HOST_AT, VLM_LOCK_HOST_SIZE, record.host);
    vlm_put_lock_text(dst + VLM_LOCK_PROGRAM_AT, VLM_LOCK_PROGRAM_SIZE, record.program);
}

// Decodes the size bytes of a lock file. True when they are exactly one
// record of ours, which is then stored in *record; false otherwise.
inline bool vlm_decode_lock_record(const unsigned char *src, size_t size, vlm_lock_record *record)
{
    if (size != VLM_LOCK_RECORD_SIZE || memcmp(src + VLM_LOCK_MAGIC_AT, vlm_lock_magic, VLM_LOCK_MAGIC_SIZE) != 0)
        return false;
    *record = vlm_lock_record();
    record->pid = vlm_get_le32(src + VLM_LOCK_PID_AT);
    record->created = static_cast<int64_t>(vlm_get_le64(src + VLM_LOCK_TIME_AT));
    memcpy(record->boot_id, src + VLM_LOCK_BOOT_ID_AT, VLM_LOCK_BOOT_ID_SIZE);
    memcpy(record->host, src + VLM_LOCK_HOST_AT, VLM_LOCK_HOST_SIZE);
    memcpy(record->program, src + VLM_LOCK_PROGRAM_AT, VLM_LOCK_PROGRAM_SIZE);
    return true;
}

#endif
