#include "store/store_check.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#include "report/printer_seam.h"
#include "store/index_entries.h"
#include "store/key_map.h"
#include "store/record_reader.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/store_leftovers.h"
#include "store/store_outcome.h"
#include "store/totals_replay.h"

namespace {

// Opens a store file for reading; a missing file yields a null stream and
// *missing set. Other failures are reported with message.
FILE *open_for_reading(const char *name, bool *missing, const vlm_message &message)
{
    FILE *stream = vlm_open_stream(name, "rb");
    *missing = stream == nullptr && errno == ENOENT;
    if (stream == nullptr && !*missing) {
        vlm_note_not_regular(errno);
        vlm_report_message(message);
    }
    return stream;
}

// A check under way: its sink, the replay of the records so far and each
// key's latest record offset (by the key's rank in the replay).
struct check_pass {
    vlm_violation_sink sink = nullptr;
    void *context = nullptr;
    long violations = 0;
    uint64_t record_size = 0;
    vlm_totals_replay replay;
    uint64_t *latest = nullptr;  // by rank
    size_t latest_capacity = 0;
    uint64_t whole_size = 0;     // bytes of the whole records read
    bool out_of_memory = false;
};

void report(check_pass *pass, const vlm_violation &violation)
{
    ++pass->violations;
    pass->sink(pass->context, &violation);
}

// Takes one record into the replay; a total that differs is one violation
// per record, however many of its totals differ.
void replay_checked(void *context, uint64_t offset, const int32_t *record)
{
    check_pass *pass = static_cast<check_pass *>(context);
    vlm_replay_step step;
    if (pass->out_of_memory ||
        vlm_reserve(reinterpret_cast<void **>(&pass->latest), &pass->latest_capacity, pass->replay.key_count + 1,
                    sizeof(uint64_t)) != 0 ||
        vlm_replay_record(&pass->replay, record, &step) != 0) {
        pass->out_of_memory = true;
        return;
    }
    pass->latest[step.rank] = offset;
    if (step.mismatch >= 0)
        report(pass, {VLM_VIOLATION_TOTAL_MISMATCH, offset, vlm_record_key(record), 0, step.mismatch, step.found,
                      step.expected});
    pass->whole_size = offset + pass->record_size;
}

// Gathers the index a rebuild writes: one entry per key, in the order in
// which keys first appear, pointing at the key's latest record. Memory
// grows with the number of keys (about 26 bytes a key); when it runs out
// the gathering stops and the rebuild fails with a report.
struct rebuilt_index {
    vlm_key_map entry;       // key -> number of its entry
    int32_t *words = nullptr;  // the entries, two words each
    size_t words_capacity = 0;
    size_t entries = 0;
    bool out_of_memory = false;
};

void enter_record(void *context, uint64_t offset, const int32_t *record)
{
    rebuilt_index *index = static_cast<rebuilt_index *>(context);
    const uint32_t key = vlm_record_key(record);
    const size_t next = index->entries;
    uint32_t *entry = nullptr;
    bool added = false;
    if (index->out_of_memory ||
        vlm_reserve(reinterpret_cast<void **>(&index->words), &index->words_capacity,
                    (next + 1) * VLM_INDEX_ENTRY_WORDS, sizeof(int32_t)) != 0 ||
        vlm_key_map_insert(&index->entry, key, static_cast<uint32_t>(next), &entry, &added) != 0) {
        index->out_of_memory = true;
        return;
    }
    if (added) {
        index->words[next * VLM_INDEX_ENTRY_WORDS] = static_cast<int32_t>(key);
        ++index->entries;
    }
    index->words[*entry * VLM_INDEX_ENTRY_WORDS + 1] = static_cast<int32_t>(static_cast<uint32_t>(offset));
}

// How a check stands: under way, or ended by a failure that the end of
// vlm_check_store reports.
enum check_outcome { CHECKING, OPEN_FAILED, READ_FAILED, OUT_OF_MEMORY };

// Opens the database and the index for reading: a missing one is left null,
// any other failure is reported and gives OPEN_FAILED (the index is then not
// opened if the database was the one that failed).
check_outcome open_store_files(const char *db_name, const char *index_name, FILE **db, FILE **index)
{
    bool db_missing = false, index_missing = false;
    *db = open_for_reading(db_name, &db_missing, vlm_msg(VLM_TR("Error", "Unable to open DataBase file", "")));
    if (*db == nullptr && !db_missing)
        return OPEN_FAILED;
    *index = open_for_reading(index_name, &index_missing, vlm_msg(VLM_TR("Error", "Unable to open index file", "")));
    if (*index == nullptr && !index_missing)
        return OPEN_FAILED;
    return CHECKING;
}

// Replays the records of db: each key's latest values and their sums, and
// a partial record at the end.
check_outcome replay_database(check_pass *pass, FILE *db, int count)
{
    if (!vlm_read_records(db, count, 0, UINT64_MAX, replay_checked, pass))
        return errno == ENOMEM ? OUT_OF_MEMORY : READ_FAILED;
    if (pass->out_of_memory)
        return OUT_OF_MEMORY;
    struct stat st;
    if (fstat(fileno(db), &st) == 0 && static_cast<uint64_t>(st.st_size) != pass->whole_size)
        report(pass, {VLM_VIOLATION_PARTIAL_RECORD, pass->whole_size, 0, 0, 0, 0, 0});
    return CHECKING;
}

// Checks one index entry against the replay; *indexed holds the keys of the
// entries seen so far. db (null when missing) is read only for an entry
// that points at a whole record other than its key's latest.
check_outcome check_entry(check_pass *pass, vlm_key_map *indexed, FILE *db, const vlm_index_entry &entry)
{
    const uint32_t key = entry.key;
    const uint64_t offset = entry.offset;
    const uint64_t position = entry.position;
    const uint64_t record_size = pass->record_size;
    uint32_t rank = 0;
    const bool in_db = vlm_replay_find(pass->replay, key, &rank);
    int32_t carried = 0;
    uint32_t *seen = nullptr;
    bool first_entry = false;
    if (vlm_key_map_insert(indexed, key, 0, &seen, &first_entry) != 0)
        return OUT_OF_MEMORY;
    if (!first_entry) {
        report(pass, {VLM_VIOLATION_DUPLICATE_ENTRY, position, key, offset, 0, 0, 0});
    } else if (offset + record_size > pass->whole_size) {
        report(pass, {VLM_VIOLATION_ENTRY_PAST_END, position, key, offset, 0, 0, 0});
    } else if (offset % record_size != 0) {
        report(pass, {VLM_VIOLATION_ENTRY_MISALIGNED, position, key, offset, 0, 0, 0});
    } else if (in_db && pass->latest[rank] == offset) {
        // The key's latest record: sound.
    } else if (fseek(db, static_cast<long>(offset + VLM_WORD_SIZE), SEEK_SET) != 0 ||
               vlm_read_words(&carried, 1, db) != 1) {
        return READ_FAILED;
    } else if (static_cast<uint32_t>(carried) != key) {
        report(pass, {VLM_VIOLATION_ENTRY_WRONG_KEY, position, key, offset, 0, static_cast<uint32_t>(carried), 0});
    } else {
        report(pass, {VLM_VIOLATION_ENTRY_NOT_LATEST, position, key, offset, 0, 0,
                      static_cast<int64_t>(pass->latest[rank])});
    }
    return CHECKING;
}

// Checks every entry of index against the replay of the records of db,
// noting each entry's key in *indexed, and a partial entry at the end.
check_outcome check_index(check_pass *pass, vlm_key_map *indexed, FILE *index, FILE *db)
{
    struct stat st;
    const uint64_t index_size = fstat(fileno(index), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (index_size % VLM_INDEX_ENTRY_SIZE != 0)
        report(pass, {VLM_VIOLATION_PARTIAL_ENTRY, index_size - index_size % VLM_INDEX_ENTRY_SIZE, 0, 0, 0, 0, 0});
    check_outcome outcome = CHECKING;
    const int walked = vlm_for_each_index_entry(fileno(index), [&](const vlm_index_entry &entry) {
        outcome = check_entry(pass, indexed, db, entry);
        return outcome == CHECKING;
    });
    if (walked != 0 && outcome == CHECKING)
        outcome = READ_FAILED;
    return outcome;
}

// Every key of the replay has an entry among those noted in *indexed.
void check_every_key_indexed(check_pass *pass, const vlm_key_map &indexed)
{
    for (size_t rank = 0; rank < pass->replay.key_count; ++rank) {
        const uint32_t key = pass->replay.keys[rank];
        if (vlm_key_map_find(&indexed, key) == nullptr)
            report(pass, {VLM_VIOLATION_KEY_WITHOUT_ENTRY, pass->latest[rank], key, 0, 0, 0, 0});
    }
}

}  // namespace

long vlm_check_store(const char *db_name, const char *index_name, int count, vlm_violation_sink sink,
                     void *context)
{
    // Every way out passes through the end of this function, which closes
    // both files, frees the working memory and reports what failed.
    FILE *db = nullptr;
    FILE *index = nullptr;
    check_outcome outcome = open_store_files(db_name, index_name, &db, &index);

    check_pass pass;
    pass.sink = sink;
    pass.context = context;
    pass.record_size = vlm_record_size(count);
    vlm_key_map indexed;
    if (outcome == CHECKING && vlm_replay_start(&pass.replay, count) != 0)
        outcome = OUT_OF_MEMORY;
    if (outcome == CHECKING && db != nullptr)
        outcome = replay_database(&pass, db, count);
    if (outcome == CHECKING && index != nullptr)
        outcome = check_index(&pass, &indexed, index, db);
    if (outcome == CHECKING)
        check_every_key_indexed(&pass, indexed);

    if (db != nullptr)
        fclose(db);
    if (index != nullptr)
        fclose(index);
    free(pass.latest);
    vlm_replay_free(&pass.replay);
    vlm_key_map_free(&indexed);
    if (outcome == READ_FAILED) {
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to read DataBase file", "")));
    } else if (outcome == OUT_OF_MEMORY) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
    }
    return outcome == CHECKING ? pass.violations : -1;
}

