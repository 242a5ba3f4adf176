#include "store/store_files.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/console_output.h"
#include "store/store_check.h"
#include "store/store_format.h"

namespace {

// The process-wide stream slots: at most one index and one database stream.
FILE *index_stream = nullptr;
FILE *db_stream = nullptr;

void close_slot(FILE *&slot)
{
    if (slot != nullptr) {
        fclose(slot);
        slot = nullptr;
    }
}

// A duplicate of the descriptor of the last appended-to database file, and
// where that append began: lets a failed update take its record back.
int appended_fd = -1;
uint64_t appended_at = 0;
// Set by an update while it may still need to take its record back.
bool keep_appended_fd = false;

void close_keep(int &fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Cuts the database file back to where the last append began. Whatever was
// still buffered has been flushed (or dropped) by closing its stream first.
void cut_appended_record()
{
    if (appended_fd >= 0 && ftruncate(appended_fd, static_cast<off_t>(appended_at)) != 0) {
        // Left to the next update, which cuts a partial record itself.
    }
    close_keep(appended_fd);
}

// Closes whatever a failed operation left open, while the caller still holds
// the lock: buffered words reach the file now, not after the lock is gone.
// Returns 1 for the caller to pass on.
int abandon()
{
    close_slot(db_stream);
    close_slot(index_stream);
    close_keep(appended_fd);
    return 1;
}

// Reports message, then abandons the operation.
int fail(const QString &message)
{
    vlm_report_error(message);
    return abandon();
}

// Closes a slot and says whether fclose succeeded.
bool close_ok(FILE *&slot)
{
    const int status = fclose(slot);
    slot = nullptr;
    return status == 0;
}

}  // namespace

FILE *vlm_open_stream(const char *name, const char *mode)
{
    // Store files are never reached through a symbolic link: in a shared
    // store root a planted link must not redirect the writes.
    const bool append = mode[0] == 'a';
    const bool update = append || strchr(mode, '+') != nullptr;
    const int flags = (update ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | (append ? O_CREAT | O_APPEND : 0);
    const int fd = open(name, flags, 0666);
    if (fd < 0)
        return nullptr;
    FILE *stream = fdopen(fd, mode);
    if (stream == nullptr) {
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    return stream;
}

size_t vlm_write_words(const int32_t *words, size_t count, FILE *stream)
{
    unsigned char buffer[VLM_WORDS_PER_BLOCK * VLM_WORD_SIZE];
    size_t done = 0;
    while (done < count) {
        const size_t chunk = count - done < VLM_WORDS_PER_BLOCK ? count - done : VLM_WORDS_PER_BLOCK;
        for (size_t i = 0; i < chunk; ++i)
            vlm_put_le32(buffer + i * VLM_WORD_SIZE, static_cast<uint32_t>(words[done + i]));
        const size_t written = fwrite(buffer, VLM_WORD_SIZE, chunk, stream);
        done += written;
        if (written != chunk)
            break;
    }
    return done;
}

size_t vlm_read_words(int32_t *words, size_t count, FILE *stream)
{
    unsigned char buffer[VLM_WORDS_PER_BLOCK * VLM_WORD_SIZE];
    size_t done = 0;
    while (done < count) {
        const size_t chunk = count - done < VLM_WORDS_PER_BLOCK ? count - done : VLM_WORDS_PER_BLOCK;
        const size_t read = fread(buffer, VLM_WORD_SIZE, chunk, stream);
        for (size_t i = 0; i < read; ++i)
            words[done + i] = static_cast<int32_t>(vlm_get_le32(buffer + i * VLM_WORD_SIZE));
        done += read;
        if (read != chunk)
            break;
    }
    return done;
}

int vlm_index_exists(const char *index_name)
{
    index_stream = vlm_open_stream(index_name, "r+b");
    if (index_stream == nullptr)
        return 0;
    close_slot(index_stream);
    return 1;
}

int vlm_create_store(const char *db_name, const char *index_name, int32_t time, uint32_t key,
                     int count, int32_t *pairs)
{
    struct stat st;
    // An index that exists but could not be opened is never written over.
    if (lstat(index_name, &st) == 0)
        return fail(QCoreApplication::translate("Error", "Unable to create VLM file"));
    const bool index_missing = errno == ENOENT;

    // A database left without its index still holds the store's history: the
    // index is rebuilt from it and the measure added as an update. One without
    // a whole record holds nothing and is removed.
    bool db_created = lstat(db_name, &st) != 0 && errno == ENOENT;
    if (!db_created && index_missing && S_ISREG(st.st_mode)) {
        if (static_cast<uint64_t>(st.st_size) >= vlm_record_size(count)) {
            uint64_t entries = 0;
            if (vlm_rebuild_index(db_name, index_name, count, &entries) != 0)
                return 1;
            vlm_report_error(
                QCoreApplication::translate("Error", "Index file was missing; it was rebuilt from the DataBase file"));
            return vlm_update_store(db_name, index_name, time, key, count, pairs);
        }
        if (unlink(db_name) != 0)
            return fail(QCoreApplication::translate("Error", "Unable to create DataBase file"));
        db_created = true;
    }

    // A failed creation takes away what it made, so that no index is left
    // pointing at a record that was never written.
    const auto undo = [&](const QString &message) {
        fail(message);
        unlink(index_name);
        if (db_created)
            unlink(db_name);
        return 1;
    };
    const int32_t key_word = static_cast<int32_t>(key);
    const int32_t first_offset = 0;
    const size_t pair_words = 2 * static_cast<size_t>(count);

    index_stream = vlm_open_stream(index_name, "a+b");
    if (index_stream == nullptr)
        return fail(QCoreApplication::translate("Error", "Unable to create VLM file"));
    if (vlm_write_words(&key_word, 1, index_stream) != 1)
        return undo(QCoreApplication::translate("Error", "Unable to write in Index file"));
    if (vlm_write_words(&first_offset, 1, index_stream) != 1)
        return undo(QCoreApplication::translate("Error", "Unable to write fail in Index file"));

    db_stream = vlm_open_stream(db_name, "a+b");
    if (db_stream == nullptr)
        return undo(QCoreApplication::translate("Error", "Unable to create DataBase file"));
    if (vlm_write_words(&time, 1, db_stream) != 1 || vlm_write_words(&key_word, 1, db_stream) != 1)
        return undo(QCoreApplication::translate("Error", "Unable to write in DataBase file"));
    if (vlm_write_words(pairs, pair_words, db_stream) != pair_words)
        return undo(QCoreApplication::translate("Error", "Unable write in DataBase file"));

    // The index is closed, and so written out, before the database file.
    if (!close_ok(index_stream))
        return undo(QCoreApplication::translate("Error", "Unable to close Index file"));
    if (!close_ok(db_stream))
        return undo(QCoreApplication::translate("Error", "Unable close DataBase file"));
    return 0;
}

int vlm_append_record(const char *db_name, int32_t time, uint32_t key, int count, const int32_t *pairs,
                      uint32_t *new_offset)
{
    const int32_t header[VLM_RECORD_HEADER_WORDS] = {time, static_cast<int32_t>(key)};
    const size_t pair_words = 2 * static_cast<size_t>(count);

    db_stream = vlm_open_stream(db_name, "a+b");
    if (db_stream == nullptr)
        return fail(QCoreApplication::translate("Error", "Unable to open DataBase file"));
    // The offset of the new record is where the file ends: a failed seek must
    // not let a record be written at the end and indexed somewhere else.
    const long position = fseek(db_stream, 0, SEEK_END) == 0 ? ftell(db_stream) : -1;
    if (position < 0)
        return fail(QCoreApplication::translate("Error", "Reposition in DataBase file fail"));
    // Index entries hold 32-bit offsets: a record starting at 4 GiB or beyond
    // could never be found again, so it is not written at all.
    if (static_cast<unsigned long>(position) > UINT32_MAX)
        return fail(QCoreApplication::translate(
            "Error", "DataBase file is full: a record cannot start beyond 4 GiB"));
    *new_offset = static_cast<uint32_t>(position);

    // A second descriptor outlives the stream, so that the record can still be
    // cut off after the stream is closed: here if it fails, later if the
    // index cannot be brought up to date.
    close_keep(appended_fd);
    appended_fd = dup(fileno(db_stream));
    appended_at = static_cast<uint64_t>(position);

    if (vlm_write_words(header, VLM_RECORD_HEADER_WORDS, db_stream) == VLM_RECORD_HEADER_WORDS &&
        vlm_write_words(pairs, pair_words, db_stream) == pair_words && close_ok(db_stream)) {
        if (!keep_appended_fd)
            close_keep(appended_fd);
        return 0;
    }

    const bool write_failed = db_stream != nullptr;
    close_slot(db_stream);
    cut_appended_record();
    return fail(write_failed ? QCoreApplication::translate("Error", "Unable to update DataBase file")
                             : QCoreApplication::translate("Error", "Unable close DataBase file"));
}

int vlm_compute_totals(const char *db_name, uint32_t offset, int count, int32_t *pairs, int known_key)
{
    const size_t words = vlm_record_words(count);
    const long record_size = static_cast<long>(vlm_record_size(count));
    int status = 1;

    // previous: the record at offset; last: the last record of the file.
    int32_t *previous = static_cast<int32_t *>(calloc(words, sizeof(int32_t)));
    int32_t *last = static_cast<int32_t *>(calloc(words, sizeof(int32_t)));
    if (previous == nullptr || last == nullptr) {
        fail(QCoreApplication::translate("Error", "Unable to allocate memory"));
        goto done;
    }

    db_stream = vlm_open_stream(db_name, "r+b");
    if (db_stream == nullptr) {
        fail(QCoreApplication::translate("Error", "Unable to open DataBase file"));
        goto done;
    }
    if ((known_key ? fseek(db_stream, static_cast<long>(offset), SEEK_SET)
                   : fseek(db_stream, -static_cast<long>(offset), SEEK_END)) != 0) {
        fail(QCoreApplication::translate("Error", "Reposition in DataBase file fail"));
        goto done;
    }
    if (vlm_read_words(previous, words, db_stream) != words) {
        fail(QCoreApplication::translate("Error", "Unable to read DataBase file"));
        goto done;
    }
    if (known_key) {
        if (fseek(db_stream, -record_size, SEEK_END) != 0) {
            fail(QCoreApplication::translate("Error", "Reposition in DataBase file fail"));
            goto done;
        }
        if (vlm_read_words(last, words, db_stream) != words) {
            fail(QCoreApplication::translate("Error", "Unable to read DataBase file"));
            goto done;
        }
    }

    // Sums wrap at 32 bits, so they are formed on unsigned words.
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        const uint32_t value = static_cast<uint32_t>(pairs[2 * i]);
        uint32_t total;
        if (known_key)
            total = value + static_cast<uint32_t>(last[vlm_total_word(i)]) -
                    static_cast<uint32_t>(previous[vlm_value_word(i)]);
        else
            total = value + static_cast<uint32_t>(previous[vlm_total_word(i)]);
        pairs[2 * i + 1] = static_cast<int32_t>(total);
    }

    if (!close_ok(db_stream)) {
        fail(QCoreApplication::translate("Error", "Unable to close DataBase"));
        goto done;
    }
    status = 0;
done:
    free(previous);
    free(last);
    return status;
}

namespace {

// What one pass over the index found for the measure's key and for the key
// of the database's last record.
struct index_scan {
    bool found = false;        // the measure's key
    long entry = 0;            // byte position of its entry
    uint32_t offset = 0;       // its record offset
    bool last_found = false;   // the last record's key
    long last_entry = 0;
    uint32_t last_offset = 0;
    long whole_end = 0;        // where the last whole entry ends (when scanned to the end)
};

// Entries looked at together by the scan: a group without either key is
// passed over with a few vector compares and a single branch.
const size_t SCAN_GROUP_ENTRIES = 8;

// Whether any of the first SCAN_GROUP_ENTRIES entries at p holds key or
// other. Only the key words of the entries are compared.
bool group_may_match(const unsigned char *p, uint32_t key, uint32_t other)
{
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const __m128i k = _mm_set1_epi32(static_cast<int>(key));
    const __m128i o = _mm_set1_epi32(static_cast<int>(other));
    __m128i hits = _mm_setzero_si128();
    for (size_t i = 0; i < SCAN_GROUP_ENTRIES * VLM_INDEX_ENTRY_SIZE; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi32(v, k), _mm_cmpeq_epi32(v, o)));
    }
    // Lanes 0 and 2 of each 16 bytes are key words; 1 and 3 are offsets.
    return (_mm_movemask_epi8(hits) & 0x0F0F) != 0;
#else
    bool hit = false;
    for (size_t e = 0; e < SCAN_GROUP_ENTRIES; ++e) {
        const uint32_t entry_key = vlm_get_le32(p + e * VLM_INDEX_ENTRY_SIZE);
        hit |= entry_key == key || entry_key == other;
    }
    return hit;
#endif
}

// Looks at count whole entries that stand at byte position in the index.
// True once both keys are found.
bool scan_entries(const unsigned char *entries, size_t count, long position, uint32_t key, uint32_t last_key,
                  index_scan *scan)
{
    for (size_t e = 0; e < count; ++e, position += VLM_INDEX_ENTRY_SIZE) {
        // Whole groups that hold neither key are passed over at once.
        while (e % SCAN_GROUP_ENTRIES == 0 && e + SCAN_GROUP_ENTRIES <= count &&
               !group_may_match(entries + e * VLM_INDEX_ENTRY_SIZE, key, last_key)) {
            e += SCAN_GROUP_ENTRIES;
            position += SCAN_GROUP_ENTRIES * VLM_INDEX_ENTRY_SIZE;
        }
        if (e >= count)
            break;
        const unsigned char *p = entries + e * VLM_INDEX_ENTRY_SIZE;
        const uint32_t entry_key = vlm_get_le32(p);
        if (entry_key == key && !scan->found) {
            scan->found = true;
            scan->entry = position;
            scan->offset = vlm_get_le32(p + VLM_WORD_SIZE);
        }
        if (entry_key == last_key && !scan->last_found) {
            scan->last_found = true;
            scan->last_entry = position;
            scan->last_offset = vlm_get_le32(p + VLM_WORD_SIZE);
        }
        if (scan->found && scan->last_found)
            return true;
    }
    return false;
}

// Indexes from this size on are scanned through read-only mappings of one
// window at a time, which spares copying every block out of the page cache
// while the pages held at once (and so the peak memory) stay few.
const off_t SCAN_MAP_FROM = 256 * 1024;
const size_t SCAN_MAP_WINDOW = 512 * 1024;
static_assert(SCAN_MAP_WINDOW % VLM_INDEX_ENTRY_SIZE == 0, "windows hold whole entries");

// Reads the index from its start; the first entry of a key wins, and a
// trailing partial entry is never compared. Stops as soon as both keys are
// found. False after a read error.
bool scan_index(FILE *stream, uint32_t key, uint32_t last_key, index_scan *scan)
{
    long position = 0;
    struct stat st;
    if (fstat(fileno(stream), &st) == 0 && st.st_size >= SCAN_MAP_FROM) {
        const size_t whole = static_cast<size_t>(st.st_size) / VLM_INDEX_ENTRY_SIZE * VLM_INDEX_ENTRY_SIZE;
        while (static_cast<size_t>(position) < whole) {
            const size_t length = std::min(SCAN_MAP_WINDOW, whole - static_cast<size_t>(position));
            void *map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fileno(stream), position);
            if (map == MAP_FAILED)
                break;  // the rest is read as a stream
            const bool done = scan_entries(static_cast<const unsigned char *>(map), length / VLM_INDEX_ENTRY_SIZE,
                                           position, key, last_key, scan);
            munmap(map, length);
            if (done)
                return true;
            position += static_cast<long>(length);
        }
        if (static_cast<size_t>(position) == whole) {
            scan->whole_end = position;
            return true;
        }
    }

