// On-disk layout of a store's key table, "<metric>.<user>.<count>.keys": a
// cache beside the index (store_format.h) that finds a file key's index
// entry, and the fingerprints (name_fingerprint.h) of the names stored
// under that key, without reading the whole index. It can always be rebuilt
// from the index and the names catalogue, so any doubt about it (a check
// that fails, another index, a size that does not match) throws it away.
//
// Layout, integers little-endian, no structure ever written as such:
//
// Header, 88 bytes:
//   0   magic          8 bytes  "VLMKEYS1"
//   8   version        32-bit   2 (see "Older tables" below)
//   12  slot count     32-bit   a power of two, at least 16
//   16  used slots     64-bit   slots that hold a key, or more: a slot is
//                               counted before it is written, so a run
//                               killed in between leaves one too many
//                               (exact again once the table is written
//                               afresh)
//   24  index device   64-bit   st_dev of the index the table describes
//   32  index inode    64-bit   st_ino of that index (a rename over the
//                               index gives another inode)
//   40  index length   64-bit   bytes of whole index entries described
//   48  names length   64-bit   bytes of the names catalogue whose lines
//                               the table holds (up to the end of a whole
//                               line): a catalogue that grew past it has
//                               names the table has yet to take in
//   56  index stamp    64-bit   the modification time (nanoseconds since the
//                               epoch) the last writer of the table gave the
//                               index, or 0 for none (see below)
//   64  keys digest    64-bit   vlm_keys_digest_step over the keys of the
//                               described entries, in entry order
//   72  first key      32-bit   the key of the first described entry (0
//                               when none)
//   76  last key       32-bit   the key of the last described entry (0 when
//                               none)
//   80  header check   64-bit   vlm_keys_check_hash of the 80 bytes before
//
// Slots, 24 bytes each, from byte 88 on (the file is exactly
// 88 + 24 * slot count bytes):
//   0   key            32-bit   file key
//   4   entry + 1      32-bit   the key's index entry number plus one;
//                               0 for an empty slot (key and fingerprint 0)
//   8   fingerprint    64-bit   fingerprint of one name of the key; 0 when
//                               the name is not known
//   16  slot check     64-bit   vlm_keys_check_hash of the 16 bytes before
//                               and the slot's number (64-bit), so that a
//                               slot moved to another place fails its check
//
// Open addressing with linear probing: a key's slots follow its home slot
// (vlm_keys_home_slot), wrapping at the end, before the first empty slot. A
// key stored under several names has one slot per name, each with the same
// entry number. At most half of the slots are used: an insertion that would
// pass that writes the table afresh with twice the slots.
//
// Trusting the table. A table that says a key is absent makes the add append
// a second entry for it if it is wrong, so "the index is the one described"
// must hold beyond doubt. The device, inode and length are not enough: an
// index removed and made again by hand often gets the freed inode number
// back, and may be as long. So:
// 1. Each writer of the table, once its index writes are done, sets the
//    index's modification time to the fine-grained clock's now (futimens)
//    and records it, as read back, as the index stamp. Any later write to
//    the index by anyone sets the time again, from the kernel's coarse clock,
//    which all but never gives that same nanosecond; copying the file keeps
//    the copy's own time. A file system that does not keep the nanoseconds
//    gives back another time, and a writer that does not own the index may
//    not set its times (EPERM): the stamp is then 0.
// 2. A table whose stamp is the index's modification time, whose described
//    length is the index's whole length, and whose first and last keys are
//    those of the index's first and last entries (two reads of 4 bytes), is
//    trusted as it stands. The keys catch a writer that rewrote the index
//    in place at the same length with other keys and then set its
//    modification time back to the stamp: a forgery, but one that would
//    make the next add append a second entry for a key the index holds.
//    Keys are written once, when their entry is appended, so the two keys
//    change only with the described length (an entry's offset is rewritten
//    by every add of its key; it is not part of the sample).
// 3. Otherwise (a writer that does not keep the table, a run killed between
//    its index write and its table write, an index put back or made anew)
//    the described entries are read again and their keys' digest, and the
//    first and last keys, must be the recorded ones: then only entries were
//    appended, and the table catches up with them; else it is rebuilt (a
//    table whose end keys alone are wrong too, which the stamp could never
//    trust again). This costs a read of the index, as the scan did, and
//    only after such a write.
//    The end keys are a sample: a rewrite between them under a forged
//    stamp is not seen, but an entry the table gives is always read back
//    and must hold its key (key_lookup.h).
//
// Older tables. A table of version 1 (an 80-byte header without the first
// and last keys) is never trusted: its open fails as a stale table's does
// (ESTALE), so the next add writes it afresh once, and vlm_dump --check,
// which says nothing of a stale table, says nothing of it either.
#ifndef VLM_STORE_KEY_TABLE_FORMAT_H
#define VLM_STORE_KEY_TABLE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/coding.h"
#include "store/lock_format.h"
#include "store/name_fingerprint.h"
#include "store/store_format.h"

