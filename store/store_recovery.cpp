#include "store/store_recovery.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report/printer_seam.h"
#include "store/coding.h"
#include "store/store_check.h"
#include "store/store_format.h"
#include "store/store_io.h"

namespace {

// The tail window: as many whole records as fit here, and never fewer than
// two. A read of this size costs what a stream's own buffer fill of the
// last record's key would cost.
const uint64_t TAIL_WINDOW_BYTES = 4096;

// The bytes of the tail window, read whole by the inspection: the window's
// keys, the records of the totals and the checks of the index mostly lie in
// it, and are then taken from here without another read. Room for the
// window at the largest record size too (two records).
unsigned char window_bytes[TAIL_WINDOW_BYTES > 2 * (VLM_RECORD_HEADER_WORDS + 2 * VLM_MAX_SUB_VALUES) * VLM_WORD_SIZE
                               ? TAIL_WINDOW_BYTES
                               : 2 * (VLM_RECORD_HEADER_WORDS + 2 * VLM_MAX_SUB_VALUES) * VLM_WORD_SIZE];

// Reads the keys of `records` consecutive records of record_size bytes, the
// first at byte offset first, in one go (from the tail window when it holds
// them), into keys. 0 success, 1 when they cannot be read.
int read_record_keys(int db_fd, const vlm_db_tail &tail, uint64_t first, uint64_t records, uint64_t record_size,
                     uint32_t *keys)
{
    // Two records at the largest size are 160 KB: static, not on the stack,
    // whose growth an address-space limit may refuse while the lock is held.
    static unsigned char span[2 * (VLM_RECORD_HEADER_WORDS + 2 * VLM_MAX_SUB_VALUES) * VLM_WORD_SIZE];
    const uint64_t length = records * record_size;
    if (records == 0 || length > sizeof span ||
        vlm_read_database(db_fd, tail, first, span, static_cast<size_t>(length)) != 0)
        return 1;
    for (uint64_t r = 0; r < records; ++r)
        keys[r] = vlm_get_le32(span + r * record_size + VLM_WORD_SIZE);
    return 0;
}

// The records of the tail window, at most (a record is 8 bytes or more).
const uint64_t TAIL_WINDOW_RECORDS = TAIL_WINDOW_BYTES / 8;

// Fills tail from the database whose whole records end at size: reads the
// window's records whole and finds the measure's key among them.
// 0 success, 1 when they cannot be read.
int read_tail(int db_fd, uint64_t size, uint64_t record_size, uint32_t key, vlm_db_tail *tail)
{
    const uint64_t records = size / record_size;
    uint64_t window = TAIL_WINDOW_BYTES / record_size;
    if (window < 2)
        window = 2;
    if (window > records)
        window = records;
    *tail = vlm_db_tail();
    tail->last = size - record_size;
    tail->window_start = size - window * record_size;
    if (window * record_size > sizeof window_bytes ||
        vlm_read_exact(db_fd, window_bytes, static_cast<size_t>(window * record_size), tail->window_start) != 0)
        return 1;
    tail->window = window_bytes;
    tail->window_length = window * record_size;
    uint32_t keys[TAIL_WINDOW_RECORDS];
    for (uint64_t r = 0; r < window; ++r)
        keys[r] = vlm_get_le32(window_bytes + r * record_size + VLM_WORD_SIZE);
    tail->last_key = keys[window - 1];
    tail->has_previous = window >= 2;
    tail->previous_key = tail->has_previous ? keys[window - 2] : tail->last_key;
    for (uint64_t r = 0; r < window; ++r) {
        const uint64_t offset = tail->window_start + r * record_size;
        if (keys[r] == key) {
            tail->key_seen = true;
            tail->key_latest = offset;
        }
        if (keys[r] == tail->last_key && r + 1 < window) {
            tail->last_key_earlier = true;
            tail->last_key_earlier_at = offset;
        }
    }
    return 0;
}

}  // namespace