vlm_message vlm_describe_violation(const vlm_violation &v)
{
    const vlm_arg position = vlm_number_arg(static_cast<int64_t>(v.position));
    const vlm_arg key = vlm_key_arg(v.key);
    const vlm_arg offset = vlm_number_arg(static_cast<int64_t>(v.offset));
    switch (v.kind) {
    case VLM_VIOLATION_PARTIAL_RECORD:
        return vlm_msg(VLM_TR("Store Check", "DataBase file ends in a partial record at byte %1", ""), {position});
    case VLM_VIOLATION_PARTIAL_ENTRY:
        return vlm_msg(VLM_TR("Store Check", "Index file ends in a partial entry at byte %1", ""), {position});
    case VLM_VIOLATION_ENTRY_PAST_END:
        return vlm_msg(
            VLM_TR("Store Check",
                   "Index entry at byte %1 for key %2 points past the end of the DataBase file (offset %3)", ""),
            {position, key, offset});
    case VLM_VIOLATION_ENTRY_MISALIGNED:
        return vlm_msg(
            VLM_TR("Store Check", "Index entry at byte %1 for key %2 points between two records (offset %3)", ""),
            {position, key, offset});
    case VLM_VIOLATION_ENTRY_WRONG_KEY:
        return vlm_msg(
            VLM_TR("Store Check", "Index entry at byte %1 for key %2 points to a record of key %3 (offset %4)", ""),
            {position, key, vlm_key_arg(static_cast<uint32_t>(v.found)), offset});
    case VLM_VIOLATION_ENTRY_NOT_LATEST:
        return vlm_msg(
            VLM_TR("Store Check",
                   "Index entry at byte %1 for key %2 points to offset %3, not to the key's latest record at offset %4",
                   ""),
            {position, key, offset, vlm_number_arg(v.expected)});
    case VLM_VIOLATION_KEY_WITHOUT_ENTRY:
        return vlm_msg(VLM_TR("Store Check", "Key %1 has no index entry (latest record at offset %2)", ""),
                       {key, position});
    case VLM_VIOLATION_DUPLICATE_ENTRY:
        return vlm_msg(VLM_TR("Store Check", "Index entry at byte %1 repeats key %2", ""), {position, key});
    case VLM_VIOLATION_TOTAL_MISMATCH:
        return vlm_msg(
            VLM_TR("Store Check", "Record at offset %1 (key %2): running total %3 is %4 where a replay gives %5", ""),
            {position, key, vlm_number_arg(v.value_index + 1), vlm_number_arg(v.found), vlm_number_arg(v.expected)});
    }
    return vlm_no_message();
}