enum : size_t {
    VLM_KEYS_MAGIC_SIZE = 8,
    VLM_KEYS_VERSION = 2,
    VLM_KEYS_OLDER_VERSION = 1,  // without the first and last keys: rebuilt, never read
    VLM_KEYS_MIN_SLOTS = 16,
    // The largest slot count (a 48 GiB file): room at half load for every
    // entry of a 4 GiB index (2^29) and more names besides.
    VLM_KEYS_MAX_SLOTS = size_t(1) << 31,

    VLM_KEYS_MAGIC_AT = 0,
    VLM_KEYS_VERSION_AT = VLM_KEYS_MAGIC_AT + VLM_KEYS_MAGIC_SIZE,
    VLM_KEYS_SLOT_COUNT_AT = VLM_KEYS_VERSION_AT + 4,
    VLM_KEYS_USED_AT = VLM_KEYS_SLOT_COUNT_AT + 4,
    VLM_KEYS_DEVICE_AT = VLM_KEYS_USED_AT + 8,
    VLM_KEYS_INODE_AT = VLM_KEYS_DEVICE_AT + 8,
    VLM_KEYS_INDEX_LENGTH_AT = VLM_KEYS_INODE_AT + 8,
    VLM_KEYS_NAMES_LENGTH_AT = VLM_KEYS_INDEX_LENGTH_AT + 8,
    VLM_KEYS_STAMP_AT = VLM_KEYS_NAMES_LENGTH_AT + 8,
    VLM_KEYS_DIGEST_AT = VLM_KEYS_STAMP_AT + 8,
    VLM_KEYS_FIRST_KEY_AT = VLM_KEYS_DIGEST_AT + 8,
    VLM_KEYS_LAST_KEY_AT = VLM_KEYS_FIRST_KEY_AT + 4,
    VLM_KEYS_HEADER_CHECK_AT = VLM_KEYS_LAST_KEY_AT + 4,
    VLM_KEYS_HEADER_SIZE = VLM_KEYS_HEADER_CHECK_AT + 8,

    VLM_KEYS_SLOT_KEY_AT = 0,
    VLM_KEYS_SLOT_ENTRY_AT = VLM_KEYS_SLOT_KEY_AT + 4,
    VLM_KEYS_SLOT_FINGERPRINT_AT = VLM_KEYS_SLOT_ENTRY_AT + 4,
    VLM_KEYS_SLOT_CHECK_AT = VLM_KEYS_SLOT_FINGERPRINT_AT + 8,
    VLM_KEYS_SLOT_SIZE = VLM_KEYS_SLOT_CHECK_AT + 8,

    // Slots read at once while probing.
    VLM_KEYS_PROBE_SLOTS = 8,
};
static_assert(VLM_KEYS_HEADER_SIZE == 88, "the header is 88 bytes");
static_assert(VLM_KEYS_SLOT_SIZE == 24, "a slot is 24 bytes");
static_assert(VLM_KEYS_HEADER_CHECK_AT == 80, "the header check covers the 80 bytes before it");
static_assert(VLM_KEYS_HEADER_CHECK_AT % 8 == 0, "the header check is aligned");
static_assert(VLM_KEYS_USED_AT % 8 == 0 && VLM_KEYS_SLOT_CHECK_AT % 8 == 0, "64-bit fields are aligned");
static_assert((VLM_KEYS_MIN_SLOTS & (VLM_KEYS_MIN_SLOTS - 1)) == 0, "slot counts are powers of two");

// The magic bytes that open every key table of this store.
constexpr unsigned char vlm_keys_magic[VLM_KEYS_MAGIC_SIZE] = {'V', 'L', 'M', 'K', 'E', 'Y', 'S', '1'};

