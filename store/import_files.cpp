#include "store/import_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "store/coding.h"
#include "store/key_lookup.h"
#include "store/names_catalogue.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/store_leftovers.h"
#include "store/totals_replay.h"
#include "store/vlm_store.h"

namespace {

// Records written between two calls of stop().
const size_t records_between_stop_checks = 4096;

void put_word(std::string *bytes, uint32_t word)
{
    unsigned char le[VLM_WORD_SIZE];
    vlm_put_le32(le, word);
    bytes->append(reinterpret_cast<const char *>(le), sizeof le);
}

// Whole records that reached the file of db_fd: the failure's own record is
// the first one missing.
size_t records_on_disk(int db_fd, size_t record_size, size_t handed)
{
    struct stat st;
    if (fstat(db_fd, &st) != 0 || st.st_size < 0)
        return 0;
    const size_t whole = static_cast<size_t>(st.st_size) / record_size;
    return whole < handed ? whole : handed;
}

// Names this long or longer cannot be keyed (see vlm_file_key).
const size_t keyable_length_limit = 32764;

bool keyed_to(const std::string &name, uint32_t key)
{
    uint32_t own = 0;
    return name.size() < keyable_length_limit && vlm_file_key(name.c_str(), &own) == 0 && own == key;
}

// The catalogue's lines for the names of key that a record gives and that
// *known (the names catalogued for key so far) lacks, appended to *lines.
// 0, or 1 when memory runs out.
int catalogue_names(uint32_t key, const std::vector<std::string> &names, std::vector<std::string> *known,
                    std::string *lines)
{
    for (const std::string &name : names) {
        bool there = false;
        for (const std::string &old : *known)
            there = there || old == name;
        if (there || (!known->empty() && !keyed_to(name, key)))
            continue;
        size_t length = 0;
        char *line = vlm_names_line(key, name.c_str(), &length);
        if (line == nullptr)
            return 1;
        lines->append(line, length);
        free(line);
        known->push_back(name);
    }
    return 0;
}

}  // namespace

namespace {

// The records of a vlm_import_records, given one at a time.
struct array_source {
    const vlm_import_records *records;
    size_t next = 0;
};

int next_of_array(void *context, vlm_import_record *record)
{
    array_source *source = static_cast<array_source *>(context);
    const vlm_import_records &records = *source->records;
    if (source->next == records.record_count)
        return 0;
    const size_t r = source->next++, n = static_cast<size_t>(records.count);
    record->time = records.times[r];
    record->key = records.keys[r];
    record->values = records.values + r * n;
    record->totals = records.totals + r * n;
    record->names = records.record_names != nullptr ? records.record_names[r] : nullptr;
    return 1;
}

vlm_import_source source_of(const vlm_import_records &records, array_source *context)
{
    vlm_import_source source;
    source.count = records.count;
    source.names = records.names;
    source.next = next_of_array;
    source.context = context;
    return source;
}

}  // namespace

namespace {

// What the writing of an import keeps from one record to the next.
struct import_pass {
    const vlm_import_source *source;
    vlm_import_files *out;
    size_t n;             // values per record
    size_t words;         // words per record
    size_t record_size;   // bytes per record
    vlm_totals_replay replay;
    std::vector<int32_t> record;     // the record being written, as the store holds it
    std::vector<uint32_t> offsets;   // by rank: the key's latest record
    std::unordered_map<uint32_t, std::vector<std::string>> catalogued;  // key -> its names with a line
    uint64_t offset = 0;             // where the next record starts

