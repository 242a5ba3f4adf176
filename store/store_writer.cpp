#include "store/store_writer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "report/printer_seam.h"
#include "store/coding.h"
#include "store/index_scan.h"
#include "store/key_lookup.h"
#include "store/index_undo.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/store_recovery.h"
#include "store/store_outcome.h"

namespace {

void close_stream(FILE **stream)
{
    if (*stream != nullptr) {
        fclose(*stream);
        *stream = nullptr;
    }
}

void close_descriptor(int *fd)
{
    if (*fd >= 0) {
        close(*fd);
        *fd = -1;
    }
}

// Writes the first measure of a store: the entry (key, 0) to the index file,
// then the record (time, key, pairs) to the database file. A failure takes
// away what it made, so that no index is left pointing at a record that was
// never written: the index file, and the database file when db_created says
// that it did not exist before. 0 success, 1 after a report.
int start_store(const char *db_name, const char *index_name, int32_t time, uint32_t key, int count,
                const int32_t *pairs, bool db_created)
{
    const int32_t key_word = static_cast<int32_t>(key);
    const int32_t first_offset = 0;
    const size_t pair_words = 2 * static_cast<size_t>(count);
    vlm_message message = vlm_no_message();
    bool remove_made = false;
    FILE *db = nullptr;
    // A table of an index that is gone could pass for the new one's.
    vlm_remove_key_table(index_name);
    FILE *index = vlm_open_stream(index_name, "a+b");
    if (index == nullptr) {
        vlm_note_open_failure(errno);
        message = vlm_msg(VLM_TR("Error", "Unable to create VLM file", ""));
    } else {
        remove_made = true;
        if (vlm_write_words(&key_word, 1, index) != 1) {
            message = vlm_msg(VLM_TR("Error", "Unable to write in Index file", ""));
        } else if (vlm_write_words(&first_offset, 1, index) != 1) {
            message = vlm_msg(VLM_TR("Error", "Unable to write fail in Index file", ""));
        } else if ((db = vlm_open_stream(db_name, "a+b")) == nullptr) {
            vlm_note_open_failure(errno);
            message = vlm_msg(VLM_TR("Error", "Unable to create DataBase file", ""));
        } else if (vlm_write_words(&time, 1, db) != 1 || vlm_write_words(&key_word, 1, db) != 1) {
            message = vlm_msg(VLM_TR("Error", "Unable to write in DataBase file", ""));
        } else if (vlm_write_words(pairs, pair_words, db) != pair_words) {
            message = vlm_msg(VLM_TR("Error", "Unable write in DataBase file", ""));
        } else {
            // The index is closed, and so written out, before the database file.
            const int index_closed = fclose(index);
            index = nullptr;
            if (index_closed != 0) {
                message = vlm_msg(VLM_TR("Error", "Unable to close Index file", ""));
            } else {
                const int db_closed = fclose(db);
                db = nullptr;
                if (db_closed != 0)
                    message = vlm_msg(VLM_TR("Error", "Unable close DataBase file", ""));
                else
                    remove_made = false;
            }
        }
    }

    if (!vlm_is_empty(message))
        vlm_report_message(message);
    close_stream(&db);
    close_stream(&index);
    if (remove_made) {
        unlink(index_name);
        if (db_created)
            unlink(db_name);
    }
    return vlm_is_empty(message) ? 0 : 1;
}

// Appends as vlm_append_record does. With db_fd not negative, the record is
// appended through a stream on that descriptor of the database (open for
// appending), which stays open for the caller, so that it can still cut the
// record off (at *new_offset) after the stream is closed. A failed append
// cuts the file back itself. 0 success, 1 after a report.
int append_record(const char *db_name, int db_fd, int32_t time, uint32_t key, int count, const int32_t *pairs,
                  uint32_t *new_offset)
{
    const int32_t header[VLM_RECORD_HEADER_WORDS] = {time, static_cast<int32_t>(key)};
    const size_t pair_words = 2 * static_cast<size_t>(count);
    vlm_message message = vlm_no_message();
    int appended_fd = -1;
    long position = -1;

    // Write-only: the seek to the end need not read the file's last block,
    // and the buffer of our own spares the look that would size one.
    vlm_stream_buffer buffer;
    FILE *db = db_fd >= 0 ? vlm_stream_on(db_fd, "ab", &buffer) : vlm_open_stream(db_name, "ab", &buffer);
    if (db == nullptr) {
        vlm_note_open_failure(errno);
        message = vlm_msg(VLM_TR("Error", "Unable to open DataBase file", ""));
    } else if ((position = fseek(db, 0, SEEK_END) == 0 ? ftell(db) : -1) < 0) {
        // The offset of the new record is where the file ends: a failed seek
        // must not let a record be written at the end and indexed somewhere
        // else.
        message = vlm_msg(VLM_TR("Error", "Reposition in DataBase file fail", ""));
    } else if (static_cast<unsigned long>(position) > UINT32_MAX) {
        // Index entries hold 32-bit offsets: a record starting at 4 GiB or
        // beyond could never be found again, so it is not written at all.
        message = vlm_msg(VLM_TR("Error", "DataBase file is full: a record cannot start beyond 4 GiB", ""));
    } else {
        *new_offset = static_cast<uint32_t>(position);
        // A descriptor outlives the stream (the caller's, or else a second
        // one), so that the record can still be cut off after the stream is
        // closed: here if it fails, later if the index cannot be brought up
        // to date.
        const int cut_fd = db_fd >= 0 ? db_fd : (appended_fd = dup(fileno(db)));
        const bool written = vlm_write_words(header, VLM_RECORD_HEADER_WORDS, db) == VLM_RECORD_HEADER_WORDS &&
                             vlm_write_words(pairs, pair_words, db) == pair_words;
        // Closing flushes what was written, or drops what could not be,
        // before any cut.
        const int closed = fclose(db);
        db = nullptr;
        if (!written)
            message = vlm_msg(VLM_TR("Error", "Unable to update DataBase file", ""));
        else if (closed != 0)
            message = vlm_msg(VLM_TR("Error", "Unable close DataBase file", ""));
        if (!vlm_is_empty(message) && cut_fd >= 0 && ftruncate(cut_fd, static_cast<off_t>(position)) != 0) {
            // Left to the next update, which cuts a partial record itself.
        }
        close_descriptor(&appended_fd);
    }

    if (!vlm_is_empty(message))
        vlm_report_message(message);
    close_stream(&db);
    return vlm_is_empty(message) ? 0 : 1;
}

// Forms the running totals of pairs from previous, the record at the key's
// latest offset (with known_key) or the last record, and last, the last
// record (with known_key only).
void fill_totals(const int32_t *previous, const int32_t *last, int count, int32_t *pairs, int known_key)
{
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
}

// Fills the running totals of pairs as vlm_compute_totals does, from the
// database stream db (null when it could not be opened), which it closes.
// 0 success, 1 after a report.
int totals_from(FILE *db, uint32_t offset, uint64_t last_offset, int count, int32_t *pairs, int known_key)
{
    const size_t words = vlm_record_words(count);
    vlm_message message = vlm_no_message();

    // previous: the record at offset; last: the last record of the file.
    int32_t *previous = static_cast<int32_t *>(calloc(words, sizeof(int32_t)));
    int32_t *last = static_cast<int32_t *>(calloc(words, sizeof(int32_t)));
    if (previous == nullptr || last == nullptr) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        message = vlm_msg(VLM_TR("Error", "Unable to allocate memory", ""));
    } else if (db == nullptr) {
        message = vlm_msg(VLM_TR("Error", "Unable to open DataBase file", ""));
    } else if (fseek(db, static_cast<long>(known_key ? offset : last_offset), SEEK_SET) != 0) {
        // Both records are reached from the start of the file: a seek from
        // its end would look at the file's length again.
        message = vlm_msg(VLM_TR("Error", "Reposition in DataBase file fail", ""));
    } else if (vlm_read_words(previous, words, db) != words) {
        message = vlm_msg(VLM_TR("Error", "Unable to read DataBase file", ""));
    } else if (known_key && fseek(db, static_cast<long>(last_offset), SEEK_SET) != 0) {
        message = vlm_msg(VLM_TR("Error", "Reposition in DataBase file fail", ""));
    } else if (known_key && vlm_read_words(last, words, db) != words) {
        message = vlm_msg(VLM_TR("Error", "Unable to read DataBase file", ""));
    } else {
        fill_totals(previous, last, count, pairs, known_key);
        const int closed = fclose(db);
        db = nullptr;
        if (closed != 0)
            message = vlm_msg(VLM_TR("Error", "Unable to close DataBase", ""));
    }