// A decoded header.
struct vlm_keys_header {
    uint32_t slot_count = 0;
    uint64_t used = 0;
    uint64_t index_device = 0;
    uint64_t index_inode = 0;
    uint64_t index_length = 0;
    uint64_t names_length = 0;
    uint64_t index_stamp = 0;
    uint64_t keys_digest = 0;
    uint32_t first_key = 0;  // of the first described entry; 0 when none
    uint32_t last_key = 0;   // of the last described entry; 0 when none
};

// A decoded slot; entry is the entry number plus one (0: empty).
struct vlm_keys_slot {
    uint32_t key = 0;
    uint32_t entry = 0;
    uint64_t fingerprint = 0;
};

// Bytes of a table file of slot_count slots.
inline uint64_t vlm_keys_file_size(uint64_t slot_count)
{
    return VLM_KEYS_HEADER_SIZE + VLM_KEYS_SLOT_SIZE * slot_count;
}

// Byte position of slot number slot.
inline uint64_t vlm_keys_slot_position(uint64_t slot)
{
    return VLM_KEYS_HEADER_SIZE + VLM_KEYS_SLOT_SIZE * slot;
}

// Whether used slots of slot_count keep the load at most one half.
inline bool vlm_keys_load_fits(uint64_t used, uint64_t slot_count)
{
    return used <= slot_count / 2;
}

// The slot where key's probe begins in a table of slot_count slots (a power
// of two): the key's bits mixed (file keys differ mostly in a few bits and
// always end in a 0 bit) and cut to the table.
inline uint32_t vlm_keys_home_slot(uint32_t key, uint32_t slot_count)
{
    uint64_t h = key;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h) & (slot_count - 1);
}

