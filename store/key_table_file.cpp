#include "store/key_table_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/coding.h"
#include "store/index_entries.h"
#include "store/key_map.h"
#include "store/names_catalogue.h"
#include "store/store_io.h"

namespace {

// Slots read or written at once by the passes over a whole table.
const size_t BLOCK_SLOTS = 4096;

// Writes length bytes at position whole. 0 or an error number.
int write_exact(int fd, const void *bytes, size_t length, uint64_t position)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = pwrite(fd, p + done, length - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int fail(int error_number)
{
    errno = error_number;
    return 1;
}

// The length of the index's whole entries.
uint64_t whole_entries_length(const struct stat &index)
{
    const uint64_t size = index.st_size < 0 ? 0 : static_cast<uint64_t>(index.st_size);
    return size - size % VLM_INDEX_ENTRY_SIZE;
}

// The modification time of st in nanoseconds since the epoch, as the index
// stamp holds it.
uint64_t modification_stamp(const struct stat &st)
{
    return static_cast<uint64_t>(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

// The keys digest of the first length bytes of the index open as fd (whole
// entries), and the keys of the first and last of them (0 when none). 0 or
// an error number.
int digest_of_entries(int fd, uint64_t length, uint64_t *digest, uint32_t *first, uint32_t *last)
{
    *digest = 0;
    *first = *last = 0;
    unsigned char *block = static_cast<unsigned char *>(malloc(VLM_INDEX_SCAN_BLOCK));
    int error_number = block == nullptr ? ENOMEM : 0;
    for (uint64_t start = 0; error_number == 0 && start < length; start += VLM_INDEX_SCAN_BLOCK) {
        const size_t n =
            static_cast<size_t>(length - start < VLM_INDEX_SCAN_BLOCK ? length - start : VLM_INDEX_SCAN_BLOCK);
        error_number = vlm_read_exact(fd, block, n, start);
        for (size_t at = 0; error_number == 0 && at < n; at += VLM_INDEX_ENTRY_SIZE) {
            *last = vlm_get_le32(block + at);
            if (start + at == 0)
                *first = *last;
            *digest = vlm_keys_digest_step(*digest, *last);
        }
    }
    free(block);
    return error_number;
}

// The keys of the first and last of the first length bytes of the index
// open as fd (whole entries, at least one): two reads of 4 bytes, one when
// the index holds a single entry. 0 or an error number.
int read_end_keys(int fd, uint64_t length, uint32_t *first, uint32_t *last)
{
    unsigned char bytes[VLM_WORD_SIZE];
    if (const int error_number = vlm_read_exact(fd, bytes, sizeof bytes, 0))
        return error_number;
    *first = *last = vlm_get_le32(bytes);
    if (length == VLM_INDEX_ENTRY_SIZE)
        return 0;
    if (const int error_number = vlm_read_exact(fd, bytes, sizeof bytes, length - VLM_INDEX_ENTRY_SIZE))
        return error_number;
    *last = vlm_get_le32(bytes);
    return 0;
}

// Records in header that an entry of key was appended after its described
// entries (the described length not yet grown by it).
void note_appended_key(vlm_keys_header *header, uint32_t key)
{
    if (header->index_length == 0)
        header->first_key = key;
    header->last_key = key;
}

// Reads and decodes the header of the open table into table->header, unless
// the header in memory is the file's already (read at the open or written
// whole since, under the store's lock); a header whose slot count changed
// since the open is damage. 0 or an error number.
int reread_header(vlm_keys_table *table)
{
    if (table->header_current)
        return 0;
    unsigned char bytes[VLM_KEYS_HEADER_SIZE];
    if (const int error_number = vlm_read_exact(table->fd, bytes, sizeof bytes, 0))
        return error_number;
    vlm_keys_header header;
    if (!vlm_decode_keys_header(bytes, &header) || header.slot_count != table->header.slot_count)
        return EBADMSG;
    table->header = header;
    table->header_current = true;
    return 0;
}

// Writes the header from table->header: the file's header is then the one in
// memory; a failed write may leave a torn one, read again before the next
// use. 0 or an error number.
int write_header(vlm_keys_table *table)
{
    unsigned char bytes[VLM_KEYS_HEADER_SIZE];
    vlm_encode_keys_header(table->header, bytes);
    const int error_number = write_exact(table->fd, bytes, sizeof bytes, 0);
    table->header_current = error_number == 0;
    return error_number;
}

// What the probe of one key found.
struct probe_result {
    uint32_t empty = 0;          // the empty slot that ended the probe
    size_t names = 0;            // slots of the key
    uint32_t entry = 0;          // their entry number + 1
    bool has_fingerprint = false;  // one of them holds the fingerprint looked for
    bool has_unknown = false;    // one of them holds an unknown name
    uint32_t unknown_slot = 0;   // the first such
    uint64_t listed[VLM_KEYS_LISTED_NAMES] = {};
};

// Takes slot (at number) into result when it is one of key's. false when
// the key's slots disagree on its entry (damage).
bool take_slot(probe_result *result, const vlm_keys_slot &slot, uint32_t number, uint32_t key,
               uint64_t fingerprint)
{
    if (slot.key != key)
        return true;
    if (result->names > 0 && slot.entry != result->entry)
        return false;
    result->entry = slot.entry;
    if (result->names < VLM_KEYS_LISTED_NAMES)
        result->listed[result->names] = slot.fingerprint;
    ++result->names;
    if (fingerprint != 0 && slot.fingerprint == fingerprint)
        result->has_fingerprint = true;
    if (slot.fingerprint == 0 && !result->has_unknown) {
        result->has_unknown = true;
        result->unknown_slot = number;
    }
    return true;
}

// Walks key's slots in the file from its home slot to the first empty slot,
// VLM_KEYS_PROBE_SLOTS at a time. 0 or an error number (EBADMSG for a slot
// whose check fails, slots that disagree, or a table without an empty slot).
int probe_file(const vlm_keys_table *table, uint32_t key, uint64_t fingerprint, probe_result *result)
{
    *result = probe_result();
    const uint32_t count = table->header.slot_count;
    uint32_t number = vlm_keys_home_slot(key, count);
    unsigned char bytes[VLM_KEYS_PROBE_SLOTS * VLM_KEYS_SLOT_SIZE];
    for (uint64_t seen = 0; seen < count;) {
        // A group stops at the end of the table; the next starts at slot 0.
        const uint32_t group = static_cast<uint32_t>(
            count - number < VLM_KEYS_PROBE_SLOTS ? count - number : uint32_t(VLM_KEYS_PROBE_SLOTS));
        if (const int error_number =
                vlm_read_exact(table->fd, bytes, group * VLM_KEYS_SLOT_SIZE, vlm_keys_slot_position(number)))
            return error_number;
        for (uint32_t i = 0; i < group; ++i, ++seen) {
            vlm_keys_slot slot;
            if (!vlm_decode_keys_slot(bytes + i * VLM_KEYS_SLOT_SIZE, number + i, &slot))
                return EBADMSG;
            if (slot.entry == 0) {
                result->empty = number + i;
                return 0;
            }
            if (!take_slot(result, slot, number + i, key, fingerprint))
                return EBADMSG;
        }
        number = (number + group) & (count - 1);
    }
    return EBADMSG;
}

// A table held in memory while it is written afresh: slots decoded, the
// same probing as in the file.
struct memory_table {
    vlm_keys_slot *slots = nullptr;
    uint32_t count = 0;
    uint64_t used = 0;
};

void free_memory_table(memory_table *t)
{
    free(t->slots);
    *t = memory_table();
}

// An empty table of count slots. 0 or ENOMEM.
int make_memory_table(memory_table *t, uint64_t count)
{
    *t = memory_table();
    t->slots = static_cast<vlm_keys_slot *>(calloc(count, sizeof(vlm_keys_slot)));
    if (t->slots == nullptr)
        return ENOMEM;
    t->count = static_cast<uint32_t>(count);
    return 0;
}

// Places slot at its probe's first empty slot; the table has room.
void place(memory_table *t, const vlm_keys_slot &slot)
{
    uint32_t i = vlm_keys_home_slot(slot.key, t->count);
    while (t->slots[i].entry != 0)
        i = (i + 1) & (t->count - 1);
    t->slots[i] = slot;
    ++t->used;
}

// Doubles the slots of t. 0, or ENOMEM or EFBIG with t as it was.
int grow_memory_table(memory_table *t)
{
    if (t->count >= VLM_KEYS_MAX_SLOTS)
        return EFBIG;
    memory_table bigger;
    if (make_memory_table(&bigger, uint64_t(t->count) * 2) != 0)
        return ENOMEM;
    for (uint32_t i = 0; i < t->count; ++i)
        if (t->slots[i].entry != 0)
            place(&bigger, t->slots[i]);
    free_memory_table(t);
    *t = bigger;
    return 0;
}

// Inserts as vlm_keys_insert does (entry is the entry number + 1), growing
// the table when it would pass half load. 0, or EINVAL (key at another
// entry), ENOMEM or EFBIG.
int memory_insert(memory_table *t, uint32_t key, uint32_t entry, uint64_t fingerprint)
{
    probe_result found;
    uint32_t i = vlm_keys_home_slot(key, t->count);
    for (; t->slots[i].entry != 0; i = (i + 1) & (t->count - 1))
        if (!take_slot(&found, t->slots[i], i, key, fingerprint))
            return EINVAL;
    if (found.names > 0 && found.entry != entry)
        return EINVAL;
    if (found.names > 0 && (fingerprint == 0 || found.has_fingerprint))
        return 0;
    if (found.has_unknown) {
        t->slots[found.unknown_slot].fingerprint = fingerprint;
        return 0;
    }
    if (!vlm_keys_load_fits(t->used + 1, t->count))
        if (const int error_number = grow_memory_table(t))
            return error_number;
    vlm_keys_slot slot;
    slot.key = key;
    slot.entry = entry;
    slot.fingerprint = fingerprint;
    place(t, slot);
    return 0;
}

// Writes header and the slots of t to a temporary beside keys_name with
// model's owner, group and mode, and renames it over keys_name. 0 or an
// error number (keys_name left as it was).
int write_table(const char *keys_name, const char *model, vlm_keys_header header, const memory_table &t)
{
    header.slot_count = t.count;
    header.used = t.used;
    vlm_replacement replacement;
    if (vlm_begin_replacement(keys_name, model, &replacement) != 0)
        return errno;
    unsigned char *block = static_cast<unsigned char *>(malloc(BLOCK_SLOTS * VLM_KEYS_SLOT_SIZE));
    int error_number = block == nullptr ? ENOMEM : 0;
    if (error_number == 0) {
        unsigned char bytes[VLM_KEYS_HEADER_SIZE];
        vlm_encode_keys_header(header, bytes);
        error_number = vlm_write_whole(replacement.fd, bytes, sizeof bytes);
    }
    for (uint64_t start = 0; error_number == 0 && start < t.count; start += BLOCK_SLOTS) {
        const uint64_t n = t.count - start < BLOCK_SLOTS ? t.count - start : BLOCK_SLOTS;
        for (uint64_t i = 0; i < n; ++i)
            vlm_encode_keys_slot(t.slots[start + i], start + i, block + i * VLM_KEYS_SLOT_SIZE);
        error_number = vlm_write_whole(replacement.fd, block, n * VLM_KEYS_SLOT_SIZE);
    }
    free(block);
    if (vlm_end_replacement(&replacement, keys_name, error_number == 0) != 0 && error_number == 0)
        error_number = errno != 0 ? errno : EIO;
    return error_number;
}

// Reads every slot of the open table into t (of the table's slot count). 0
// or an error number (EBADMSG for a slot whose check fails).
int read_all_slots(const vlm_keys_table *table, memory_table *t)
{
    if (const int error_number = make_memory_table(t, table->header.slot_count))
        return error_number;
    unsigned char *block = static_cast<unsigned char *>(malloc(BLOCK_SLOTS * VLM_KEYS_SLOT_SIZE));
    int error_number = block == nullptr ? ENOMEM : 0;
    for (uint64_t start = 0; error_number == 0 && start < t->count; start += BLOCK_SLOTS) {
        const uint64_t n = t->count - start < BLOCK_SLOTS ? t->count - start : BLOCK_SLOTS;
        error_number = vlm_read_exact(table->fd, block, n * VLM_KEYS_SLOT_SIZE, vlm_keys_slot_position(start));
        for (uint64_t i = 0; error_number == 0 && i < n; ++i) {
            if (!vlm_decode_keys_slot(block + i * VLM_KEYS_SLOT_SIZE, start + i, &t->slots[start + i]))
                error_number = EBADMSG;
            else if (t->slots[start + i].entry != 0)
                ++t->used;
        }
    }
    free(block);
    if (error_number != 0)
        free_memory_table(t);
    return error_number;
}

// Opens keys_name for reading and writing as a store file that nobody else
// links. A descriptor, or -1 with errno set.
int open_table_file(const char *keys_name, struct stat *st)
{
    const int fd = vlm_open_regular(keys_name, O_RDWR | O_NOFOLLOW, 0666, st);
    if (fd >= 0 && st->st_nlink != 1) {
        close(fd);
        errno = EMLINK;
        return -1;
    }
    return fd;
}

// Writes the table afresh with twice its slots and slot added, renames it
// over table->name and opens the new file into table. 0 or an error number.
int grow_file(vlm_keys_table *table, const vlm_keys_slot &slot)
{
    memory_table t;
    if (const int error_number = read_all_slots(table, &t))
        return error_number;
    // The new file counts its slots exactly.
    int error_number = t.used <= table->header.used ? grow_memory_table(&t) : EBADMSG;
    if (error_number == 0)
        place(&t, slot);
    if (error_number == 0)
        error_number = write_table(table->name, table->name, table->header, t);
    vlm_keys_header header = table->header;
    header.slot_count = t.count;
    header.used = t.used;
    free_memory_table(&t);
    if (error_number != 0)
        return error_number;
    struct stat st;
    const int fd = open_table_file(table->name, &st);
    if (fd < 0)
        return errno;
    close(table->fd);
    table->fd = fd;
    table->header = header;
    return 0;
}

// vlm_keys_insert on a table whose header has been read: the slot, then
// the header. While catching up, a key already there at an earlier entry
// keeps it (the first entry of a key wins) and the header is left to the
// caller. 0 or an error number, table->header as before after a failure.
int insert_slot(vlm_keys_table *table, uint32_t key, uint32_t entry, uint64_t fingerprint, bool catching_up)
{
    const uint64_t described = table->header.index_length / VLM_INDEX_ENTRY_SIZE;
    if (entry > described || entry == UINT32_MAX)
        return EINVAL;
    probe_result found;
    if (const int error_number = probe_file(table, key, fingerprint, &found))
        return error_number;
    bool new_name = true;
    if (found.names > 0) {
        if (found.entry != entry + 1 && !(catching_up && found.entry < entry + 1))
            return EINVAL;
        new_name = found.entry == entry + 1 && fingerprint != 0 && !found.has_fingerprint;
    }
    const vlm_keys_header before = table->header;
    if (entry == described) {
        note_appended_key(&table->header, key);
        table->header.index_length += VLM_INDEX_ENTRY_SIZE;
        table->header.keys_digest = vlm_keys_digest_step(table->header.keys_digest, key);
    }
    int error_number = 0;
    if (new_name) {
        vlm_keys_slot slot;
        slot.key = key;
        slot.entry = entry + 1;
        slot.fingerprint = fingerprint;
        // A known name takes the place of the key's unknown one.
        const bool adds = !found.has_unknown;
        const uint32_t number = adds ? found.empty : found.unknown_slot;
        if (adds && !vlm_keys_load_fits(table->header.used + 1, table->header.slot_count)) {
            // The new file is whole, its header included.
            error_number = grow_file(table, slot);
            if (error_number != 0)
                table->header = before;
            table->header_current = error_number == 0;
            return error_number;
        }
        // A slot is counted before it is written, in a header that still
        // describes only entries whose slots are written: a run killed in
        // between leaves the count one too high (the table grows a little
        // early), never too low and never a described entry without a slot.
        if (adds) {
            vlm_keys_header counted = before;
            ++counted.used;
            unsigned char header_bytes[VLM_KEYS_HEADER_SIZE];
            vlm_encode_keys_header(counted, header_bytes);
            error_number = write_exact(table->fd, header_bytes, sizeof header_bytes, 0);
            // The file's header is now the counted one: read again unless
            // the header written below replaces it.
            table->header_current = false;
        }
        unsigned char bytes[VLM_KEYS_SLOT_SIZE];
        vlm_encode_keys_slot(slot, number, bytes);
        if (error_number == 0)
            error_number = write_exact(table->fd, bytes, sizeof bytes, vlm_keys_slot_position(number));
        if (adds)
            ++table->header.used;
    }
    const bool header_changed = table->header.used != before.used || table->header.index_length != before.index_length;
    if (error_number == 0 && header_changed && !catching_up)
        error_number = write_header(table);
    else if (header_changed)
        table->header_current = false;  // the caller writes it, or it is read again
    if (error_number != 0) {
        table->header = before;
        table->header_current = false;
    }
    return error_number;
}

// The length of the catalogue open as fd up to the end of its last whole
// line (0 when it has none), read backwards from its end a block at a time.
// 0 or an error number.
int whole_lines_length(int fd, uint64_t *length)
{
    *length = 0;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return errno;
    unsigned char block[512];
    for (uint64_t end = st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size); end > 0;) {
        const size_t n = end < sizeof block ? static_cast<size_t>(end) : sizeof block;
        if (const int error_number = vlm_read_exact(fd, block, n, end - n))
            return error_number;
        for (size_t i = n; i > 0; --i) {
            if (block[i - 1] == '\n') {
                *length = end - n + i;
                return 0;
            }
        }
        end -= n;
    }
    return 0;
}

// What a rebuild gathers: the first entry of every key of the index, then
// the table being written.
struct rebuild_state {
    vlm_key_map first_entry;  // key -> entry number
    uint64_t entries = 0;
    uint64_t digest = 0;  // of the keys of those entries
    memory_table table;
    int error_number = 0;
    char *name = nullptr;  // a catalogue line's name, unescaped
    size_t name_capacity = 0;
    uint64_t names_length = 0;  // the catalogue's bytes up to the end of its last whole line
};

bool take_catalogue_line(void *context, const char *text, size_t length)
{
    rebuild_state *s = static_cast<rebuild_state *>(context);
    void *grown = s->name;
    if (vlm_reserve(&grown, &s->name_capacity, length + 1, 1) != 0) {
        s->error_number = ENOMEM;
        return false;
    }
    s->name = static_cast<char *>(grown);
    uint32_t key = 0;
    if (!vlm_names_parse_line(text, length, &key, s->name))
        return true;  // not a line of a name: skipped, as every reader does
    const uint32_t *entry = vlm_key_map_find(&s->first_entry, key);
    if (entry == nullptr)
        return true;  // a name whose key has no entry
    s->error_number = memory_insert(&s->table, key, *entry + 1, vlm_name_fingerprint(s->name, strlen(s->name)));
    return s->error_number == 0;
}

}  // namespace

int vlm_keys_open(const char *keys_name, int index_fd, vlm_keys_table *table, const struct stat *index_st)
{
    *table = vlm_keys_table();
    struct stat st;
    const int fd = open_table_file(keys_name, &st);
    if (fd < 0)
        return 1;
    unsigned char bytes[VLM_KEYS_HEADER_SIZE];
    int error_number = vlm_read_exact(fd, bytes, sizeof bytes, 0);
    vlm_keys_header header;
    struct stat index;
    // A table of the older version describes no index this version trusts:
    // stale, so that it is rebuilt once and never called damaged.
    if (error_number == 0 && vlm_keys_older_version(bytes))
        error_number = ESTALE;
    else if (error_number == 0 && (!vlm_decode_keys_header(bytes, &header) || st.st_size < 0 ||
                                   static_cast<uint64_t>(st.st_size) != vlm_keys_file_size(header.slot_count)))
        error_number = EBADMSG;
    if (error_number == 0 && index_st != nullptr)
        index = *index_st;
    else if (error_number == 0 && fstat(index_fd, &index) != 0)
        error_number = errno;
    if (error_number == 0 &&
        (header.index_device != static_cast<uint64_t>(index.st_dev) ||
         header.index_inode != static_cast<uint64_t>(index.st_ino) ||
         header.index_length > whole_entries_length(index)))
        error_number = ESTALE;
    // Without the stamp and the end keys that show the index untouched
    // since, the described entries must still hold the keys they held.
    if (error_number == 0 && !vlm_keys_index_untouched(header, index_fd, index)) {
        uint64_t digest = 0;
        uint32_t first = 0, last = 0;
        error_number = digest_of_entries(index_fd, header.index_length, &digest, &first, &last);
        // End keys that are not the entries' would fail every later trust
        // by the stamp: the table is written afresh instead.
        if (error_number == 0 &&
            (digest != header.keys_digest || first != header.first_key || last != header.last_key))
            error_number = ESTALE;
    }
    if (error_number != 0) {
        close(fd);
        return fail(error_number);
    }
    table->fd = fd;
    table->name = keys_name;
    table->header = header;
    table->header_current = true;
    return 0;
}

bool vlm_keys_index_untouched(const vlm_keys_header &header, int index_fd, const struct stat &index)
{
    if (header.index_stamp == 0 || header.index_stamp != modification_stamp(index) ||
        header.index_length != whole_entries_length(index))
        return false;
    if (header.index_length == 0)
        return header.first_key == 0 && header.last_key == 0;
    uint32_t first = 0, last = 0;
    const int saved_errno = errno;
    const bool read = read_end_keys(index_fd, header.index_length, &first, &last) == 0;
    errno = saved_errno;
    return read && first == header.first_key && last == header.last_key;
}

void vlm_keys_close(vlm_keys_table *table)
{
    if (table->fd >= 0)
        close(table->fd);
    *table = vlm_keys_table();
}

int vlm_keys_lookup(vlm_keys_table *table, uint32_t key, uint64_t fingerprint, vlm_keys_match *match)
{
    *match = vlm_keys_match();
    if (const int error_number = reread_header(table))
        return fail(error_number);
    probe_result found;
    if (const int error_number = probe_file(table, key, fingerprint, &found))
        return fail(error_number);
    match->found = found.names > 0;
    match->entry = found.names > 0 ? found.entry - 1 : 0;
    match->names = found.names;
    memcpy(match->fingerprints, found.listed, sizeof match->fingerprints);
    match->has_name = found.has_fingerprint;
    return 0;
}

int vlm_keys_insert(vlm_keys_table *table, uint32_t key, uint32_t entry, uint64_t fingerprint)
{
    if (const int error_number = reread_header(table))
        return fail(error_number);
    if (const int error_number = insert_slot(table, key, entry, fingerprint, false))
        return fail(error_number);
    return 0;
}

int vlm_keys_stamp_index(vlm_keys_table *table, int index_fd)
{
    if (const int error_number = reread_header(table))
        return fail(error_number);
    struct stat index;
    if (fstat(index_fd, &index) != 0)
        return 1;
    if (table->header.index_length != whole_entries_length(index))
        return fail(ESTALE);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    uint64_t stamp = 0;
    // The time read back is the stamp only when the file system kept it
    // to the nanosecond.
    if (clock_gettime(CLOCK_REALTIME, &times[1]) == 0 && futimens(index_fd, times) == 0 &&
        fstat(index_fd, &index) == 0 && index.st_mtim.tv_sec == times[1].tv_sec &&
        index.st_mtim.tv_nsec == times[1].tv_nsec)
        stamp = modification_stamp(index);
    if (stamp == table->header.index_stamp)
        return 0;
    const vlm_keys_header before = table->header;
    table->header.index_stamp = stamp;
    if (const int error_number = write_header(table)) {
        table->header = before;
        return fail(error_number);
    }
    return 0;
}

int vlm_keys_catch_up(vlm_keys_table *table, int index_fd)
{
    if (const int error_number = reread_header(table))
        return fail(error_number);
    struct stat index;
    if (fstat(index_fd, &index) != 0)
        return 1;
    const uint64_t end = whole_entries_length(index);
    if (end <= table->header.index_length)
        return 0;
    unsigned char *block = static_cast<unsigned char *>(malloc(VLM_INDEX_SCAN_BLOCK));
    int error_number = block == nullptr ? ENOMEM : 0;
    // Each entry extends the described length by one as it is inserted;
    // the header is written once, at the end.
    while (error_number == 0 && table->header.index_length < end) {
        const uint64_t start = table->header.index_length;
        const size_t n = static_cast<size_t>(end - start < VLM_INDEX_SCAN_BLOCK ? end - start : VLM_INDEX_SCAN_BLOCK);
        error_number = vlm_read_exact(index_fd, block, n, start);
        for (size_t at = 0; error_number == 0 && at < n; at += VLM_INDEX_ENTRY_SIZE) {
            const uint32_t entry = static_cast<uint32_t>((start + at) / VLM_INDEX_ENTRY_SIZE);
            error_number = insert_slot(table, vlm_get_le32(block + at), entry, 0, true);
        }
    }
    free(block);
    if (error_number == 0)
        error_number = write_header(table);
    return error_number == 0 ? 0 : fail(error_number);
}

int vlm_keys_catch_up_names(vlm_keys_table *table, const char *catalogue_name)
{
    if (const int error_number = reread_header(table))
        return fail(error_number);
    const uint64_t start = table->header.names_length;
    // The usual case, told by the name alone (every add asks): nothing
    // appended since the table took the lines in, or no catalogue and none
    // taken in.
    struct stat st;
    if (lstat(catalogue_name, &st) == 0 ? S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == start
                                        : errno == ENOENT && start == 0)
        return 0;
    const int fd = vlm_open_regular(catalogue_name, O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT && start == 0 ? 0 : fail(errno == ENOENT ? ESTALE : errno);
    uint64_t end = 0;
    int error_number = whole_lines_length(fd, &end);
    // The table's lines must still be there, ending where it says they end.
    unsigned char last = '\n';
    if (error_number == 0 && end < start)
        error_number = ESTALE;
    if (error_number == 0 && start > 0 && end > start) {
        error_number = vlm_read_exact(fd, &last, 1, start - 1);
        if (error_number == 0 && last != '\n')
            error_number = ESTALE;
    }
    char *lines = nullptr;
    char *name = nullptr;
    if (error_number == 0 && end > start) {
        const uint64_t length = end - start;
        lines = length < SIZE_MAX ? static_cast<char *>(malloc(static_cast<size_t>(length))) : nullptr;
        name = lines != nullptr ? static_cast<char *>(malloc(static_cast<size_t>(length) + 1)) : nullptr;
        error_number = name == nullptr ? ENOMEM : vlm_read_exact(fd, lines, static_cast<size_t>(length), start);
        // Each line of a key the table holds gives that key a name; lines
        // that are not a name's, and keys without an entry yet (a name
        // written before its record), are passed over, as a rebuild does.
        for (size_t at = 0; error_number == 0 && at < length;) {
            const char *line = lines + at;
            const size_t line_length =
                static_cast<size_t>(static_cast<const char *>(memchr(line, '\n', length - at)) - line);
            uint32_t key = 0;
            probe_result found;
            if (vlm_names_parse_line(line, line_length, &key, name)) {
                error_number = probe_file(table, key, 0, &found);
                if (error_number == 0 && found.names > 0)
                    error_number =
                        insert_slot(table, key, found.entry - 1, vlm_name_fingerprint(name, strlen(name)), true);
            }
            at += line_length + 1;
        }
    }
    free(lines);
    free(name);
    close(fd);
    if (error_number == 0 && end > start) {
        table->header.names_length = end;
        error_number = write_header(table);
    }
    return error_number == 0 ? 0 : fail(error_number);
}

int vlm_keys_rebuild(const char *keys_name, int index_fd, const char *catalogue_name, const char *model_name,
                     vlm_keys_table *table)
{
    if (table != nullptr)
        vlm_keys_close(table);
    rebuild_state s;
    struct stat index;
    if (fstat(index_fd, &index) != 0)
        return 1;
    // Every key at its first entry, as the add's scan finds it.
    bool out_of_memory = false;
    uint32_t first_key = 0, last_key = 0;
    if (vlm_for_each_index_entry(index_fd, [&](const vlm_index_entry &e) {
            uint32_t *slot = nullptr;
            bool added = false;
            if (vlm_key_map_insert(&s.first_entry, e.key, static_cast<uint32_t>(s.entries), &slot, &added) != 0) {
                out_of_memory = true;
                return false;
            }
            if (s.entries == 0)
                first_key = e.key;
            last_key = e.key;
            ++s.entries;
            s.digest = vlm_keys_digest_step(s.digest, e.key);
            return true;
        }) != 0)
        s.error_number = errno;
    else if (out_of_memory)
        s.error_number = ENOMEM;
    if (s.error_number == 0)
        s.error_number = make_memory_table(&s.table, VLM_KEYS_MIN_SLOTS);

    // A slot per distinct name of each key, from the catalogue.
    if (s.error_number == 0 && catalogue_name != nullptr) {
        const int fd = vlm_open_regular(catalogue_name, O_RDONLY | O_NOFOLLOW);
        if (fd < 0 && errno != ENOENT)
            s.error_number = errno;
        if (fd >= 0) {
            const vlm_names_read_status status = vlm_names_for_each_line(fd, false, take_catalogue_line, &s);
            if (status == VLM_NAMES_READ_FAILED && s.error_number == 0)
                s.error_number = errno;
            else if (status == VLM_NAMES_READ_NO_MEMORY && s.error_number == 0)
                s.error_number = ENOMEM;
            if (s.error_number == 0)
                s.error_number = whole_lines_length(fd, &s.names_length);
            close(fd);
        }
    }
    // A slot with an unknown name for each key the catalogue does not name.
    for (size_t i = 0; s.error_number == 0 && i < s.first_entry.capacity; ++i)
        if (s.first_entry.used[i])
            s.error_number = memory_insert(&s.table, s.first_entry.keys[i], s.first_entry.values[i] + 1, 0);

    if (s.error_number == 0) {
        vlm_keys_header header;
        header.index_device = static_cast<uint64_t>(index.st_dev);
        header.index_inode = static_cast<uint64_t>(index.st_ino);
        header.index_length = s.entries * VLM_INDEX_ENTRY_SIZE;
        header.names_length = s.names_length;
        header.keys_digest = s.digest;
        header.first_key = first_key;
        header.last_key = last_key;
        s.error_number = write_table(keys_name, model_name, header, s.table);
    }
    free_memory_table(&s.table);
    vlm_key_map_free(&s.first_entry);
    free(s.name);
    if (s.error_number == 0 && table != nullptr && vlm_keys_open(keys_name, index_fd, table) != 0)
        s.error_number = errno;
    return s.error_number == 0 ? 0 : fail(s.error_number);
}

namespace {

// Reads the keys of the index's first `readable` entries (index open as
// index_fd) into keys, which has room for them, in entry order. 0 or an
// error number.
int read_entry_keys(int index_fd, uint64_t readable, uint32_t *keys)
{
    unsigned char *block = static_cast<unsigned char *>(malloc(VLM_INDEX_SCAN_BLOCK));
    int error_number = block == nullptr ? ENOMEM : 0;
    for (uint64_t start = 0; error_number == 0 && start < readable * VLM_INDEX_ENTRY_SIZE;
         start += VLM_INDEX_SCAN_BLOCK) {
        const uint64_t left = readable * VLM_INDEX_ENTRY_SIZE - start;
        const size_t n = static_cast<size_t>(left < VLM_INDEX_SCAN_BLOCK ? left : VLM_INDEX_SCAN_BLOCK);
        error_number = vlm_read_exact(index_fd, block, n, start);
        for (size_t at = 0; error_number == 0 && at < n; at += VLM_INDEX_ENTRY_SIZE)
            keys[(start + at) / VLM_INDEX_ENTRY_SIZE] = vlm_get_le32(block + at);
    }
    free(block);
    return error_number;
}

// Whether header describes the keys of the first `entries` entries: their
// digest, and the first and last of them. 0 or EBADMSG.
int check_described_keys(const vlm_keys_header &header, const uint32_t *keys, uint64_t entries)
{
    uint64_t digest = 0;
    for (uint64_t n = 0; n < entries; ++n)
        digest = vlm_keys_digest_step(digest, keys[n]);
    if (digest != header.keys_digest)
        return EBADMSG;
    // The first and last keys the header records are the described entries'.
    if (header.first_key != (entries > 0 ? keys[0] : 0) || header.last_key != (entries > 0 ? keys[entries - 1] : 0))
        return EBADMSG;
    return 0;
}

// Maps each key of the first `readable` entries to the number of its first
// entry, into *first. 0 or ENOMEM.
int map_first_entries(const uint32_t *keys, uint64_t readable, vlm_key_map *first)
{
    for (uint64_t n = 0; n < readable; ++n) {
        uint32_t *slot = nullptr;
        bool added = false;
        if (vlm_key_map_insert(first, keys[n], static_cast<uint32_t>(n), &slot, &added) != 0)
            return ENOMEM;
    }
    return 0;
}

// Every slot of t: its entry holds its key, and its probe reaches it; one
// past the described entries (the first `entries`) names the key's first
// entry. 0 or EBADMSG.
int check_slots(const memory_table &t, const uint32_t *keys, uint64_t entries, uint64_t readable,
                const vlm_key_map &first)
{
    const uint32_t mask = t.count - 1;
    for (uint32_t i = 0; i < t.count; ++i) {
        const vlm_keys_slot &slot = t.slots[i];
        if (slot.entry == 0)
            continue;
        if (slot.entry > readable || keys[slot.entry - 1] != slot.key ||
            (slot.entry > entries && *vlm_key_map_find(&first, slot.key) != slot.entry - 1))
            return EBADMSG;
        for (uint32_t j = vlm_keys_home_slot(slot.key, t.count); j != i; j = (j + 1) & mask)
            if (t.slots[j].entry == 0)
                return EBADMSG;
    }
    return 0;
}

// Every key of the described entries at its first entry: a probe of the
// key finds slots, all at that entry. 0 or EBADMSG.
int check_probes(const memory_table &t, const uint32_t *keys, uint64_t entries, const vlm_key_map &first)
{
    const uint32_t mask = t.count - 1;
    for (uint64_t n = 0; n < entries; ++n) {
        if (*vlm_key_map_find(&first, keys[n]) != n)
            continue;
        probe_result found;
        bool agree = true;
        uint32_t j = vlm_keys_home_slot(keys[n], t.count);
        for (; t.slots[j].entry != 0; j = (j + 1) & mask)
            if (!take_slot(&found, t.slots[j], j, keys[n], 0))
                agree = false;
        if (!agree || found.names == 0 || found.entry != n + 1)
            return EBADMSG;
    }
    return 0;
}

}  // namespace

int vlm_keys_check(vlm_keys_table *table, int index_fd)
{
    if (const int error_number = reread_header(table))
        return fail(error_number);
    memory_table t;
    if (const int error_number = read_all_slots(table, &t))
        return fail(error_number);
    const uint64_t entries = table->header.index_length / VLM_INDEX_ENTRY_SIZE;
    // An insert writes a new key's slot before the header that describes
    // its entry, and a catch-up writes its header last: a run killed in
    // between leaves slots of entries past the described ones, which the
    // next open accepts and its catch-up takes as they are. Such a table is
    // behind the index, not in disagreement with it, so those entries are
    // read too: a slot past the described ones must name an entry of the
    // index that holds its key first.
    struct stat index;
    if (fstat(index_fd, &index) != 0) {
        free_memory_table(&t);
        return 1;
    }
    const uint64_t whole = whole_entries_length(index) / VLM_INDEX_ENTRY_SIZE;
    const uint64_t readable = whole > entries ? whole : entries;
    // The count may stand above the slots in use (a run killed between
    // counting a slot and writing it), never below.
    int error_number = t.used <= table->header.used ? 0 : EBADMSG;

    // The keys of the described entries and of those past them, in entry
    // order.
    uint32_t *keys = static_cast<uint32_t *>(malloc((readable == 0 ? 1 : readable) * sizeof(uint32_t)));
    if (error_number == 0 && keys == nullptr)
        error_number = ENOMEM;
    if (error_number == 0)
        error_number = read_entry_keys(index_fd, readable, keys);
    if (error_number == 0)
        error_number = check_described_keys(table->header, keys, entries);
    // The first entry of every key of the index, past the described
    // entries too.
    vlm_key_map first;
    if (error_number == 0)
        error_number = map_first_entries(keys, readable, &first);
    if (error_number == 0)
        error_number = check_slots(t, keys, entries, readable, first);
    if (error_number == 0)
        error_number = check_probes(t, keys, entries, first);
    vlm_key_map_free(&first);
    free(keys);
    free_memory_table(&t);
    return error_number == 0 ? 0 : fail(error_number);
}