    import_pass(const vlm_import_source &given, vlm_import_files *written)
        : source(&given), out(written), n(static_cast<size_t>(given.count)), words(vlm_record_words(given.count)),
          record_size(vlm_record_size(given.count)), record(words, 0)
    {
    }
};

// Fills pass->record with the record given, its totals the replay's,
// whatever the source said. 0, or 1 when memory runs out.
int replay_into_record(import_pass *pass, const vlm_import_record &given, vlm_replay_step *step)
{
    std::vector<int32_t> &record = pass->record;
    record[0] = given.time;
    record[1] = static_cast<int32_t>(given.key);
    for (size_t i = 0; i < pass->n; ++i) {
        record[vlm_value_word(i)] = given.values[i];
        record[vlm_total_word(i)] = given.totals[i];
    }
    if (vlm_replay_record(&pass->replay, record.data(), step) != 0)
        return 1;
    for (size_t i = 0; i < pass->n; ++i)
        record[vlm_total_word(i)] = static_cast<int32_t>(pass->replay.sums[i]);
    return 0;
}

// The name the source's map gives the key of a record that gives none
// (null: none).
const char *source_name(const import_pass &pass, const vlm_import_record &given)
{
    const std::unordered_map<uint32_t, std::string> *names = pass.source->names;
    if (names == nullptr || given.names != nullptr)
        return nullptr;
    const auto named = names->find(given.key);
    return named != names->end() ? named->second.c_str() : nullptr;
}

// Notes a record written at pass->offset: the catalogue lines of the names
// it gives, or of its key's name in the source's map when the key is new,
// and the offset as its key's latest record. 0, or 1 when memory runs out.
int note_record(import_pass *pass, const vlm_import_record &given, const vlm_replay_step &step)
{
    if (given.names != nullptr && given.key != 0 && !given.names->empty() &&
        catalogue_names(given.key, *given.names, &pass->catalogued[given.key], &pass->out->names) != 0)
        return 1;
    if (!step.new_key) {
        pass->offsets[step.rank] = static_cast<uint32_t>(pass->offset);
        return 0;
    }
    pass->offsets.push_back(static_cast<uint32_t>(pass->offset));
    const char *name = source_name(*pass, given);
    if (name == nullptr)
        return 0;
    size_t length = 0;
    char *line = vlm_names_line(given.key, name, &length);
    if (line == nullptr)
        return 1;
    pass->out->names.append(line, length);
    free(line);
    return 0;
}

// Writes the record given, the r-th (from 0), to db. VLM_IMPORT_WRITTEN,
// or VLM_IMPORT_FAILED with pass->out->error_number set.
vlm_import_write write_record(import_pass *pass, const vlm_import_record &given, size_t r, FILE *db)
{
    vlm_import_files *out = pass->out;
    // Index entries hold 32-bit offsets: the store's writer refuses a
    // record that would start beyond them, and so does the import.
    if (pass->offset > UINT32_MAX) {
        out->error_number = 0;
        return VLM_IMPORT_FAILED;
    }
    vlm_replay_step step;
    if (replay_into_record(pass, given, &step) != 0) {
        out->error_number = ENOMEM;
        return VLM_IMPORT_FAILED;
    }
    if (vlm_write_words(pass->record.data(), pass->words, db) != pass->words) {
        out->error_number = errno;
        return VLM_IMPORT_FAILED;
    }
    out->written = r + 1;
    if (note_record(pass, given, step) != 0) {
        out->error_number = ENOMEM;
        return VLM_IMPORT_FAILED;
    }
    pass->offset += pass->record_size;
    return VLM_IMPORT_WRITTEN;
}

// The index of the records written: each key, in the order keys entered,
// with the offset of its latest record.
void put_index(const import_pass &pass, std::string *index)
{
    index->reserve(pass.replay.key_count * VLM_INDEX_ENTRY_SIZE);
    for (size_t k = 0; k < pass.replay.key_count; ++k) {
        put_word(index, pass.replay.keys[k]);
        put_word(index, pass.offsets[k]);
    }
}

}  // namespace

vlm_import_write vlm_write_import_files(const vlm_import_records &records, int db_fd, bool (*stop)(),
                                        vlm_import_files *out)
{
    array_source context{&records};
    return vlm_write_import_source(source_of(records, &context), db_fd, stop, out);
}

vlm_import_write vlm_write_import_source(const vlm_import_source &source, int db_fd, bool (*stop)(),
                                         vlm_import_files *out)
{
    *out = vlm_import_files();
    import_pass pass(source, out);
    // A buffer of 64 KiB: a write call for every 4 KiB would make the
    // system calls cost more than the records' conversion.
    std::vector<char> buffer(VLM_IMPORT_STREAM_BUFFER_SIZE);
    FILE *db = vlm_stream_on(db_fd, "ab");
    if (db != nullptr && setvbuf(db, buffer.data(), _IOFBF, buffer.size()) != 0) {
        // Left with a buffer of the C library's own.
    }
    vlm_import_write result = VLM_IMPORT_WRITTEN;
    if (db == nullptr || vlm_replay_start(&pass.replay, source.count) != 0) {
        out->error_number = db == nullptr ? errno : ENOMEM;
        result = VLM_IMPORT_FAILED;
    }
    for (size_t r = 0; result == VLM_IMPORT_WRITTEN; ++r) {
        vlm_import_record given;
        const int got = source.next(source.context, &given);
        if (got <= 0) {
            if (got < 0)
                result = VLM_IMPORT_UNREAD;
            break;
        }
        if (r % records_between_stop_checks == 0 && stop()) {
            result = VLM_IMPORT_STOPPED;
            break;
        }
        result = write_record(&pass, given, r, db);
    }
    if (db != nullptr) {
        errno = 0;
        if (fclose(db) != 0 && result == VLM_IMPORT_WRITTEN) {
            out->error_number = errno;
            result = VLM_IMPORT_FAILED;
        }
    }
    if (result == VLM_IMPORT_FAILED)
        out->written = records_on_disk(db_fd, pass.record_size, out->written);
    if (result == VLM_IMPORT_WRITTEN)
        put_index(pass, &out->index);
    vlm_replay_free(&pass.replay);
    return result;
}

