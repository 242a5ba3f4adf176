/*
 * Reads a store's database file of fixed-size records: opening it, reading one record at an
 * offset, walking the records in blocks, and summarizing the file's size and first and last times.
 * vlm_read_record_blocks is the one reading loop: it fills a malloc'd block from the stream's
 * current position and hands whole records to a block visitor. The per-record adapters
 * placed_records and kept_records split those blocks into single records.
 * vlm_for_each_record_block layers the selection on top: keep_selected passes runs of matching
 * records on, or, for a last-K selection with tests, a record_ring keeps them and hands them on
 * after the file is closed. Bytes after the last whole record are never read.
 */
#include "store/record_reader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdlib>
#include <unistd.h>

#include "report/printer_seam.h"
#include "store/key_map.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/store_outcome.h"

namespace {

// A missing file is also noted as the not-found outcome before the message.
void report_open_failure(const char *file_name, int error_number)
{
    if (error_number == ENOENT)
        vlm_note_outcome(VLM_OUTCOME_NOT_FOUND);
    vlm_report_message(vlm_msg(VLM_TR("Store Reader", "Unable to open %1: %2", "%1 is a file name; %2 a system message"),
                             {vlm_bytes_arg(file_name), vlm_open_failure_reason(error_number)}));
}

void report_read_failure(const char *file_name, int error_number)
{
    vlm_report_message(vlm_msg(VLM_TR("Store Reader", "Unable to read %1: %2", "%1 is a file name; %2 a system message"),
                             {vlm_bytes_arg(file_name), vlm_errno_arg(error_number)}));
}

// Moves the stream to byte offset; false with errno set on failure.
bool seek_to(FILE *stream, uint64_t offset)
{
    return fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

// Every test the selection sets must pass; since and until are inclusive, so a record whose time
// equals either bound passes.
bool passes(const vlm_record_selection &s, const int32_t *record)
{
    if (s.by_key && vlm_record_key(record) != s.key)
        return false;
    if (s.has_since && vlm_record_time(record) < s.since)
        return false;
    if (s.has_until && vlm_record_time(record) > s.until)
        return false;
    return true;
}

// The last K records that passed, oldest first once full. Its memory grows
// with the records kept, up to K; out_of_memory ends the keeping.
struct record_ring {
    int32_t *words = nullptr;
    size_t words_capacity = 0;
    size_t record_words = 0;
    uint64_t capacity = 0;  // records
    uint64_t kept = 0;      // records offered so far
    bool out_of_memory = false;
};

// Stores the record in slot kept modulo capacity, so the oldest is overwritten once the ring is
// full: with capacity 3, the fourth record goes to slot 0. The buffer grows only to slot + 1
// records, never past capacity; a failed growth stops all keeping and leaves kept unchanged.
void ring_offer(record_ring *ring, const int32_t *record)
{
    if (ring->capacity == 0 || ring->out_of_memory)
        return;
    const uint64_t slot = ring->kept % ring->capacity;
    if (vlm_reserve(reinterpret_cast<void **>(&ring->words), &ring->words_capacity,
                    static_cast<size_t>(slot + 1) * ring->record_words, sizeof(int32_t)) != 0) {
        ring->out_of_memory = true;
        return;
    }
    memcpy(&ring->words[slot * ring->record_words], record, ring->record_words * sizeof(int32_t));
    ++ring->kept;
}

void ring_visit(const record_ring &ring, vlm_record_block_visitor visit, void *context)
{
    // The ring's records oldest first: from the oldest slot to the ring's
    // end, then from its start (one piece until the ring has wrapped).
    const uint64_t held = ring.kept < ring.capacity ? ring.kept : ring.capacity;
    if (held == 0)
        return;
    // With capacity 3 and kept 4: held is 3 and oldest is 1, so slots 1 and 2 go first, then slot
    // 0.
    const uint64_t oldest = (ring.kept - held) % ring.capacity;
    const uint64_t first_piece = held < ring.capacity - oldest ? held : ring.capacity - oldest;
    visit(context, &ring.words[oldest * ring.record_words], static_cast<size_t>(first_piece));
    if (held > first_piece)
        visit(context, ring.words, static_cast<size_t>(held - first_piece));
}

// A selected read in progress.
struct selected_read {
    const vlm_record_selection *selection;
    bool tested;  // the selection has a key or time test
    size_t record_words;
    record_ring ring;
    vlm_record_block_visitor visit;
    void *context;
};

// Hands on the records of a block that pass the selection's tests: the
// whole block when there are none, else each run of passing records (or
// offers them to the ring that keeps the last K).
void keep_selected(void *context, uint64_t, const int32_t *records, size_t n)
{
    selected_read *read = static_cast<selected_read *>(context);
    const size_t words = read->record_words;
    // Nothing to test and no ring, as in an unfiltered last-K read that already started at the
    // file's last K records: the block goes on whole.
    if (!read->tested && read->ring.record_words == 0) {
        read->visit(read->context, records, n);
        return;
    }
    size_t run_start = 0;
    // r runs one past the last record so that a run reaching the block's end is handed on too.
    // With pass, pass, fail, pass: records 0 and 1 go on at r = 2, and record 3 goes on at r = 4.
    for (size_t r = 0; r <= n; ++r) {
        if (r < n && passes(*read->selection, &records[r * words])) {
            // With a ring, passing records are only kept; no run is handed on here.
            if (read->ring.record_words != 0)
                ring_offer(&read->ring, &records[r * words]);
            continue;
        }
        if (read->ring.record_words == 0 && r > run_start)
            read->visit(read->context, &records[run_start * words], r - run_start);
        run_start = r + 1;
    }
}

// Hands each record of a placed block on to a record visitor.
struct placed_records {
    vlm_placed_record_visitor visit;
    void *context;
    size_t words;
    uint64_t record_size;
};

void visit_placed_each(void *context, uint64_t offset, const int32_t *records, size_t n)
{
    const placed_records *each = static_cast<const placed_records *>(context);
    for (size_t r = 0; r < n; ++r, offset += each->record_size)
        each->visit(each->context, offset, &records[r * each->words]);
}

// Hands each record of a block of kept records on to a record visitor.
struct kept_records {
    vlm_record_visitor visit;
    void *context;
    size_t words;
};

void visit_kept_each(void *context, const int32_t *records, size_t n)
{
    const kept_records *each = static_cast<const kept_records *>(context);
    for (size_t r = 0; r < n; ++r)
        each->visit(each->context, &records[r * each->words]);
}

}  // namespace

// Reads from the stream's current position, which the caller must have set to offset; the offsets
// handed to visit assume it.
bool vlm_read_records(FILE *stream, int count, uint64_t offset, uint64_t end, vlm_placed_record_visitor visit,
                      void *context)
{
    placed_records each{visit, context, vlm_record_words(count), vlm_record_size(count)};
    return vlm_read_record_blocks(stream, count, offset, end, visit_placed_each, &each);
}

bool vlm_read_record_blocks(FILE *stream, int count, uint64_t offset, uint64_t end, vlm_placed_block_visitor visit,
                            void *context)
{
    const size_t words = vlm_record_words(count);
    const uint64_t record_size = vlm_record_size(count);
    // One record more than fits in the scan block, so a block holds at least one record even when
    // a record is larger than VLM_INDEX_SCAN_BLOCK.
    const size_t per_block = VLM_INDEX_SCAN_BLOCK / record_size + 1;
    const size_t block_words = per_block * words;
    int32_t *block = static_cast<int32_t *>(malloc(block_words * sizeof(int32_t)));
    if (block == nullptr) {
        errno = ENOMEM;
        return false;
    }
    bool ok = true;
    while (offset < end) {
        const uint64_t records_left = (end - offset) / record_size;
        if (records_left == 0)
            break;
        const size_t wanted = records_left < per_block ? static_cast<size_t>(records_left) * words : block_words;
        const size_t read = vlm_read_words(block, wanted, stream);
        // A short read with no stream error means the file was cut short: its whole records are
        // still handed on, and the loop ends with ok still true.
        if (read < wanted && ferror(stream)) {
            ok = false;
            break;
        }
        const size_t whole = read / words;
        if (whole > 0)
            visit(context, offset, block, whole);
        offset += whole * record_size;
        if (read < wanted)
            break;
    }
    // errno is kept across free so that the caller's report names the read's own failure.
    const int read_errno = errno;
    free(block);
    errno = read_errno;
    return ok;
}

int vlm_open_records(const char *db_name, int count, bool missing_ok, vlm_record_file *file)
{
    *file = vlm_record_file();
    // With missing_ok, a missing file returns 1 silently with errno ENOENT; every other failure is
    // reported here and also returns 1.
    const int fd = vlm_open_regular(db_name, O_RDONLY);
    if (fd < 0 && missing_ok && errno == ENOENT)
        return 1;
    struct stat st;
    // fdopen takes over fd only on success, so fd is closed by hand otherwise; the fstat size
    // fixes the record count at open.
    FILE *stream = fd >= 0 && fstat(fd, &st) == 0 ? fdopen(fd, "rb") : nullptr;
    if (stream == nullptr) {
        const int error_number = errno;
        report_open_failure(db_name, error_number);
        if (fd >= 0)
            close(fd);
        errno = error_number;
        return 1;
    }
    file->stream = stream;
    file->name = db_name;
    file->count = count;
    file->size = static_cast<uint64_t>(st.st_size);
    // A trailing partial record is left out: with 12-byte records, a 100-byte file holds 8.
    file->records = file->size / vlm_record_size(count);
    return 0;
}

void vlm_close_records(vlm_record_file *file)
{
    if (file->stream != nullptr)
        fclose(file->stream);
    // Nulled so that a second close does nothing.
    file->stream = nullptr;
}

bool vlm_read_record_at(vlm_record_file *file, uint64_t offset, int32_t *words)
{
    const size_t record_words = vlm_record_words(file->count);
    if (!seek_to(file->stream, offset))
        return false;
    if (vlm_read_words(words, record_words, file->stream) != record_words) {
        // errno 0 marks a record cut short by end of file rather than a read error; clearerr lets
        // the stream be sought and read again.
        if (!ferror(file->stream))
            errno = 0;
        clearerr(file->stream);
        return false;
    }
    return true;
}

int vlm_for_each_record(const char *db_name, int count, const vlm_record_selection &selection,
                        vlm_record_visitor visit, void *context)
{
    kept_records each{visit, context, vlm_record_words(count)};
    return vlm_for_each_record_block(db_name, count, selection, visit_kept_each, &each);
}

int vlm_for_each_record_block(const char *db_name, int count, const vlm_record_selection &selection,
                              vlm_record_block_visitor visit, void *context)
{
    vlm_record_file file;
    if (vlm_open_records(db_name, count, false, &file) != 0)
        return 1;
    const uint64_t record_size = vlm_record_size(count);
    const uint64_t end = file.records * record_size;

    // Without key or time tests the last K records are simply the file's
    // last K: start there instead of keeping them on the way.
    const bool filtered = selection.by_key || selection.has_since || selection.has_until;
    uint64_t position = 0;
    selected_read read{&selection, filtered, vlm_record_words(count), record_ring(), visit, context};
    if (selection.has_last && !filtered) {
        // With 10 records and a last of 3, reading starts at record 7; a last of 0 starts at end,
        // so nothing is handed on.
        position = file.records > selection.last ? (file.records - selection.last) * record_size : 0;
    } else if (selection.has_last) {
        read.ring.record_words = vlm_record_words(count);
        // The ring never needs more slots than the file has records, which bounds its memory for a
        // large last.
        read.ring.capacity = selection.last < file.records ? selection.last : file.records;
    }

    // A file cut shorter while it is read (a repair) ends the read at its
    // last whole record.
    int status = 0;
    if (!seek_to(file.stream, position) ||
        !vlm_read_record_blocks(file.stream, count, position, end, keep_selected, &read)) {
        report_read_failure(db_name, errno);
        status = 1;
    }
    vlm_close_records(&file);
    // Running out of memory while keeping records is reported as a read failure with ENOMEM, and
    // the kept records are then not handed on.
    if (status == 0 && read.ring.out_of_memory) {
        report_read_failure(db_name, ENOMEM);
        status = 1;
    }
    if (status == 0 && read.ring.record_words != 0)
        ring_visit(read.ring, visit, context);
    free(read.ring.words);
    return status;
}

int vlm_summarize_database(const char *db_name, int count, vlm_database_summary *out)
{
    *out = vlm_database_summary();
    vlm_record_file file;
    if (vlm_open_records(db_name, count, true, &file) != 0)
        return errno == ENOENT ? 0 : 1;
    out->exists = true;
    out->size = file.size;
    out->records = file.records;
    int status = 0;
    if (out->records > 0) {
        int32_t time = 0;
        // first_time and last_time are the first word of the first and of the last whole record;
        // first_time stays set when only the second read fails, and either failure is reported
        // once.
        const uint64_t last = (out->records - 1) * vlm_record_size(count);
        if (!seek_to(file.stream, 0) || vlm_read_words(&time, 1, file.stream) != 1) {
            status = 1;
        } else {
            out->first_time = time;
            if (!seek_to(file.stream, last) || vlm_read_words(&time, 1, file.stream) != 1)
                status = 1;
            else
                out->last_time = time;
        }
        if (status != 0)
            report_read_failure(db_name, errno);
    }
    vlm_close_records(&file);
    return status;
}