// The keys digest of entries up to and including one of key, given the
// digest of the entries before it (0 for none): depends on every key and
// on their order.
inline uint64_t vlm_keys_digest_step(uint64_t digest, uint32_t key)
{
    uint64_t h = (digest ^ key) + 0x9e3779b97f4a7c15ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// Codes header into the VLM_KEYS_HEADER_SIZE bytes at dst, check included.
inline void vlm_encode_keys_header(const vlm_keys_header &header, unsigned char *dst)
{
    memcpy(dst + VLM_KEYS_MAGIC_AT, vlm_keys_magic, VLM_KEYS_MAGIC_SIZE);
    vlm_put_le32(dst + VLM_KEYS_VERSION_AT, VLM_KEYS_VERSION);
    vlm_put_le32(dst + VLM_KEYS_SLOT_COUNT_AT, header.slot_count);
    vlm_put_le64(dst + VLM_KEYS_USED_AT, header.used);
    vlm_put_le64(dst + VLM_KEYS_DEVICE_AT, header.index_device);
    vlm_put_le64(dst + VLM_KEYS_INODE_AT, header.index_inode);
    vlm_put_le64(dst + VLM_KEYS_INDEX_LENGTH_AT, header.index_length);
    vlm_put_le64(dst + VLM_KEYS_NAMES_LENGTH_AT, header.names_length);
    vlm_put_le64(dst + VLM_KEYS_STAMP_AT, header.index_stamp);
    vlm_put_le64(dst + VLM_KEYS_DIGEST_AT, header.keys_digest);
    vlm_put_le32(dst + VLM_KEYS_FIRST_KEY_AT, header.first_key);
    vlm_put_le32(dst + VLM_KEYS_LAST_KEY_AT, header.last_key);
    vlm_put_le64(dst + VLM_KEYS_HEADER_CHECK_AT, vlm_keys_check_hash(dst, VLM_KEYS_HEADER_CHECK_AT));
}

// Whether the bytes at src (at least VLM_KEYS_MAGIC_SIZE + 4) open a table of
// the older version, which is rebuilt instead of read.
inline bool vlm_keys_older_version(const unsigned char *src)
{
    return memcmp(src + VLM_KEYS_MAGIC_AT, vlm_keys_magic, VLM_KEYS_MAGIC_SIZE) == 0 &&
           vlm_get_le32(src + VLM_KEYS_VERSION_AT) == VLM_KEYS_OLDER_VERSION;
}

// Decodes the VLM_KEYS_HEADER_SIZE bytes at src. True when they are a header
// of ours (of this version) whose check holds, whose slot count is a power of two from
// VLM_KEYS_MIN_SLOTS to VLM_KEYS_MAX_SLOTS, whose used count keeps the load
// at most one half and whose index length holds whole entries; then stored
// in *header.
inline bool vlm_decode_keys_header(const unsigned char *src, vlm_keys_header *header)
{
    if (memcmp(src + VLM_KEYS_MAGIC_AT, vlm_keys_magic, VLM_KEYS_MAGIC_SIZE) != 0 ||
        vlm_get_le32(src + VLM_KEYS_VERSION_AT) != VLM_KEYS_VERSION ||
        vlm_get_le64(src + VLM_KEYS_HEADER_CHECK_AT) != vlm_keys_check_hash(src, VLM_KEYS_HEADER_CHECK_AT))
        return false;
    vlm_keys_header h;
    h.slot_count = vlm_get_le32(src + VLM_KEYS_SLOT_COUNT_AT);
    h.used = vlm_get_le64(src + VLM_KEYS_USED_AT);
    h.index_device = vlm_get_le64(src + VLM_KEYS_DEVICE_AT);
    h.index_inode = vlm_get_le64(src + VLM_KEYS_INODE_AT);
    h.index_length = vlm_get_le64(src + VLM_KEYS_INDEX_LENGTH_AT);
    h.names_length = vlm_get_le64(src + VLM_KEYS_NAMES_LENGTH_AT);
    h.index_stamp = vlm_get_le64(src + VLM_KEYS_STAMP_AT);
    h.keys_digest = vlm_get_le64(src + VLM_KEYS_DIGEST_AT);
    h.first_key = vlm_get_le32(src + VLM_KEYS_FIRST_KEY_AT);
    h.last_key = vlm_get_le32(src + VLM_KEYS_LAST_KEY_AT);
    if (h.slot_count < VLM_KEYS_MIN_SLOTS || h.slot_count > VLM_KEYS_MAX_SLOTS ||
        (h.slot_count & (h.slot_count - 1)) != 0 || !vlm_keys_load_fits(h.used, h.slot_count) ||
        h.index_length % VLM_INDEX_ENTRY_SIZE != 0)
        return false;
    *header = h;
    return true;
}

// The check of slot as it stands at slot number number.
inline uint64_t vlm_keys_slot_check(const vlm_keys_slot &slot, uint64_t number)
{
    unsigned char bytes[VLM_KEYS_SLOT_CHECK_AT + 8];
    vlm_put_le32(bytes + VLM_KEYS_SLOT_KEY_AT, slot.key);
    vlm_put_le32(bytes + VLM_KEYS_SLOT_ENTRY_AT, slot.entry);
    vlm_put_le64(bytes + VLM_KEYS_SLOT_FINGERPRINT_AT, slot.fingerprint);
    vlm_put_le64(bytes + VLM_KEYS_SLOT_CHECK_AT, number);
    return vlm_keys_check_hash(bytes, sizeof bytes);
}

// Codes slot, standing at slot number number, into the VLM_KEYS_SLOT_SIZE
// bytes at dst, check included.
inline void vlm_encode_keys_slot(const vlm_keys_slot &slot, uint64_t number, unsigned char *dst)
{
    vlm_put_le32(dst + VLM_KEYS_SLOT_KEY_AT, slot.key);
    vlm_put_le32(dst + VLM_KEYS_SLOT_ENTRY_AT, slot.entry);
    vlm_put_le64(dst + VLM_KEYS_SLOT_FINGERPRINT_AT, slot.fingerprint);
    vlm_put_le64(dst + VLM_KEYS_SLOT_CHECK_AT, vlm_keys_slot_check(slot, number));
}

// Decodes the slot at src, read from slot number number. True when its check
// holds and an empty slot holds no key or fingerprint; then stored in *slot.
inline bool vlm_decode_keys_slot(const unsigned char *src, uint64_t number, vlm_keys_slot *slot)
{
    vlm_keys_slot s;
    s.key = vlm_get_le32(src + VLM_KEYS_SLOT_KEY_AT);
    s.entry = vlm_get_le32(src + VLM_KEYS_SLOT_ENTRY_AT);
    s.fingerprint = vlm_get_le64(src + VLM_KEYS_SLOT_FINGERPRINT_AT);
    if (vlm_get_le64(src + VLM_KEYS_SLOT_CHECK_AT) != vlm_keys_slot_check(s, number) ||
        (s.entry == 0 && (s.key != 0 || s.fingerprint != 0)))
        return false;
    *slot = s;
    return true;
}

#endif