namespace {

bool exists(const char *name)
{
    struct stat status;
    return lstat(name, &status) == 0;
}

// One file of the new store, written under a temporary name beside its
// target and renamed to it once every file is complete.
struct new_file {
    const char *target = nullptr;
    vlm_replacement temporary;
    bool published = false;
};

// A new store's files, in the order they are published.
struct new_store {
    new_file labels, names, db, index;

    new_file *in_order[4] = {&labels, &names, &db, &index};
};

// Takes back what was made: temporaries are removed, and files already
// renamed to the store's names (this run's own, made under its lock where
// nothing stood) are removed too.
void abandon(new_store *store)
{
    for (new_file *file : store->in_order) {
        if (file->temporary.temporary != nullptr)
            vlm_end_replacement(&file->temporary, file->target, false);
        if (file->published)
            unlink(file->target);
        file->published = false;
    }
}

// Makes the temporary of file. 0, or the system's error.
int begin(new_file *file, const char *target)
{
    file->target = target;
    return vlm_begin_replacement(target, nullptr, &file->temporary) == 0 ? 0 : errno;
}

// Fills a temporary with bytes and syncs it. 0, or the system's error.
int fill(new_file *file, const std::string &bytes)
{
    const int error_number = vlm_write_whole(file->temporary.fd, bytes.data(), bytes.size());
    if (error_number != 0)
        return error_number;
    return fsync(file->temporary.fd) == 0 ? 0 : errno;
}

// Renames every temporary to its target, in the order of new_store. 0, or
// the system's error with *failed naming the file that could not be
// published (the ones before it stay published, for abandon to remove).
int publish(new_store *store, const char **failed)
{
    for (new_file *file : store->in_order) {
        if (file->temporary.temporary == nullptr)
            continue;
        if (vlm_end_replacement(&file->temporary, file->target, true) != 0) {
            *failed = file->target;
            return errno != 0 ? errno : EIO;
        }
        file->published = true;
    }
    return 0;
}

}  // namespace

const char *vlm_first_existing_store_file(const vlm_new_store_names &names)
{
    for (const char *name : {names.index, names.db, names.names, names.labels})
        if (exists(name))
            return name;
    return nullptr;
}

void vlm_write_new_store(const vlm_new_store_names &names, const vlm_import_records &records,
                         const std::string &labels, bool (*stop)(), vlm_new_store_outcome *out)
{
    array_source context{&records};
    vlm_write_new_store_from(names, source_of(records, &context), labels, stop, out);
}

void vlm_write_new_store_from(const vlm_new_store_names &names, const vlm_import_source &source,
                              const std::string &labels, bool (*stop)(), vlm_new_store_outcome *out)
{
    *out = vlm_new_store_outcome();
    // The temporaries of an import (or a rebuild) that was killed before it
    // published are removed now: their runs have ended.
    if (char *directory = vlm_directory_of(names.db)) {
        if (vlm_remove_leftovers(directory) != 0) {
            // An unreadable directory fails the import's own writes, which report it.
        }
        free(directory);
    }

    new_store store;
    vlm_import_files made;
    const char *failed_file = names.db;
    int error_number = begin(&store.db, names.db);
    vlm_import_write written = VLM_IMPORT_FAILED;
    if (error_number == 0) {
        written = stop() ? VLM_IMPORT_STOPPED : vlm_write_import_source(source, store.db.temporary.fd, stop, &made);
        error_number = made.error_number;
        if (written == VLM_IMPORT_WRITTEN && fsync(store.db.temporary.fd) != 0) {
            error_number = errno;
            written = VLM_IMPORT_FAILED;
        }
    }
    // The index, catalogue and labels: each file that the store has.
    const struct {
        new_file *file;
        const std::string *bytes;
        const char *name;
    } rest[] = {{&store.index, &made.index, names.index},
                {&store.names, &made.names, names.names},
                {&store.labels, &labels, names.labels}};
    for (size_t i = 0; i < 3 && written == VLM_IMPORT_WRITTEN; ++i) {
        if (rest[i].bytes->empty())
            continue;
        error_number = begin(rest[i].file, rest[i].name);
        if (error_number == 0)
            error_number = fill(rest[i].file, *rest[i].bytes);
        if (error_number != 0) {
            failed_file = rest[i].name;
            written = VLM_IMPORT_FAILED;
        }
    }
    if (written == VLM_IMPORT_WRITTEN && stop())
        written = VLM_IMPORT_STOPPED;
    if (written == VLM_IMPORT_WRITTEN) {
        // A key table left by a store that stood here before could pass for
        // this one's (its index may get the old one's inode number). The
        // first add builds the new store's table.
        vlm_remove_key_table(names.index);
        error_number = publish(&store, &failed_file);
        if (error_number != 0)
            written = VLM_IMPORT_FAILED;
    }
    if (written != VLM_IMPORT_WRITTEN)
        abandon(&store);
    out->written = written;
    out->records_written = made.written;
    out->failed_file = failed_file;
    out->error_number = error_number;
}