    if (!vlm_is_empty(message))
        vlm_report_message(message);
    close_stream(&db);
    free(previous);
    free(last);
    return vlm_is_empty(message) ? 0 : 1;
}

// Reads the record at offset of the database open as db_fd into words
// (vlm_record_words(count) of them), from the tail window when it holds it.
// 0, or 1 when it cannot be read.
int read_record(int db_fd, const vlm_db_tail &tail, uint64_t offset, int count, int32_t *words)
{
    // A record at the largest size is 80 KB: static, as the tail window.
    static unsigned char bytes[(VLM_RECORD_HEADER_WORDS + 2 * VLM_MAX_SUB_VALUES) * VLM_WORD_SIZE];
    const size_t length = static_cast<size_t>(vlm_record_size(count));
    if (length > sizeof bytes || vlm_read_database(db_fd, tail, offset, bytes, length) != 0)
        return 1;
    for (size_t i = 0; i < vlm_record_words(count); ++i)
        words[i] = static_cast<int32_t>(vlm_get_le32(bytes + i * VLM_WORD_SIZE));
    return 0;
}

// Fills the running totals of pairs as totals_from does, from the database
// open as db_fd whose tail window the inspection read: the records are
// mostly in it, and any other is read with one pread. 0 success, 1 after a
// report.
int totals_on(int db_fd, const vlm_db_tail &tail, uint32_t offset, int count, int32_t *pairs, int known_key)
{
    // Static, as the tail window: 80 KB each at the largest record size,
    // more than a stack should be asked for while the lock is held. Only
    // the words of this count's records are used, and cleared.
    static int32_t previous[VLM_RECORD_HEADER_WORDS + 2 * VLM_MAX_SUB_VALUES];
    static int32_t last[VLM_RECORD_HEADER_WORDS + 2 * VLM_MAX_SUB_VALUES];
    if (count < 0 || vlm_record_words(count) > sizeof previous / sizeof previous[0]) {
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to read DataBase file", "")));
        return 1;
    }
    memset(previous, 0, vlm_record_words(count) * sizeof previous[0]);
    memset(last, 0, vlm_record_words(count) * sizeof last[0]);
    if (read_record(db_fd, tail, known_key ? offset : tail.last, count, previous) != 0 ||
        (known_key && read_record(db_fd, tail, tail.last, count, last) != 0)) {
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to read DataBase file", "")));
        return 1;
    }
    fill_totals(previous, last, count, pairs, known_key);
    return 0;
}