    static unsigned char block[VLM_INDEX_SCAN_BLOCK];
    const size_t words_per_block = sizeof block / VLM_WORD_SIZE;
    if (fseek(stream, position, SEEK_SET) != 0)
        return false;
    for (;;) {
        const size_t words = fread(block, VLM_WORD_SIZE, words_per_block, stream);
        if (words < words_per_block && ferror(stream))
            return false;
        const size_t count = words / VLM_INDEX_ENTRY_WORDS;
        if (scan_entries(block, count, position, key, last_key, scan))
            return true;
        position += static_cast<long>(count * VLM_INDEX_ENTRY_SIZE);
        if (words < words_per_block) {
            scan->whole_end = position;
            return true;
        }
    }
}

// What an update changed in the index file, so that a failed update can put
// the bytes back: at most two entries (the one brought forward and the
// measure's own) and the file's length.
struct index_undo {
    int fd = -1;  // a duplicate of the index stream's descriptor
    off_t size = 0;
    int changes = 0;
    struct {
        long position;
        ssize_t length;
        unsigned char bytes[VLM_INDEX_ENTRY_SIZE];
    } change[2];

    bool begin(FILE *stream)
    {
        struct stat st;
        fd = dup(fileno(stream));
        if (fd < 0 || fstat(fd, &st) != 0)
            return false;
        size = st.st_size;
        return true;
    }
    // Keeps the bytes that writing an entry at position is about to replace.
    void remember(FILE *stream, long position)
    {
        fflush(stream);
        change[changes].position = position;
        change[changes].length = pread(fd, change[changes].bytes, VLM_INDEX_ENTRY_SIZE, position);
        ++changes;
    }
    // Puts the remembered bytes back; the stream must be closed already.
    void restore()
    {
        while (changes > 0) {
            --changes;
            if (change[changes].length > 0 &&
                pwrite(fd, change[changes].bytes, static_cast<size_t>(change[changes].length),
                       change[changes].position) != change[changes].length)
                break;
        }
        if (ftruncate(fd, size) != 0) {
            // Nothing more can be done; the next update checks the index.
        }
    }
    void reset()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
        changes = 0;
    }
    index_undo() = default;
    index_undo(const index_undo &) = delete;
    index_undo &operator=(const index_undo &) = delete;
    ~index_undo() { reset(); }
};