vlm_db_state vlm_inspect_database(const char *db_name, int count, uint32_t key, int *db_fd, vlm_db_tail *tail)
{
    // Opened for appending: the same descriptor serves the record's append.
    // The length is taken from the look the open gives the file anyway.
    struct stat st;
    *db_fd = vlm_open_regular(db_name, O_RDWR | O_APPEND | O_NOFOLLOW, 0666, &st);
    if (*db_fd < 0) {
        if (errno == ENOENT)
            return VLM_DB_EMPTY;
        vlm_note_open_failure(errno);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to open DataBase file", "")));
        return VLM_DB_FAILED;
    }

    vlm_db_state state = VLM_DB_FAILED;
    vlm_message message = vlm_no_message();
    const uint64_t record_size = vlm_record_size(count);
    if (static_cast<uint64_t>(st.st_size) < record_size) {
        state = VLM_DB_EMPTY;
    } else {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        const uint64_t partial = size % record_size;
        // A crash in the middle of an append: the partial record is dropped
        // and the new record lands on a record boundary.
        if (partial != 0 && vlm_cut_file(*db_fd, size - partial) != 0) {
            message = vlm_msg(VLM_TR("Error", "Unable to update DataBase file", ""));
        } else {
            if (partial != 0)
                vlm_report_message(vlm_msg(
                    VLM_TR("Error", "DataBase file ended in a partial record; the partial record was cut off", "")));
            if (read_tail(*db_fd, size - partial, record_size, key, tail) != 0)
                message = vlm_msg(VLM_TR("Error", "Unable to read DataBase file", ""));
            else
                state = VLM_DB_READY;
        }
    }

    if (!vlm_is_empty(message))
        vlm_report_message(message);
    if (state != VLM_DB_READY) {
        close(*db_fd);
        *db_fd = -1;
    }
    return state;
}

int vlm_read_database(int db_fd, const vlm_db_tail &tail, uint64_t offset, void *bytes, size_t length)
{
    if (tail.window != nullptr && offset >= tail.window_start &&
        offset - tail.window_start <= tail.window_length && length <= tail.window_length - (offset - tail.window_start)) {
        memcpy(bytes, tail.window + (offset - tail.window_start), length);
        return 0;
    }
    return vlm_read_exact(db_fd, bytes, length, offset) != 0 ? 1 : 0;
}

uint32_t vlm_tail_previous_key(const vlm_db_tail &tail)
{
    return tail.has_previous ? tail.previous_key : tail.last_key;
}