// Everything an update holds open, and what a failed update must take back.
struct update_state {
    FILE *index = nullptr;
    vlm_stream_buffer index_buffer;  // the index stream's buffer
    vlm_db_tail tail;              // the end of the database, as the inspection read it
    vlm_index_undo undo;           // the index bytes the update replaced
    bool undo_on_failure = false;  // set once the files may have been changed
    int db_fd = -1;                // the database, opened once for the update
    bool appended = false;         // the record is appended
    uint64_t appended_at = 0;      // where the appended record begins
    bool key_added = false;        // the index had no entry for the key before this run
    bool index_given = false;      // index was opened by the caller, its status in given_index_st
    struct stat given_index_st;
    vlm_key_lookup keys;           // the key table, while the update uses it
};

// The measure an update adds.
struct update_measure {
    const char *db_name;
    const char *index_name;
    int32_t time;
    uint32_t key;
    int count;
    int32_t *pairs;
    const vlm_new_key_step *new_key;  // may be null
};

// Runs the step of a key new to the store, if any.
void run_new_key_step(const vlm_new_key_step *new_key)
{
    if (new_key != nullptr && new_key->run != nullptr)
        new_key->run(new_key->context);
}

// A store without a whole record: whatever the index holds points nowhere,
// and the store is started afresh. The database is closed already.
int start_afresh(update_state *s, const update_measure &m, vlm_message *message)
{
    close_stream(&s->index);
    if (unlink(m.index_name) != 0 || (unlink(m.db_name) != 0 && errno != ENOENT)) {
        *message = vlm_msg(VLM_TR("Error", "Unable to update Index File", ""));
        return 1;
    }
    vlm_report_message(vlm_msg(VLM_TR("Error", "The store held no complete record; it was created afresh", "")));
    run_new_key_step(m.new_key);
    return start_store(m.db_name, m.index_name, m.time, m.key, m.count, m.pairs, true);
}