// Writes the entry (key, offset) at byte position entry of the index stream,
// remembering the bytes it replaces.
bool write_entry(FILE *stream, index_undo *undo, long entry, uint32_t key, uint32_t offset)
{
    undo->remember(stream, entry);
    const int32_t words[VLM_INDEX_ENTRY_WORDS] = {static_cast<int32_t>(key), static_cast<int32_t>(offset)};
    return fseek(stream, entry, SEEK_SET) == 0 && vlm_write_words(&words[0], 1, stream) == 1 &&
           vlm_write_words(&words[1], 1, stream) == 1;
}

// Cuts a trailing partial entry off the index file, so that entries stay
// 8-byte aligned. The stream is flushed first.
bool cut_to_whole_entries(FILE *stream)
{
    struct stat st;
    if (fflush(stream) != 0 || fstat(fileno(stream), &st) != 0)
        return false;
    const off_t partial = st.st_size % static_cast<off_t>(VLM_INDEX_ENTRY_SIZE);
    return partial == 0 || ftruncate(fileno(stream), st.st_size - partial) == 0;
}

// The key carried by the record at offset, or false when it cannot be read.
bool record_key(FILE *stream, uint64_t offset, uint32_t *key)
{
    int32_t word = 0;
    if (fseek(stream, static_cast<long>(offset + VLM_WORD_SIZE), SEEK_SET) != 0 ||
        vlm_read_words(&word, 1, stream) != 1)
        return false;
    *key = static_cast<uint32_t>(word);
    return true;
}

