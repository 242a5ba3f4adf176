#include "store/store_files.h"

#include <QCoreApplication>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "app/console_output.h"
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

// Closes whatever a failed operation left open, while the caller still holds
// the lock: buffered words reach the file now, not after the lock is gone.
// Returns 1 for the caller to pass on.
int abandon()
{
    close_slot(db_stream);
    close_slot(index_stream);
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

const size_t WORDS_PER_CHUNK = 256;

}  // namespace

size_t vlm_write_words(const int32_t *words, size_t count, FILE *stream)
{
    unsigned char buffer[WORDS_PER_CHUNK * VLM_WORD_SIZE];
    size_t done = 0;
    while (done < count) {
        const size_t chunk = count - done < WORDS_PER_CHUNK ? count - done : WORDS_PER_CHUNK;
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
    unsigned char buffer[WORDS_PER_CHUNK * VLM_WORD_SIZE];
    size_t done = 0;
    while (done < count) {
        const size_t chunk = count - done < WORDS_PER_CHUNK ? count - done : WORDS_PER_CHUNK;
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
    index_stream = fopen(index_name, "r+b");
    if (index_stream == nullptr)
        return 0;
    close_slot(index_stream);
    return 1;
}

int vlm_create_store(const char *db_name, const char *index_name, int32_t time, uint32_t key,
                     int count, int32_t *pairs)
{
    const int32_t key_word = static_cast<int32_t>(key);
    const int32_t first_offset = 0;
    const size_t pair_words = 2 * static_cast<size_t>(count);

    index_stream = fopen(index_name, "a+b");
    if (index_stream == nullptr)
        return fail(QCoreApplication::translate("Error", "Unable to create VLM file"));
    if (vlm_write_words(&key_word, 1, index_stream) != 1)
        return fail(QCoreApplication::translate("Error", "Unable to write in Index file"));
    if (vlm_write_words(&first_offset, 1, index_stream) != 1)
        return fail(QCoreApplication::translate("Error", "Unable to write fail in Index file"));

    db_stream = fopen(db_name, "a+b");
    if (db_stream == nullptr)
        return fail(QCoreApplication::translate("Error", "Unable to create DataBase file"));
    if (vlm_write_words(&time, 1, db_stream) != 1 || vlm_write_words(&key_word, 1, db_stream) != 1)
        return fail(QCoreApplication::translate("Error", "Unable to write in DataBase file"));
    if (vlm_write_words(pairs, pair_words, db_stream) != pair_words)
        return fail(QCoreApplication::translate("Error", "Unable write in DataBase file"));

    // The index is closed, and so written out, before the database file.
    if (!close_ok(index_stream))
        return fail(QCoreApplication::translate("Error", "Unable to close Index file"));
    if (!close_ok(db_stream))
        return fail(QCoreApplication::translate("Error", "Unable close DataBase file"));
    return 0;
}

int vlm_append_record(const char *db_name, int32_t time, uint32_t key, int count, const int32_t *pairs,
                      uint32_t *new_offset)
{
    const int32_t header[VLM_RECORD_HEADER_WORDS] = {time, static_cast<int32_t>(key)};
    const size_t pair_words = 2 * static_cast<size_t>(count);

    db_stream = fopen(db_name, "a+b");
    if (db_stream == nullptr)
        return fail(QCoreApplication::translate("Error", "Unable to open DataBase file"));
    fseek(db_stream, 0, SEEK_END);
    const long position = ftell(db_stream);
    if (position < 0)
        return fail(QCoreApplication::translate("Error", "Reposition in DataBase file fail"));
    // Index entries hold 32-bit offsets: a record starting at 4 GiB or beyond
    // could never be found again, so it is not written at all.
    if (static_cast<unsigned long>(position) > UINT32_MAX)
        return fail(QCoreApplication::translate(
            "Error", "DataBase file is full: a record cannot start beyond 4 GiB"));
    *new_offset = static_cast<uint32_t>(position);

    if (vlm_write_words(header, VLM_RECORD_HEADER_WORDS, db_stream) != VLM_RECORD_HEADER_WORDS ||
        vlm_write_words(pairs, pair_words, db_stream) != pair_words)
        return fail(QCoreApplication::translate("Error", "Unable to update DataBase file"));
    if (!close_ok(db_stream))
        return fail(QCoreApplication::translate("Error", "Unable close DataBase file"));
    return 0;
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

    db_stream = fopen(db_name, "r+b");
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

int vlm_update_store(const char *db_name, const char *index_name, int32_t time, uint32_t key,
                     int count, int32_t *pairs)
{
    index_stream = fopen(index_name, "r+b");
    if (index_stream == nullptr)
        return fail(QCoreApplication::translate("Error", "Unable to open index file"));

    // Scan the entries in file order; the first equal key wins. A trailing
    // partial entry is never compared.
    bool found = false;
    uint32_t record_offset = 0;
    long whole_entries_end = 0;
    while (!feof(index_stream) && !found) {
        int32_t entry[VLM_INDEX_ENTRY_WORDS];
        const size_t read = vlm_read_words(entry, VLM_INDEX_ENTRY_WORDS, index_stream);
        if (read == VLM_INDEX_ENTRY_WORDS) {
            whole_entries_end += VLM_INDEX_ENTRY_SIZE;
            if (static_cast<uint32_t>(entry[0]) == key) {
                found = true;
                record_offset = static_cast<uint32_t>(entry[1]);
            }
        } else if (!feof(index_stream)) {
            return fail(QCoreApplication::translate("Error", "Unable to read index file"));
        }
    }

    uint32_t new_offset = 0;
    if (found) {
        if (vlm_compute_totals(db_name, record_offset, count, pairs, 1) != 0 ||
            vlm_append_record(db_name, time, key, count, pairs, &new_offset) != 0)
            return abandon();
        // Back to the start of the matching entry, to rewrite it in place.
        if (fseek(index_stream, -static_cast<long>(VLM_INDEX_ENTRY_SIZE), SEEK_CUR) != 0)
            return fail(QCoreApplication::translate("Error", "Reposition in DataBase file fail"));
    } else {
        if (vlm_compute_totals(db_name, static_cast<uint32_t>(vlm_record_size(count)), count, pairs, 0) != 0 ||
            vlm_append_record(db_name, time, key, count, pairs, &new_offset) != 0)
            return abandon();
        // A new entry goes where the last whole entry ends: over a partial
        // entry left by an interrupted write, never after it.
        if (fseek(index_stream, whole_entries_end, SEEK_SET) != 0)
            return fail(QCoreApplication::translate("Error", "Reposition in DataBase file fail"));
    }

    const int32_t entry[VLM_INDEX_ENTRY_WORDS] = {static_cast<int32_t>(key), static_cast<int32_t>(new_offset)};
    if (vlm_write_words(&entry[0], 1, index_stream) != 1 || vlm_write_words(&entry[1], 1, index_stream) != 1 ||
        !cut_to_whole_entries(index_stream))
        return fail(QCoreApplication::translate("Error", "Unable to update Index File"));
    if (!close_ok(index_stream))
        return fail(QCoreApplication::translate("Error", "Unable to close Index file"));
    return 0;
}
