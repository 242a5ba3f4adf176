#include "store/latest_records.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "report/printer_seam.h"
#include "store/index_entries.h"
#include "store/key_map.h"
#include "store/settling.h"
#include "store/stale_lock.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/store_outcome.h"

namespace {

void report_no_memory()
{
    vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
    vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
}

// Reports a read that failed; one that ran out of memory is noted so.
void report_unreadable(const char *name, int error_number)
{
    if (error_number == ENOMEM)
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
    vlm_report_message(vlm_msg(VLM_TR("Dump", "Unable to read %1: %2", "%1 is a file name; %2 a system message"),
                               {vlm_bytes_arg(name), vlm_errno_arg(error_number)}));
}

// One look at a store: the latest record of each key as the database's
// records give it, the index's whole entries, and the files and the lock
// just before and just after.
struct latest_look {
    vlm_record_file db;                   // open: the records handed over are read from it
    vlm_key_map latest;                 // key -> offset of its latest record
    std::vector<uint32_t> keys;           // the keys of the records, in order of first record
    bool has_records = false;
    uint32_t last_key = 0;                // the last record's key,
    uint64_t last = 0;                    // its offset,
    bool last_has_earlier = false;        // and its key's latest record before it
    uint64_t last_earlier = 0;
    std::vector<vlm_index_entry> index;   // whole entries only
    // What the index gets wrong, for the keys selected.
    std::vector<std::pair<uint32_t, uint64_t>> pointing_nowhere;  // entries of keys without records
    std::vector<uint32_t> out_of_step;    // keys whose entry is missing, repeated or not at their latest record
    bool entry_missing_for_last = false;  // out_of_step holds the last record's key for lack of an entry
    uint64_t entry_of_last = 0;           // else where its entry points
    vlm_file_stamp db_before, db_after, index_before, index_after;
    vlm_lock_info lock_before, lock_after;