enum class db_state { ready, empty, failed };

// Opens the database for inspection, cuts a partial record off its end and
// reads the key of its last record, whose offset is stored through last.
// empty: the file is missing or holds no whole record.
db_state inspect_database(const char *db_name, int count, uint64_t *last, uint32_t *last_key)
{
    db_stream = vlm_open_stream(db_name, "r+b");
    if (db_stream == nullptr) {
        if (errno == ENOENT)
            return db_state::empty;
        fail(QCoreApplication::translate("Error", "Unable to open DataBase file"));
        return db_state::failed;
    }
    struct stat st;
    if (fstat(fileno(db_stream), &st) != 0) {
        fail(QCoreApplication::translate("Error", "Unable to read DataBase file"));
        return db_state::failed;
    }
    const uint64_t record_size = vlm_record_size(count);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size < record_size) {
        close_slot(db_stream);
        return db_state::empty;
    }
    if (size % record_size != 0) {
        // A crash in the middle of an append: the partial record is dropped
        // and the new record lands on a record boundary.
        if (ftruncate(fileno(db_stream), static_cast<off_t>(size - size % record_size)) != 0) {
            fail(QCoreApplication::translate("Error", "Unable to update DataBase file"));
            return db_state::failed;
        }
        vlm_report_error(QCoreApplication::translate(
            "Error", "DataBase file ended in a partial record; the partial record was cut off"));
    }
    *last = size - size % record_size - record_size;
    if (!record_key(db_stream, *last, last_key)) {
        fail(QCoreApplication::translate("Error", "Unable to read DataBase file"));
        return db_state::failed;
    }
    return db_state::ready;
}