// Opens the index, recovers from an earlier run and finds the measure's
// entry, rebuilding once an index out of step with the database. Leaves the index stream open and
// the scan done; *started is set when the store was started afresh instead
// (its status is then the result). 1 with *message set, or already reported.
int prepare_update(update_state *s, const update_measure &m, vlm_index_scan *scan, bool *started,
                   vlm_message *message)
{
    for (int attempt = 0;; ++attempt) {
        // The index's length, found by the open, serves the undo and the scan.
        struct stat index_st = s->given_index_st;
        if (!s->index_given)
            s->index = vlm_open_stream(m.index_name, "r+b", &s->index_buffer, &index_st);
        s->index_given = false;  // a rebuilt index is opened anew
        if (s->index == nullptr) {
            vlm_note_open_failure(errno);
            *message = vlm_msg(VLM_TR("Error", "Unable to open index file", ""));
            return 1;
        }
        vlm_undo_close(&s->undo);
        if (vlm_undo_begin(&s->undo, s->index, index_st.st_size) != 0) {
            *message = vlm_msg(VLM_TR("Error", "Unable to open index file", ""));
            return 1;
        }

        vlm_db_tail &tail = s->tail;
        const vlm_db_state state = vlm_inspect_database(m.db_name, m.count, m.key, &s->db_fd, &tail);
        if (state == VLM_DB_FAILED)
            return 1;
        if (state == VLM_DB_EMPTY) {
            *started = true;
            s->key_added = true;
            return start_afresh(s, m, message);
        }
        // A database that no record can be appended to any more takes no
        // measure: its index is left as it stands, however out of step.
        if (tail.last + vlm_record_size(m.count) > UINT32_MAX) {
            *message = vlm_msg(VLM_TR("Error", "DataBase file is full: a record cannot start beyond 4 GiB", ""));
            return 1;
        }

        *scan = vlm_index_scan();
        if (vlm_lookup_keys(&s->keys, m.index_name, m.db_name, s->index, index_st.st_size, m.key,
                            m.new_key != nullptr ? m.new_key->fingerprint : 0, tail.last_key,
                            vlm_tail_previous_key(tail), scan, &index_st) != 0) {
            *message = vlm_msg(VLM_TR("Error", "Unable to read index file", ""));
            return 1;
        }
        s->key_added = !scan->found;
        // From here on the index may be written: a failure puts it back.
        s->undo_on_failure = true;
        bool damaged = false;
        if (vlm_bring_index_forward(s->index, s->db_fd, &s->undo, m.key, tail, m.count, scan, &damaged) != 0)
            return 1;
        if (!damaged)
            return 0;
        // A rebuilt index is right by construction; damage seen again means
        // the files changed under the lock.
        if (attempt > 0) {
            *message = vlm_msg(VLM_TR("Error", "Unable to update Index File", ""));
            return 1;
        }
        // The rebuilt index replaces whatever was written to the old one.
        s->undo_on_failure = false;
        close_descriptor(&s->db_fd);
        close_stream(&s->index);
        if (vlm_rebuild_after_damage(m.db_name, m.index_name, m.count) != 0)
            return 1;
    }
}

// The steps of an update, each leaving what it opened in s for
// finish_update. 1 with *message set, or already reported.
int update_steps(update_state *s, const update_measure &m, vlm_message *message)
{
    vlm_index_scan scan;
    bool started = false;
    const int prepared = prepare_update(s, m, &scan, &started, message);
    if (prepared != 0 || started)
        return prepared;
    bool names_unknown = false;
    if (s->key_added)
        run_new_key_step(m.new_key);
    else if (m.new_key != nullptr && vlm_key_has_other_names(s->keys, m.new_key->fingerprint, &names_unknown)) {
        if (names_unknown)
            run_new_key_step(m.new_key);
        else if (m.new_key->new_name != nullptr)
            m.new_key->new_name(m.new_key->context);
    }

    // The totals and the append work on the descriptor opened for the
    // inspection: the database is opened once, and the records the totals
    // need are mostly in the tail window it read.
    uint32_t new_offset = 0;
    if (totals_on(s->db_fd, s->tail, scan.offset, m.count, m.pairs, scan.found ? 1 : 0) != 0 ||
        append_record(m.db_name, s->db_fd, m.time, m.key, m.count, m.pairs, &new_offset) != 0)
        return 1;
    s->appended = true;
    s->appended_at = new_offset;

    // A new entry goes where the last whole entry ends: over a partial entry
    // left by an interrupted write, never after it.
    if (!scan.found)
        scan.entry = scan.whole_end;
    if (vlm_write_entry(s->index, &s->undo, scan.entry, m.key, new_offset) != 0 ||
        vlm_cut_to_whole_entries(s->index, s->undo) != 0) {
        *message = vlm_msg(VLM_TR("Error", "Unable to update Index File", ""));
        return 1;
    }
    const int closed = fclose(s->index);
    s->index = nullptr;
    if (closed != 0) {
        *message = vlm_msg(VLM_TR("Error", "Unable to close Index file", ""));
        return 1;
    }
    vlm_note_key_entry(&s->keys, s->undo.fd, m.key, scan.entry, m.new_key != nullptr ? m.new_key->fingerprint : 0);
    return 0;
}