    ~latest_look()
    {
        vlm_close_records(&db);
        vlm_key_map_free(&latest);
    }
};

struct record_pass {
    latest_look *look;
    bool failed;
};

void note_record(void *context, uint64_t offset, const int32_t *record)
{
    record_pass *pass = static_cast<record_pass *>(context);
    latest_look *look = pass->look;
    if (pass->failed)
        return;
    const uint32_t key = vlm_record_key(record);
    uint32_t *slot = nullptr;
    bool added = false;
    if (vlm_key_map_insert(&look->latest, key, static_cast<uint32_t>(offset), &slot, &added) != 0) {
        pass->failed = true;
        return;
    }
    look->last_has_earlier = !added;
    look->last_earlier = added ? 0 : *slot;
    *slot = static_cast<uint32_t>(offset);
    if (added)
        look->keys.push_back(key);
    look->has_records = true;
    look->last_key = key;
    look->last = offset;
}

// Reads the whole index file into look->index (a partial entry at its end,
// being written or torn, is left out). False after a reported failure.
bool read_index(const vlm_latest_files &files, latest_look *look)
{
    bool opened = false;
    if (vlm_for_each_index_entry_of(files.index_name, 0,
                                    [look](const vlm_index_entry &entry) { look->index.push_back(entry); },
                                    &opened) == 0)
        return true;
    const int error_number = errno;
    if (opened)
        report_unreadable(files.index_name, error_number);
    else if (error_number == ENOENT)
        vlm_report_message(vlm_msg(VLM_TR("Dump", "The index file %1 is missing; run vlm_dump --repair",
                                          "%1 is a file name; do not translate vlm_dump --repair"),
                                   {vlm_bytes_arg(files.index_name)}));
    else
        vlm_report_message(vlm_msg(VLM_TR("Dump", "Unable to open %1: %2", "%1 is a file name; %2 a system message"),
                                   {vlm_bytes_arg(files.index_name), vlm_open_failure_reason(error_number)}));
    return false;
}

// Compares the index with the records' latest record of each key selected.
// False when out of memory (reported).
bool compare_index(const vlm_record_selection &selection, latest_look *look)
{
    vlm_key_map seen;  // keys of the entries looked at -> 1
    bool ok = true;
    for (size_t e = 0; ok && e < look->index.size(); ++e) {
        const uint32_t key = look->index[e].key;
        const uint64_t offset = look->index[e].offset;
        if (selection.by_key && key != selection.key)
            continue;
        uint32_t *slot = nullptr;
        bool first_entry = false;
        if (vlm_key_map_insert(&seen, key, 1, &slot, &first_entry) != 0) {
            ok = false;
            break;
        }
        const uint32_t *latest = vlm_key_map_find(&look->latest, key);
        if (latest == nullptr) {
            look->pointing_nowhere.push_back({key, offset});
        } else if (!first_entry || *latest != offset) {
            look->out_of_step.push_back(key);
            if (key == look->last_key)
                look->entry_of_last = offset;
        }
    }
    for (size_t k = 0; ok && k < look->keys.size(); ++k) {
        const uint32_t key = look->keys[k];
        if ((selection.by_key && key != selection.key) || vlm_key_map_find(&seen, key) != nullptr)
            continue;
        look->out_of_step.push_back(key);
        if (key == look->last_key)
            look->entry_missing_for_last = true;
    }
    vlm_key_map_free(&seen);
    if (!ok)
        report_no_memory();
    return ok;
}

// Whether every whole record of db starts at an offset that an index entry
// (32 bits) can hold, as every record an add writes does: the look keeps
// offsets in 32 bits, and a database grown past them (by another program)
// is said to be so before a byte of it is read.
bool addressable(const vlm_record_file &db)
{
    return db.records == 0 || (db.records - 1) * vlm_record_size(db.count) <= UINT32_MAX;
}

// Reads the records of the open database into the look. False after a
// reported failure.
bool read_records(const vlm_latest_files &files, latest_look *look)
{
    if (!addressable(look->db)) {
        vlm_report_message(vlm_msg(VLM_TR("Dump",
                                          "The DataBase file %1 has grown past 4 GiB (%2 bytes): its "
                                          "records beyond 4 GiB cannot be addressed by the store's "
                                          "32-bit offsets, so --latest cannot be answered; run "
                                          "vlm_dump --check",
                                          "%1 is a file name, %2 a number; do not translate --latest "
                                          "and vlm_dump --check"),
                                   {vlm_bytes_arg(files.db_name), vlm_number_arg(static_cast<int64_t>(look->db.size))}));
        return false;
    }
    record_pass pass = {look, false};
    if (fseek(look->db.stream, 0, SEEK_SET) != 0 ||
        !vlm_read_records(look->db.stream, files.count, 0, look->db.size, note_record, &pass)) {
        report_unreadable(files.db_name, errno);
        return false;
    }
    if (pass.failed) {
        report_no_memory();
        return false;
    }
    return true;
}

// Takes one look (see latest_look). False after a reported failure.
bool take_latest_look(const vlm_latest_files &files, const vlm_record_selection &selection, latest_look *look)
{
    vlm_inspect_lock(files.lock_name, &look->lock_before);
    look->db_before = vlm_stamp_file(files.db_name);
    look->index_before = vlm_stamp_file(files.index_name);
    // The index first: a writer appends its record before its entry, so an
    // entry read here has its record in the database read after.
    if (!read_index(files, look))
        return false;
    if (vlm_open_records(files.db_name, files.count, false, &look->db) != 0)
        return false;
    if (!read_records(files, look) || !compare_index(selection, look))
        return false;
    look->db_after = vlm_stamp_file(files.db_name);
    look->index_after = vlm_stamp_file(files.index_name);
    vlm_inspect_lock(files.lock_name, &look->lock_after);
    return true;
}

bool in_step(const latest_look &look)
{
    return look.pointing_nowhere.empty() && look.out_of_step.empty();
}

bool files_still(const latest_look &look)
{
    return vlm_same_stamp(look.db_before, look.db_after) && vlm_same_stamp(look.index_before, look.index_after);
}

// Whether the look found a live writer's record in flight and nothing else,
// as --check tells it: the lock is held by a live holder, the files stood
// still, and the one difference is the last record, whose key has no entry
// yet or an entry still at the key's record before it.
bool latest_in_flight(const latest_look &look)
{
    if ((look.lock_before.state != vlm_lock_alive && look.lock_after.state != vlm_lock_alive) ||
        !files_still(look) || !look.pointing_nowhere.empty() || look.out_of_step.size() != 1 ||
        !look.has_records || look.out_of_step[0] != look.last_key)
        return false;
    return look.entry_missing_for_last || (look.last_has_earlier && look.entry_of_last == look.last_earlier);
}

// Looks at the store until its index is in step with its records, or a
// difference stays that is the store's own, or a writer's record is in
// flight, or the bound is reached. The last look, or null after a reported
// failure; *in_flight tells a writer's record in flight.
std::unique_ptr<latest_look> settled_look(const vlm_latest_files &files, const vlm_record_selection &selection,
                                          bool *in_flight)
{
    std::unique_ptr<latest_look> look, previous;
    vlm_settle settle;
    vlm_settle_start(&settle);
    *in_flight = false;
    for (bool first = true;; first = false) {
        look.reset(new (std::nothrow) latest_look);
        if (!look) {
            report_no_memory();
            return nullptr;
        }
        if (!take_latest_look(files, selection, look.get()))
            return nullptr;
        if (in_step(*look))
            break;
        *in_flight = latest_in_flight(*look);
        const bool writer = vlm_lock_may_be_live(look->lock_before) || vlm_lock_may_be_live(look->lock_after);
        const bool moved = !files_still(*look) ||
                           (previous && (!vlm_same_stamp(look->db_after, previous->db_after) ||
                                         !vlm_same_stamp(look->index_after, previous->index_after)));
        // An entry ahead of its record (an add creating a store writes the
        // entry first) is waited for while a writer may be at work; any
        // other difference that stays while nothing moves is the store's.
        if (*in_flight || (!writer && files_still(*look)) ||
            (!first && !moved && look->pointing_nowhere.empty()))
            break;
        if (!vlm_settle_pause(&settle))
            break;
        previous = std::move(look);
    }
    return look;
}

// Reports what the settled look found wrong with the index. False when it
// found anything.
bool report_index_faults(const vlm_latest_files &files, const latest_look &look, bool in_flight)
{
    bool sound = true;
    for (const auto &entry : look.pointing_nowhere) {
        vlm_report_message(vlm_msg(VLM_TR("Dump",
                                          "The index entry of key %1 points to no record of that "
                                          "key (offset %2); run vlm_dump --check",
                                          "%1 is a file key, %2 a byte offset; do not translate "
                                          "vlm_dump --check"),
                                   {vlm_key_arg(entry.first), vlm_number_arg(static_cast<int64_t>(entry.second))}));
        sound = false;
    }
    if (!look.out_of_step.empty() && !in_flight) {
        vlm_report_message(vlm_msg(VLM_TR("Dump",
                                          "The index file %1 is out of step with the DataBase file "
                                          "(keys: %2): the latest records shown were read from the "
                                          "DataBase file; run vlm_dump --check",
                                          "%1 is a file name, %2 a number; do not translate "
                                          "vlm_dump --check"),
                                   {vlm_bytes_arg(files.index_name),
                                    vlm_number_arg(static_cast<int64_t>(look.out_of_step.size()))}));
        sound = false;
    }
    return sound;
}

// Hands the latest record of the key from the look's records to visitor.
// False when it cannot be read back (the database cut since the look).
bool visit_latest(latest_look *look, uint32_t key, std::vector<int32_t> *record, const vlm_latest_visitor &visitor)
{
    const uint32_t *offset = vlm_key_map_find(&look->latest, key);
    if (offset == nullptr)
        return true;
    if (!vlm_read_record_at(&look->db, *offset, record->data()) || vlm_record_key(record->data()) != key) {
        report_unreadable(look->db.name, errno != 0 ? errno : EIO);
        return false;
    }
    visitor.record(visitor.context, record->data());
    return true;
}

// Index order, each key once, then the keys the index does not hold in the
// order of their first record. False after a reported failure.
bool visit_each_key(latest_look *look, int count, const vlm_record_selection &selection,
                    const vlm_latest_visitor &visitor)
{
    std::vector<int32_t> record(vlm_record_words(count));
    vlm_key_map shown;
    bool ok = true;
    for (size_t e = 0; ok && e < look->index.size(); ++e) {
        const uint32_t key = look->index[e].key;
        uint32_t *slot = nullptr;
        bool added = false;
        if (selection.by_key && key != selection.key)
            continue;
        if (vlm_key_map_insert(&shown, key, 1, &slot, &added) != 0) {
            report_no_memory();
            ok = false;
        } else if (added) {
            ok = visit_latest(look, key, &record, visitor);
        }
    }
    for (size_t k = 0; ok && k < look->keys.size(); ++k) {
        const uint32_t key = look->keys[k];
        if ((!selection.by_key || key == selection.key) && vlm_key_map_find(&shown, key) == nullptr)
            ok = visit_latest(look, key, &record, visitor);
    }
    vlm_key_map_free(&shown);
    return ok;
}

}  // namespace

int vlm_visit_latest(const vlm_latest_files &files, const vlm_record_selection &selection,
                     const vlm_latest_visitor &visitor)
{
    bool in_flight = false;
    const std::unique_ptr<latest_look> look = settled_look(files, selection, &in_flight);
    if (!look)
        return 1;
    const bool sound = report_index_faults(files, *look, in_flight);
    visitor.begin(visitor.context);
    const bool visited = visit_each_key(look.get(), files.count, selection, visitor);
    return sound && visited ? 0 : 1;
}