// Rebuilds the index from the database after the index was found pointing at
// the wrong records. Closes both slots first.
int rebuild_after_damage(const char *db_name, const char *index_name, int count)
{
    close_slot(db_stream);
    close_slot(index_stream);
    uint64_t entries = 0;
    if (vlm_rebuild_index(db_name, index_name, count, &entries) != 0)
        return 1;
    vlm_report_error(QCoreApplication::translate(
        "Error", "Index file pointed to records it does not own; it was rebuilt from the DataBase file"));
    return 0;
}

}  // namespace

int vlm_update_store(const char *db_name, const char *index_name, int32_t time, uint32_t key,
                     int count, int32_t *pairs)
{
    const uint64_t record_size = vlm_record_size(count);
    index_scan scan;
    index_undo undo;

    // A failure after the index or the database was changed puts both back as
    // they were: the measure is then not stored, and the store stays whole.
    const auto give_up = [&](const QString &message) {
        if (!message.isEmpty())
            vlm_report_error(message);
        close_slot(db_stream);
        close_slot(index_stream);
        undo.restore();
        cut_appended_record();
        keep_appended_fd = false;
        return 1;
    };

    for (int attempt = 0;; ++attempt) {
        index_stream = vlm_open_stream(index_name, "r+b");
        if (index_stream == nullptr)
            return fail(QCoreApplication::translate("Error", "Unable to open index file"));
        undo.reset();
        if (!undo.begin(index_stream))
            return fail(QCoreApplication::translate("Error", "Unable to open index file"));

        uint64_t last = 0;
        uint32_t last_key = 0;
        const db_state state = inspect_database(db_name, count, &last, &last_key);
        if (state == db_state::failed)
            return 1;
        if (state == db_state::empty) {
            // No record exists: whatever the index holds points nowhere, and
            // the store is started afresh.
            abandon();
            if (unlink(index_name) != 0 || (unlink(db_name) != 0 && errno != ENOENT))
                return fail(QCoreApplication::translate("Error", "Unable to update Index File"));
            vlm_report_error(QCoreApplication::translate(
                "Error", "The store held no complete record; it was created afresh"));
            return vlm_create_store(db_name, index_name, time, key, count, pairs);
        }

        scan = index_scan();
        if (!scan_index(index_stream, key, last_key, &scan))
            return fail(QCoreApplication::translate("Error", "Unable to read index file"));

        // The last record must be its key's latest: after a crash between the
        // append and the index update the index is brought forward to it.
        bool damaged = false;
        if (!scan.last_found) {
            if (!write_entry(index_stream, &undo, scan.whole_end, last_key, static_cast<uint32_t>(last)))
                return give_up(QCoreApplication::translate("Error", "Unable to update Index File"));
            scan.last_found = true;
            scan.last_entry = scan.whole_end;
            scan.whole_end += VLM_INDEX_ENTRY_SIZE;
            if (last_key == key) {
                scan.found = true;
                scan.entry = scan.last_entry;
            }
        } else if (scan.last_offset != last) {
            uint32_t carried = ~last_key;
            if (scan.last_offset < last && scan.last_offset % record_size == 0 &&
                !record_key(db_stream, scan.last_offset, &carried))
                return give_up(QCoreApplication::translate("Error", "Unable to read DataBase file"));
            if (carried != last_key)
                damaged = true;
            else if (!write_entry(index_stream, &undo, scan.last_entry, last_key, static_cast<uint32_t>(last)))
                return give_up(QCoreApplication::translate("Error", "Unable to update Index File"));
        }
        if (last_key == key && scan.found)
            scan.offset = static_cast<uint32_t>(last);

        // The entry of the measure's key must point at a record of that key.
        if (!damaged && scan.found) {
            uint32_t carried = key;
            if (scan.offset <= last && scan.offset % record_size == 0 && !record_key(db_stream, scan.offset, &carried))
                return give_up(QCoreApplication::translate("Error", "Unable to read DataBase file"));
            damaged = scan.offset > last || scan.offset % record_size != 0 || carried != key;
        }

        if (!damaged) {
            // What was brought forward reaches the file before the new record
            // does: once the new record is the last one, nothing would bring
            // the entry of the key before it forward any more.
            if (undo.changes > 0 && fflush(index_stream) != 0)
                return give_up(QCoreApplication::translate("Error", "Unable to update Index File"));
            close_slot(db_stream);
            break;
        }
        // A rebuilt index is right by construction; damage seen again means
        // the files changed under the lock.
        if (attempt > 0)
            return give_up(QCoreApplication::translate("Error", "Unable to update Index File"));
        undo.changes = 0;  // the rebuilt index replaces whatever was written
        if (rebuild_after_damage(db_name, index_name, count) != 0)
            return abandon();
    }

    uint32_t new_offset = 0;
    keep_appended_fd = true;
    const uint32_t totals_offset = scan.found ? scan.offset : static_cast<uint32_t>(record_size);
    if (vlm_compute_totals(db_name, totals_offset, count, pairs, scan.found ? 1 : 0) != 0 ||
        vlm_append_record(db_name, time, key, count, pairs, &new_offset) != 0)
        return give_up(QString());
    // A new entry goes where the last whole entry ends: over a partial entry
    // left by an interrupted write, never after it.
    if (!scan.found)
        scan.entry = scan.whole_end;

    if (!write_entry(index_stream, &undo, scan.entry, key, new_offset) || !cut_to_whole_entries(index_stream))
        return give_up(QCoreApplication::translate("Error", "Unable to update Index File"));
    if (!close_ok(index_stream))
        return give_up(QCoreApplication::translate("Error", "Unable to close Index file"));
    keep_appended_fd = false;
    close_keep(appended_fd);
    return 0;
}