// The one way out of an update: reports message (if any), closes the
// streams, and after a failure that may have changed the files puts both
// back as they were (the measure is then not stored, and the store stays
// whole). Returns status.
int finish_update(update_state *s, int status, const vlm_message &message)
{
    if (!vlm_is_empty(message))
        vlm_report_message(message);
    close_stream(&s->index);
    if (status != 0 && s->undo_on_failure) {
        vlm_undo_restore(&s->undo);
        if (s->appended && ftruncate(s->db_fd, static_cast<off_t>(s->appended_at)) != 0) {
            // Left to the next update, which cuts a partial record itself.
        }
    }
    close_descriptor(&s->db_fd);
    vlm_undo_close(&s->undo);
    vlm_close_key_lookup(&s->keys);
    return status;
}

// An update from its first step to its one way out.
int run_update(update_state *s, const update_measure &m)
{
    vlm_message message = vlm_no_message();
    const int status = update_steps(s, m, &message);
    return finish_update(s, status, message);
}

}  // namespace

int vlm_create_store(const char *db_name, const char *index_name, int32_t time, uint32_t key,
                     int count, int32_t *pairs, const vlm_new_key_step *new_key)
{
    struct stat st;
    // An index that exists but could not be opened is never written over.
    // A regular file refused by the system (access, descriptors) gets the
    // system's reason on a line of its own; for any other kind of file the
    // message alone says it.
    if (lstat(index_name, &st) == 0) {
        if (!S_ISREG(st.st_mode))
            vlm_note_outcome(VLM_OUTCOME_NOT_REGULAR);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to create VLM file", "")));
        FILE *again = S_ISREG(st.st_mode) ? vlm_open_stream(index_name, "r+b") : nullptr;
        if (S_ISREG(st.st_mode) && again == nullptr)
            vlm_report_message(
                vlm_msg(VLM_TR("Error", "Reason is : %1\n", "%1 is a system message"), {vlm_errno_arg(errno)}));
        if (again != nullptr)
            fclose(again);
        return 1;
    }
    const bool index_missing = errno == ENOENT;

    // A database left without its index still holds the store's history: the
    // index is rebuilt from it and the measure added as an update. One without
    // a whole record holds nothing and is removed.
    bool db_created = lstat(db_name, &st) != 0 && errno == ENOENT;
    if (!db_created && index_missing && S_ISREG(st.st_mode)) {
        if (static_cast<uint64_t>(st.st_size) >= vlm_record_size(count))
            return vlm_rebuild_missing_index(db_name, index_name, count) == 0
                       ? vlm_update_store(db_name, index_name, time, key, count, pairs, new_key)
                       : 1;
        if (unlink(db_name) != 0) {
            vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to create DataBase file", "")));
            return 1;
        }
        db_created = true;
    }
    run_new_key_step(new_key);
    return start_store(db_name, index_name, time, key, count, pairs, db_created);
}

int vlm_update_store(const char *db_name, const char *index_name, int32_t time, uint32_t key,
                     int count, int32_t *pairs, const vlm_new_key_step *new_key)
{
    update_state state;
    return run_update(&state, {db_name, index_name, time, key, count, pairs, new_key});
}

int vlm_add_to_store(const char *db_name, const char *index_name, int32_t time, uint32_t key, int count,
                     int32_t *pairs, const vlm_new_key_step *new_key)
{
    update_state state;
    state.index = vlm_open_stream(index_name, "r+b", &state.index_buffer, &state.given_index_st);
    if (state.index == nullptr)
        return vlm_create_store(db_name, index_name, time, key, count, pairs, new_key);
    state.index_given = true;
    return run_update(&state, {db_name, index_name, time, key, count, pairs, new_key});
}

int vlm_compute_totals(const char *db_name, uint32_t offset, uint64_t last_offset, int count, int32_t *pairs,
                       int known_key)
{
    vlm_stream_buffer buffer;
    return totals_from(vlm_open_stream(db_name, "r+b", &buffer), offset, last_offset, count, pairs, known_key);
}

int vlm_append_record(const char *db_name, int32_t time, uint32_t key, int count, const int32_t *pairs,
                      uint32_t *new_offset)
{
    return append_record(db_name, -1, time, key, count, pairs, new_offset);
}