int vlm_cut_partial_record(const char *db_name, int count, uint64_t *cut)
{
    *cut = 0;
    const int fd = vlm_open_regular(db_name, O_RDWR | O_NOFOLLOW);
    if (fd < 0) {
        vlm_note_not_regular(errno);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to open DataBase file", "")));
        return 1;
    }
    struct stat st;
    int status = 0;
    if (fstat(fd, &st) != 0) {
        status = 1;
    } else {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        const uint64_t partial = size % vlm_record_size(count);
        if (partial != 0 && vlm_cut_file(fd, size - partial) != 0)
            status = 1;
        else
            *cut = partial;
    }
    close(fd);
    if (status != 0)
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to update DataBase file", "")));
    return status;
}

int vlm_rebuild_index(const char *db_name, const char *index_name, int count, uint64_t *entries)
{
    // One way out: whatever was opened or gathered is released at the end,
    // where a failure is reported with the first message that applies.
    *entries = 0;
    // A rebuild is rare: it is where the temporaries of rebuilds killed
    // before their rename are cleared away (those of live runs hold their
    // flock and stay).
    if (char *directory = vlm_directory_of(index_name)) {
        if (vlm_remove_leftovers(directory) != 0) {
            // An unreadable directory fails the rebuild's own open below.
        }
        free(directory);
    }
    vlm_message failure = vlm_no_message();
    rebuilt_index rebuilt;
    FILE *db = vlm_open_stream(db_name, "rb");
    if (db == nullptr) {
        vlm_note_not_regular(errno);
        failure = vlm_msg(VLM_TR("Error", "Unable to open DataBase file", ""));
    } else {
        const bool read_ok = vlm_read_records(db, count, 0, UINT64_MAX, enter_record, &rebuilt);
        const int read_errno = errno;
        fclose(db);
        if (rebuilt.out_of_memory || (!read_ok && read_errno == ENOMEM)) {
            vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
            failure = vlm_msg(VLM_TR("Error", "Unable to allocate memory", ""));
        } else if (!read_ok) {
            failure = vlm_msg(VLM_TR("Error", "Unable to read DataBase file", ""));
        }
    }

    // Written beside the index and renamed over it, so that an interrupted
    // rebuild leaves the old index in place rather than half of a new one.
    // The new index keeps the owner, group and mode of the old one (of the
    // database when there was none), so that every user of a shared root
    // can still write it.
    bool owner_kept = true;
    if (vlm_is_empty(failure)) {
        const size_t words = rebuilt.entries * VLM_INDEX_ENTRY_WORDS;
        struct stat old_index;
        const char *model = lstat(index_name, &old_index) == 0 && S_ISREG(old_index.st_mode) ? index_name : db_name;
        vlm_replacement replacement;
        FILE *out = nullptr;
        if (vlm_begin_replacement(index_name, model, &replacement) == 0) {
            out = fdopen(replacement.fd, "wb");
            if (out != nullptr)
                replacement.fd = -1;  // closed with the stream
        }
        bool written = out != nullptr && vlm_write_words(rebuilt.words, words, out) == words;
        if (out != nullptr)
            written = fclose(out) == 0 && written;
        owner_kept = replacement.owner_kept;
        if (vlm_end_replacement(&replacement, index_name, written) != 0)
            failure = vlm_msg(VLM_TR("Error", "Unable to rebuild Index file", ""));
    }

    if (vlm_is_empty(failure)) {
        *entries = rebuilt.entries;
        if (!owner_kept)
            vlm_report_message(
                vlm_msg(VLM_TR("Error", "The rebuilt index %1 could not keep the owner and group of the store",
                               "%1 is a file name"),
                        {vlm_bytes_arg(index_name)}));
    }
    vlm_key_map_free(&rebuilt.entry);
    free(rebuilt.words);
    if (!vlm_is_empty(failure))
        vlm_report_message(failure);
    return vlm_is_empty(failure) ? 0 : 1;
}
