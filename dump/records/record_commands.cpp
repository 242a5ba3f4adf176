#include "dump/records/record_commands.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <vector>

#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "dump/text/dump_text.h"
#include "dump/text/output_buffer.h"
#include "dump/records/record_formats.h"
#include "store/settling.h"
#include "store/index_entries.h"
#include "store/store_format.h"
#include "store/key_table.h"
#include "store/store_io.h"
#include "store/vlm_store.h"
#include "dump/text/say.h"

namespace {

void write_block(void *context, const int32_t *records, size_t n)
{
    dump_write_records(static_cast<record_writer *>(context), records, n);
}

// One look at a store for --latest: the latest record of each key as the
// database's records give it, the index's whole entries, and the files and
// the lock just before and just after.
struct latest_look {
    vlm_record_file db;                   // open: the records shown are read from it
    vlm_key_table latest;                 // key -> offset of its latest record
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
        vlm_key_table_free(&latest);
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
    if (vlm_key_table_insert(&look->latest, key, static_cast<uint32_t>(offset), &slot, &added) != 0) {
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
bool read_index(const store_file_names &files, latest_look *look)
{
    bool opened = false;
    if (vlm_for_each_index_entry_of(files.index_name.c_str(), 0,
                                    [look](const vlm_index_entry &entry) { look->index.push_back(entry); },
                                    &opened) == 0)
        return true;
    const int error_number = errno;
    if (!opened)
        vlm_report_error(
            error_number == ENOENT
                ? vlm_message_text(vlm_msg(VLM_TR("Dump", "The index file %1 is missing; run vlm_dump --repair",
                                                  "%1 is a file name; do not translate vlm_dump --repair"),
                                           {vlm_bytes_arg(files.index_name.c_str())}))
                : dump_say(VLM_TR("Dump", "Unable to open %1: %2", "%1 is a file name; %2 a system message"),
                           {vlm_bytes_arg(files.index_name.c_str()), vlm_open_failure_reason(error_number)}));
    else
        vlm_report_error(
            vlm_message_text(vlm_msg(VLM_TR("Dump", "Unable to read %1: %2", "%1 is a file name; %2 a system message"),
                                     {vlm_bytes_arg(files.index_name.c_str()), vlm_errno_arg(error_number)})));
    return false;
}

// Compares the index with the records' latest record of each key selected.
// False when out of memory (reported).
bool compare_index(const vlm_record_selection &selection, latest_look *look)
{
    vlm_key_table seen;  // keys of the entries looked at -> 1
    bool ok = true;
    for (size_t e = 0; ok && e < look->index.size(); ++e) {
        const uint32_t key = look->index[e].key;
        const uint64_t offset = look->index[e].offset;
        if (selection.by_key && key != selection.key)
            continue;
        uint32_t *slot = nullptr;
        bool first_entry = false;
        if (vlm_key_table_insert(&seen, key, 1, &slot, &first_entry) != 0) {
            ok = false;
            break;
        }
        const uint32_t *latest = vlm_key_table_find(&look->latest, key);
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
        if ((selection.by_key && key != selection.key) || vlm_key_table_find(&seen, key) != nullptr)
            continue;
        look->out_of_step.push_back(key);
        if (key == look->last_key)
            look->entry_missing_for_last = true;
    }
    vlm_key_table_free(&seen);
    if (!ok)
        vlm_report_error(vlm_translated(VLM_TR("Error", "Unable to allocate memory", "")));
    return ok;
}

// Whether every whole record of db starts at an offset that an index entry
// (32 bits) can hold, as every record an add writes does: the latest look
// keeps offsets in 32 bits, and a database grown past them (by another
// program) is said to be so before a byte of it is read.
bool addressable(const vlm_record_file &db)
{
    return db.records == 0 || (db.records - 1) * vlm_record_size(db.count) <= UINT32_MAX;
}

// Takes one look (see latest_look). False after a reported failure.
bool take_latest_look(const store_file_names &files, const vlm_record_selection &selection, latest_look *look)
{
    vlm_inspect_lock(files.lock_name.c_str(), &look->lock_before);
    look->db_before = vlm_stamp_file(files.db_name.c_str());
    look->index_before = vlm_stamp_file(files.index_name.c_str());
    // The index first: a writer appends its record before its entry, so an
    // entry read here has its record in the database read after.
    if (!read_index(files, look))
        return false;
    if (vlm_open_records(files.db_name.c_str(), files.count, false, &look->db) != 0)
        return false;
    if (!addressable(look->db)) {
        vlm_report_error(
            vlm_message_text(vlm_msg(VLM_TR("Dump",
                                            "The DataBase file %1 has grown past 4 GiB (%2 bytes): its "
                                            "records beyond 4 GiB cannot be addressed by the store's "
                                            "32-bit offsets, so --latest cannot be answered; run "
                                            "vlm_dump --check",
                                            "%1 is a file name, %2 a number; do not translate --latest "
                                            "and vlm_dump --check"),
                                     {vlm_bytes_arg(files.db_name.c_str()), vlm_number_arg(look->db.size)})));
        return false;
    }
    record_pass pass = {look, false};
    if (fseek(look->db.stream, 0, SEEK_SET) != 0 ||
        !vlm_read_records(look->db.stream, files.count, 0, look->db.size, note_record, &pass)) {
        vlm_report_error(
            vlm_message_text(vlm_msg(VLM_TR("Dump", "Unable to read %1: %2", "%1 is a file name; %2 a system message"),
                                     {vlm_bytes_arg(files.db_name.c_str()), vlm_errno_arg(errno)})));
        return false;
    }
    if (pass.failed) {
        vlm_report_error(vlm_translated(VLM_TR("Error", "Unable to allocate memory", "")));
        return false;
    }
    if (!compare_index(selection, look))
        return false;
    look->db_after = vlm_stamp_file(files.db_name.c_str());
    look->index_after = vlm_stamp_file(files.index_name.c_str());
    vlm_inspect_lock(files.lock_name.c_str(), &look->lock_after);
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

// Hands the latest record of the key from the look's records to visitor.
// False when it cannot be read back (the database cut since the look).
bool visit_latest(latest_look *look, uint32_t key, std::vector<int32_t> *record, const dump_latest_visitor &visitor)
{
    const uint32_t *offset = vlm_key_table_find(&look->latest, key);
    if (offset == nullptr)
        return true;
    if (!vlm_read_record_at(&look->db, *offset, record->data()) || vlm_record_key(record->data()) != key) {
        vlm_report_error(
            vlm_message_text(vlm_msg(VLM_TR("Dump", "Unable to read %1: %2", "%1 is a file name; %2 a system message"),
                                     {vlm_bytes_arg(look->db.name), vlm_errno_arg(errno != 0 ? errno : EIO)})));
        return false;
    }
    visitor.record(visitor.context, record->data());
    return true;
}

}  // namespace

namespace {

// The keys of the store's index entries, in index order; none when the
// index cannot be read (a symbolic link is not followed).
std::vector<uint32_t> indexed_keys(const store_file_names &files)
{
    std::vector<uint32_t> keys;
    if (vlm_for_each_index_entry_of(files.index_name.c_str(), O_NOFOLLOW,
                                    [&keys](const vlm_index_entry &entry) { keys.push_back(entry.key); }) != 0)
        keys.clear();
    return keys;
}

}  // namespace

dump_status dump_prepare_reading(const store_file_names &files)
{
    // An add that creates a store writes its index before its database:
    // while the lock may be live, wait a little for the database.
    if (!vlm_settle_until_exists(files.db_name.c_str(), files.lock_name.c_str())) {
        vlm_report_error(
            vlm_message_text(vlm_msg(VLM_TR("Dump", "The DataBase file %1 is missing; run vlm_dump --check",
                                            "%1 is a file name; do not translate vlm_dump --check"),
                                     {vlm_bytes_arg(files.db_name.c_str())})));
        return DUMP_FAILURE;
    }
    // A database that cannot be opened (unreadable, not a regular file) is
    // reported before any output, so that nothing is printed for it.
    vlm_record_file db;
    if (vlm_open_records(files.db_name.c_str(), files.count, false, &db) != 0)
        return DUMP_FAILURE;
    vlm_close_records(&db);
    return DUMP_OK;
}

dump_status dump_show_records(const store_file_names &files, const vlm_record_selection &selection, dump_format format,
                              const vlm_names *names, const dump_value_labels *labels)
{
    output_buffer *const standard_output = output_open_standard();
    record_writer writer;
    dump_begin_records(&writer, standard_output, format, files.count, names, labels);
    if (!selection.by_key && !selection.has_since && !selection.has_until && !selection.has_last &&
        format == DUMP_FORMAT_CSV && names != nullptr && names->shared_count > 0) {
        // The keys that have records: a catalogue line of any other key (an
        // add killed before its record) holds back no later name.
        const std::vector<uint32_t> stored = indexed_keys(files);
        dump_follow_catalogue(&writer, stored.data(), stored.size());
    }
    const int read_status = vlm_for_each_record_block(files.db_name.c_str(), files.count, selection, write_block, &writer);
    dump_end_records(&writer);
    return output_finish(standard_output, read_status == 0 ? DUMP_OK : DUMP_FAILURE);
}

dump_status dump_visit_latest(const store_file_names &files, const vlm_record_selection &selection,
                              const dump_latest_visitor &visitor)
{
    // The answer comes from the records; the index is checked against them
    // as an add checks it, and looked at again while a writer may be moving
    // the files, until they stand still or the bound is reached.
    std::unique_ptr<latest_look> look, previous;
    vlm_settle settle;
    vlm_settle_start(&settle);
    bool in_flight = false;
    for (bool first = true;; first = false) {
        look.reset(new latest_look);
        if (!take_latest_look(files, selection, look.get()))
            return DUMP_FAILURE;
        if (in_step(*look))
            break;
        in_flight = latest_in_flight(*look);
        const bool writer = vlm_lock_may_be_live(look->lock_before) || vlm_lock_may_be_live(look->lock_after);
        const bool moved = !files_still(*look) ||
                           (previous && (!vlm_same_stamp(look->db_after, previous->db_after) ||
                                         !vlm_same_stamp(look->index_after, previous->index_after)));
        // An entry ahead of its record (an add creating a store writes the
        // entry first) is waited for while a writer may be at work; any
        // other difference that stays while nothing moves is the store's.
        if (in_flight || (!writer && files_still(*look)) ||
            (!first && !moved && look->pointing_nowhere.empty()))
            break;
        if (!vlm_settle_pause(&settle))
            break;
        previous = std::move(look);
    }
    previous.reset();

    dump_status status = DUMP_OK;
    for (const auto &entry : look->pointing_nowhere) {
        vlm_report_error(QCoreApplication::translate("Dump",
                                                     "The index entry of key %1 points to no record of that "
                                                     "key (offset %2); run vlm_dump --check",
                                                     "%1 is a file key, %2 a byte offset; do not translate "
                                                     "vlm_dump --check")
                             .arg(vlm_key_text(entry.first), QString::number(entry.second)));
        status = DUMP_FAILURE;
    }
    if (!look->out_of_step.empty() && !in_flight) {
        vlm_report_error(QCoreApplication::translate("Dump",
                                                     "The index file %1 is out of step with the DataBase file "
                                                     "(keys: %2): the latest records shown were read from the "
                                                     "DataBase file; run vlm_dump --check",
                                                     "%1 is a file name, %2 a number; do not translate "
                                                     "vlm_dump --check")
                             .arg(dump_local_text(files.index_name), QString::number(look->out_of_step.size())));
        status = DUMP_FAILURE;
    }

    // Index order, each key once, then the keys the index does not hold in
    // the order of their first record.
    visitor.begin(visitor.context);
    std::vector<int32_t> record(vlm_record_words(files.count));
    vlm_key_table shown;
    bool ok = true;
    for (size_t e = 0; ok && e < look->index.size(); ++e) {
        const uint32_t key = look->index[e].key;
        uint32_t *slot = nullptr;
        bool added = false;
        if (selection.by_key && key != selection.key)
            continue;
        if (vlm_key_table_insert(&shown, key, 1, &slot, &added) != 0) {
            vlm_report_error(QCoreApplication::translate("Error", "Unable to allocate memory"));
            ok = false;
        } else if (added) {
            ok = visit_latest(look.get(), key, &record, visitor);
        }
    }
    for (size_t k = 0; ok && k < look->keys.size(); ++k) {
        const uint32_t key = look->keys[k];
        if ((!selection.by_key || key == selection.key) && vlm_key_table_find(&shown, key) == nullptr)
            ok = visit_latest(look.get(), key, &record, visitor);
    }
    vlm_key_table_free(&shown);
    return ok ? status : DUMP_FAILURE;
}

dump_status dump_show_latest(const store_file_names &files, const vlm_record_selection &selection, dump_format format,
                             const vlm_names *names, const dump_value_labels *labels)
{
    struct listing {
        dump_format format;
        int count;
        const vlm_names *names;
        const dump_value_labels *labels;
        output_buffer *out = nullptr;  // once begun
        record_writer writer;
    };
    listing shown;
    shown.format = format;
    shown.count = files.count;
    shown.names = names;
    shown.labels = labels;
    dump_latest_visitor visitor;
    visitor.context = &shown;
    visitor.begin = [](void *context) {
        listing *l = static_cast<listing *>(context);
        l->out = output_open_standard();
        dump_begin_records(&l->writer, l->out, l->format, l->count, l->names, l->labels);
    };
    visitor.record = [](void *context, const int32_t *record) {
        dump_write_record(&static_cast<listing *>(context)->writer, record);
    };
    const dump_status status = dump_visit_latest(files, selection, visitor);
    if (shown.out == nullptr)
        return status;
    dump_end_records(&shown.writer);
    return output_finish(shown.out, status);
}