// Which differences between the index and the database are a crash's, and
// which are damage.
//
// A run writes its record, then its key's index entry; the entry of the key
// of the record before is written and flushed before a record is appended.
// So a crash can leave at most the last record unindexed: its key's entry
// missing (a new key) or still at that key's record before, while every
// other entry points at its key's latest record. Any other difference is
// damage, and the total of the measure would be formed on a wrong record (an
// entry at an older record of the key) or on none (an entry lost, so that
// the key looks new). An update reads no more than the end of the database,
// so it holds the index to what the tail window shows:
//   1. the last record's key: its entry points at the last record, or (the
//      crash) at the latest of its records before it in the window, or,
//      when the window holds no earlier record of it, at an earlier record
//      of that key before the window, or is missing;
//   2. the key of the record before the last (when another key): its entry
//      points at that very record;
//   3. the measure's key: its entry points at its latest record in the
//      window, or, when the window holds none, at a record of that key before
//      the window that the next record does not supersede; a key with no
//      entry has no record in the window.
// Check 2 finds an index emptied or cut short before the key of the record
// before the last, and an index copied back from any state older than the
// one before the last add: its entry of that key points at an older record,
// or is missing. Check 1 finds the record before the last unindexed when it
// carries the last record's key, check 2 when it carries another. Check 3
// finds, for the key whose total is formed, a lost entry or an entry at an
// older record whenever the key's latest record is in the window or follows
// the entry's record directly.
// Damage beyond that window is left to the store checker: entries of other
// keys (lost, stale, duplicated, or for keys without records) go unseen
// until their key is added, and a key whose records all stand before the
// window can then still have a lost entry or one at an older record of it
// that another key's record follows.
int vlm_bring_index_forward(FILE *index, int db_fd, vlm_index_undo *undo, uint32_t key, const vlm_db_tail &tail,
                            int count, vlm_index_scan *scan, bool *damaged)
{
    const uint64_t record_size = vlm_record_size(count);
    const uint64_t last = tail.last;
    const uint32_t last_key = tail.last_key;
    const vlm_message update_failed = vlm_msg(VLM_TR("Error", "Unable to update Index File", ""));
    const vlm_message read_failed = vlm_msg(VLM_TR("Error", "Unable to read DataBase file", ""));
    vlm_message message = vlm_no_message();
    *damaged = false;

    // 2. The record before the last is indexed where it stands.
    if (tail.has_previous && tail.previous_key != last_key)
        *damaged = !scan->previous_found || scan->previous_offset != last - record_size;

    // 1. The last record is its key's latest, or the crash left it alone
    // unindexed: the index is then brought forward to it.
    bool bring_forward = false;
    if (!*damaged && !scan->last_found) {
        *damaged = tail.last_key_earlier;
        bring_forward = !*damaged;
    } else if (!*damaged && scan->last_offset != last) {
        uint32_t carried = ~last_key;
        if (scan->last_offset < last && scan->last_offset % record_size == 0 &&
            read_record_keys(db_fd, tail, scan->last_offset, 1, record_size, &carried) != 0)
            message = read_failed;
        else
            *damaged = carried != last_key || (tail.last_key_earlier ? scan->last_offset != tail.last_key_earlier_at
                                                                     : scan->last_offset >= tail.window_start);
        bring_forward = vlm_is_empty(message) && !*damaged;
    }
    if (bring_forward) {
        const long entry = scan->last_found ? scan->last_entry : scan->whole_end;
        if (vlm_write_entry(index, undo, entry, last_key, static_cast<uint32_t>(last)) != 0) {
            message = update_failed;
        } else if (!scan->last_found) {
            scan->last_found = true;
            scan->last_entry = entry;
            scan->whole_end += VLM_INDEX_ENTRY_SIZE;
            if (last_key == key) {
                scan->found = true;
                scan->entry = entry;
            }
        }
    }
    if (vlm_is_empty(message) && !*damaged && last_key == key && scan->found)
        scan->offset = static_cast<uint32_t>(last);

    // 3. The entry of the measure's key points at that key's latest record;
    // a key without an entry has none in the window.
    if (vlm_is_empty(message) && !*damaged && !scan->found)
        *damaged = tail.key_seen;
    if (vlm_is_empty(message) && !*damaged && scan->found) {
        const uint64_t offset = scan->offset;
        const bool aligned = offset <= last && offset % record_size == 0;
        // The key of the record after the entry's is read in the same go.
        uint32_t carried[2] = {~key, ~key};
        const uint64_t records = aligned && offset < last ? 2 : 1;
        if (aligned && read_record_keys(db_fd, tail, offset, records, record_size, carried) != 0)
            message = read_failed;
        else
            *damaged = !aligned || carried[0] != key || (records == 2 && carried[1] == key) ||
                       (tail.key_seen ? offset != tail.key_latest : offset >= tail.window_start);
    }

    // What was brought forward reaches the file before the new record does:
    // once the new record is the last one, nothing would bring the entry of
    // the key before it forward any more.
    if (vlm_is_empty(message) && !*damaged && undo->changes > 0 && fflush(index) != 0)
        message = update_failed;

    if (vlm_is_empty(message))
        return 0;
    vlm_report_message(message);
    return 1;
}

int vlm_rebuild_after_damage(const char *db_name, const char *index_name, int count)
{
    uint64_t entries = 0;
    if (vlm_rebuild_index(db_name, index_name, count, &entries) != 0)
        return 1;
    vlm_report_message(vlm_msg(
        VLM_TR("Error", "Index file pointed to records it does not own; it was rebuilt from the DataBase file", "")));
    return 0;
}

int vlm_rebuild_missing_index(const char *db_name, const char *index_name, int count)
{
    uint64_t entries = 0;
    if (vlm_rebuild_index(db_name, index_name, count, &entries) != 0)
        return 1;
    vlm_report_message(
        vlm_msg(VLM_TR("Error", "Index file was missing; it was rebuilt from the DataBase file", "")));
    return 0;
}
