/*
 * Reads a store's database file of fixed-size records without loading it whole. open_database
 * takes the file's size once with fstat, and only whole records below that size are read.
 * dump_for_each_record streams blocks through one buffer, decodes each record's little-endian
 * words, filters them with passes, and either hands each kept record to the visitor or holds the
 * last K in a record_ring that is replayed oldest first after the read. dump_summarize_database
 * reads only the first word of the first and last records. dump_records_add_up replays up to
 * records_to_verify records to check their running totals.
 */
#include "dump/record_reader.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/console_output.h"
#include "store/store_format.h"

namespace {

// Bytes read from the file at once (rounded to whole records, at least one).
const size_t read_block_size = 1 << 20;

// Records replayed to tell whether a file holds records of a given count.
const size_t records_to_verify = 8;

// The system message comes from strerror of the caller's saved error number, so the report does
// not depend on errno at this point.
void report_open_failure(const char *file_name, int error_number)
{
    vlm_report_error(QCoreApplication::translate("Dump", "Unable to open %1: %2",
                                                 "%1 is a file name; %2 a system message")
                         .arg(QString::fromLocal8Bit(file_name), QString::fromLocal8Bit(strerror(error_number))));
}

// Opens the database file for reading and takes its status; -1 after a
// reported failure. A missing file is reported too unless missing_ok, in
// which case -1 comes back with errno ENOENT and nothing printed.
int open_database(const char *db_name, struct stat *st, bool missing_ok)
{
    // O_CLOEXEC keeps the descriptor from passing into any program this process later runs.
    const int fd = open(db_name, O_RDONLY | O_CLOEXEC);
    // This returns before any report, and errno is still ENOENT, so dump_summarize_database can
    // tell a missing file from a failure.
    if (fd < 0 && missing_ok && errno == ENOENT)
        return -1;
    if (fd < 0 || fstat(fd, st) != 0) {
        // The error is saved because reporting and close may change errno; it is restored below so
        // callers can still read it.
        const int error_number = errno;
        report_open_failure(db_name, error_number);
        if (fd >= 0)
            close(fd);
        errno = error_number;
        return -1;
    }
    return fd;
}

void report_read_failure(const char *file_name, int error_number)
{
    vlm_report_error(QCoreApplication::translate("Dump", "Unable to read %1: %2",
                                                 "%1 is a file name; %2 a system message")
                         .arg(QString::fromLocal8Bit(file_name), QString::fromLocal8Bit(strerror(error_number))));
}

// Reads up to length bytes at offset; returns the number read (short only
// at the end of the file), or -1 on a read error.
ssize_t read_fully(int fd, unsigned char *bytes, size_t length, uint64_t offset)
{
    size_t done = 0;
    while (done < length) {
        // pread takes an explicit offset and leaves the file position alone, so reads need no seek
        // and may come in any order on the same descriptor.
        const ssize_t n = pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // End of file: the count returned is short, which callers treat as a file cut short.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Turns words little-endian 32-bit words into host order, reinterpreting each as signed; out must
// hold words entries.
void decode_words(const unsigned char *bytes, size_t words, int32_t *out)
{
    for (size_t i = 0; i < words; ++i)
        out[i] = static_cast<int32_t>(vlm_get_le32(bytes + i * VLM_WORD_SIZE));
}

bool passes(const record_selection &s, const int32_t *record)
{
    // The key test compares word 1 as unsigned; the time tests widen word 0 to 64 bits against the
    // inclusive bounds.
    if (s.by_key && static_cast<uint32_t>(record[1]) != s.key)
        return false;
    if (s.has_since && record[0] < s.since)
        return false;
    if (s.has_until && record[0] > s.until)
        return false;
    return true;
}

// The last K records that passed, oldest first once full.
struct record_ring {
    // Holds at most capacity records of record_words each, stored slot by slot.
    std::vector<int32_t> words;
    size_t record_words = 0;
    uint64_t capacity = 0;  // records
    // Counts every record offered, including overwritten ones, so kept % capacity is always the
    // next slot to fill.
    uint64_t kept = 0;      // records offered so far
};

void ring_offer(record_ring *ring, const int32_t *record)
{
    if (ring->capacity == 0)
        return;
    // Example with capacity 3: offers 0, 1 and 2 fill slots 0 to 2, and offer 3 lands in slot 0,
    // overwriting the oldest record.
    const uint64_t slot = ring->kept % ring->capacity;
    // While the ring fills, the slot lies just past the stored words, so storage grows one record
    // at a time and stays small when few records pass.
    if (slot * ring->record_words == ring->words.size())
        ring->words.resize(ring->words.size() + ring->record_words);  // grows only up to capacity
    memcpy(&ring->words[slot * ring->record_words], record, ring->record_words * sizeof(int32_t));
    ++ring->kept;
}

void ring_visit(const record_ring &ring, record_visitor visit, void *context)
{
    // Example with capacity 3 and kept 5: held is 3 and first is 2, so slots 2, 0 and 1 are
    // visited, giving offers 2, 3 and 4 in order. With capacity 0, kept stays 0 and nothing is
    // visited.
    const uint64_t held = ring.kept < ring.capacity ? ring.kept : ring.capacity;
    const uint64_t first = ring.kept - held;
    for (uint64_t i = 0; i < held; ++i)
        visit(context, &ring.words[((first + i) % ring.capacity) * ring.record_words]);
}

}  // namespace

int dump_for_each_record(const char *db_name, int count, const record_selection &selection, record_visitor visit,
                         void *context)
{
    struct stat st;
    const int fd = open_database(db_name, &st, false);
    if (fd < 0)
        return 1;
    const size_t record_size = vlm_record_size(count);
    const size_t record_words = vlm_record_words(count);
    // A trailing partial record, such as one still being appended, is left out of records and end.
    const uint64_t records = static_cast<uint64_t>(st.st_size) / record_size;
    const uint64_t end = records * record_size;

    // Without key or time tests the last K records are simply the file's
    // last K: start there instead of keeping them on the way.
    const bool filtered = selection.by_key || selection.has_since || selection.has_until;
    uint64_t position = 0;
    record_ring ring;
    if (selection.has_last && !filtered) {
        // Example: with 10 records and last 3, reading starts at record 7; when last is at least
        // the record count, it starts at 0.
        position = records > selection.last ? (records - selection.last) * record_size : 0;
    } else if (selection.has_last) {
        ring.record_words = record_words;
        // The capacity is clamped to the file's record count, so a huge last never allocates more
        // than the file can fill.
        ring.capacity = selection.last < records ? selection.last : records;
    }

    // When one record is larger than the block, the buffer still holds one whole record.
    const size_t per_block = read_block_size / record_size > 0 ? read_block_size / record_size : 1;
    std::vector<unsigned char> bytes(per_block * record_size);
    std::vector<int32_t> words(per_block * record_words);
    int status = 0;
    while (position < end) {
        // Both end and position are whole multiples of record_size, so wanted always is one too.
        const uint64_t wanted = end - position < bytes.size() ? end - position : bytes.size();
        const ssize_t got = read_fully(fd, bytes.data(), static_cast<size_t>(wanted), position);
        if (got < 0) {
            report_read_failure(db_name, errno);
            status = 1;
            break;
        }
        // A file cut shorter while we read (a repair) ends the read at its
        // last whole record.
        const size_t whole = static_cast<size_t>(got) / record_size;
        decode_words(bytes.data(), whole * record_words, words.data());
        for (size_t r = 0; r < whole; ++r) {
            const int32_t *record = &words[r * record_words];
            if (!passes(selection, record))
                continue;
            // record_words is set only in the filtered last-K branch, so a nonzero value means
            // ring mode.
            if (ring.record_words != 0)
                ring_offer(&ring, record);
            else
                visit(context, record);
        }
        // A short read means the file shrank after fstat; what was read is handled and the loop
        // ends.
        if (static_cast<uint64_t>(got) < wanted)
            break;
        position += wanted;
    }
    close(fd);
    // The held records are replayed only after a complete read; records already visited directly
    // are not undone on failure.
    if (status == 0 && ring.record_words != 0)
        ring_visit(ring, visit, context);
    return status;
}

// The caller keeps ownership of fd; it is not closed here.
bool dump_read_record_at(int fd, uint64_t offset, int count, int32_t *words)
{
    const size_t record_size = vlm_record_size(count);
    std::vector<unsigned char> bytes(record_size);
    const ssize_t got = read_fully(fd, bytes.data(), record_size, offset);
    if (got != static_cast<ssize_t>(record_size)) {
        // A short read sets errno to 0 to mark a file that ends early, while a failed read leaves
        // pread's errno.
        if (got >= 0)
            errno = 0;
        return false;
    }
    decode_words(bytes.data(), vlm_record_words(count), words);
    return true;
}

int dump_summarize_database(const char *db_name, int count, database_summary *out)
{
    *out = database_summary();
    struct stat st;
    const int fd = open_database(db_name, &st, true);
    if (fd < 0)
        return errno == ENOENT ? 0 : 1;
    out->exists = true;
    out->size = static_cast<uint64_t>(st.st_size);
    const size_t record_size = vlm_record_size(count);
    out->records = out->size / record_size;
    int status = 0;
    if (out->records > 0) {
        unsigned char head[VLM_WORD_SIZE];
        // Byte offset of the last whole record; a trailing partial record is skipped.
        const uint64_t last = (out->records - 1) * record_size;
        // Only one word is read at each end: the word the time tests use.
        if (read_fully(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) {
            status = 1;
        } else {
            out->first_time = static_cast<int32_t>(vlm_get_le32(head));
            if (read_fully(fd, head, sizeof head, last) != static_cast<ssize_t>(sizeof head))
                status = 1;
            else
                out->last_time = static_cast<int32_t>(vlm_get_le32(head));
        }
        if (status != 0)
            report_read_failure(db_name, errno);
    }
    close(fd);
    return status;
}

int dump_records_add_up(const char *db_name, int count, bool *add_up)
{
    *add_up = true;
    const int fd = open(db_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        report_open_failure(db_name, errno);
        return 1;
    }
    const size_t record_size = vlm_record_size(count);
    const size_t record_words = vlm_record_words(count);
    std::vector<unsigned char> bytes(records_to_verify * record_size);
    const ssize_t got = read_fully(fd, bytes.data(), bytes.size(), 0);
    // Saved before close, which may change errno.
    const int read_errno = errno;
    close(fd);
    if (got < 0) {
        report_read_failure(db_name, read_errno);
        return 1;
    }
    const size_t records = static_cast<size_t>(got) / record_size;
    const size_t n = static_cast<size_t>(count);
    std::vector<int32_t> words(records * record_words);
    decode_words(bytes.data(), words.size(), words.data());

    // Replay: each key's latest values, and their sums wrapping at 32 bits.
    std::vector<uint32_t> keys;
    std::vector<int32_t> latest;  // n values per key, in the order of keys
    std::vector<uint32_t> sums(n, 0);
    for (size_t r = 0; r < records && *add_up; ++r) {
        const int32_t *record = &words[r * record_words];
        size_t k = 0;
        while (k < keys.size() && keys[k] != static_cast<uint32_t>(record[1]))
            ++k;
        if (k == keys.size()) {
            keys.push_back(static_cast<uint32_t>(record[1]));
            // A new key's latest values start at 0, so its first record adds its full values to
            // the sums.
            latest.resize(latest.size() + n, 0);
        }
        for (size_t i = 0; i < n; ++i) {
            const int32_t value = record[vlm_value_word(i)];
            // The sum moves by the change in this key's value, in unsigned arithmetic wrapping at
            // 32 bits. Example: key A 5, then key B 3, then A 7 give sums 5, 8 and 10.
            sums[i] += static_cast<uint32_t>(value) - static_cast<uint32_t>(latest[k * n + i]);
            latest[k * n + i] = value;
            // One mismatch makes the answer false and stops the replay after this record.
            if (static_cast<uint32_t>(record[vlm_total_word(i)]) != sums[i])
                *add_up = false;
        }
    }
    // Returns 0 whether or not the records add up; the answer is only in *add_up.
    return 0;
}
