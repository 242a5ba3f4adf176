#include "dump/record_commands.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "app/console_output.h"
#include "app/message_qt.h"
#include "dump/dump_text.h"
#include "dump/output_buffer.h"
#include "dump/record_formats.h"
#include "dump/settling.h"
#include "store/store_check.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/vlm_store.h"
#include "common/util/file_status.h"

namespace {

void write_one(void *context, const int32_t *record)
{
    dump_write_record(static_cast<record_writer *>(context), record);
}

// Whether the index entry at byte position of index_fd holds key and points
// at a whole record of that key, read into record. The record is read from
// the file as it is now: records appended since it was opened count.
bool entry_record(int index_fd, uint64_t position, vlm_record_file *db, uint32_t *key, uint64_t *offset,
                  int32_t *record)
{
    unsigned char entry[VLM_INDEX_ENTRY_SIZE];
    if (pread(index_fd, entry, sizeof entry, static_cast<off_t>(position)) != static_cast<ssize_t>(sizeof entry))
        return false;
    *key = vlm_get_le32(entry);
    *offset = vlm_get_le32(entry + VLM_WORD_SIZE);
    return *offset % vlm_record_size(db->count) == 0 && vlm_read_record_at(db, *offset, record) &&
           vlm_record_key(record) == *key;
}

// Looks again at the index entry at position that pointed at no record of
// its key, while a writer may be at work: an add that creates a store
// writes the entry before the record, and a failed add takes its record and
// entry back. True once the entry points at a record of its key (in record);
// false when nothing moves any more or the bound is reached.
bool settle_entry(const store_files &files, int index_fd, uint64_t position, vlm_record_file *db, uint32_t *key,
                  uint64_t *offset, int32_t *record)
{
    dump_settle settle;
    dump_settle_start(&settle);
    dump_file_stamp db_stamp = dump_stamp_file(files.db_name.c_str());
    dump_file_stamp index_stamp = dump_stamp_file(files.index_name.c_str());
    vlm_lock_info lock;
    vlm_inspect_lock(files.lock_name.c_str(), &lock);
    bool writer = dump_lock_may_be_live(lock);
    if (!writer)
        return false;  // no add at work: what the entry points at stays so
    for (;;) {
        if (!dump_settle_pause(&settle))
            return false;
        if (entry_record(index_fd, position, db, key, offset, record))
            return true;
        const dump_file_stamp db_now = dump_stamp_file(files.db_name.c_str());
        const dump_file_stamp index_now = dump_stamp_file(files.index_name.c_str());
        const bool moved = !dump_same_stamp(db_now, db_stamp) || !dump_same_stamp(index_now, index_stamp);
        if (!writer && !moved)
            return false;
        vlm_inspect_lock(files.lock_name.c_str(), &lock);
        writer = dump_lock_may_be_live(lock);
        db_stamp = db_now;
        index_stamp = index_now;
    }
}

}  // namespace

dump_status dump_prepare_reading(const store_files &files)
{
    // An add that creates a store writes its index before its database:
    // while the lock may be live, wait a little for the database.
    dump_settle settle;
    dump_settle_start(&settle);
    vlm_lock_info lock;
    while (!path_exists(files.db_name.c_str()) && vlm_inspect_lock(files.lock_name.c_str(), &lock) == 0 &&
           dump_lock_may_be_live(lock) && dump_settle_pause(&settle)) {
    }
    if (!path_exists(files.db_name.c_str())) {
        vlm_report_error(QCoreApplication::translate("Dump", "The DataBase file %1 is missing; run vlm_dump --check",
                                                     "%1 is a file name; do not translate vlm_dump --check")
                             .arg(dump_local_text(files.db_name)));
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

dump_status dump_make_selection(const dump_options &options, vlm_record_selection *selection)
{
    *selection = vlm_record_selection();
    if (options.file_name != nullptr) {
        selection->by_key = true;
        if (vlm_file_key(options.file_name, &selection->key) != 0)
            return DUMP_FAILURE;
    }
    selection->has_since = options.has_since;
    selection->since = options.since;
    selection->has_until = options.has_until;
    selection->until = options.until;
    selection->has_last = options.has_last;
    selection->last = options.last;
    return DUMP_OK;
}

dump_status dump_show_records(const store_files &files, const vlm_record_selection &selection, dump_format format,
                              const vlm_names *names, const dump_value_labels *labels)
{
    output_buffer *const standard_output = output_open_standard();
    record_writer writer;
    dump_begin_records(&writer, standard_output, format, files.count, names, labels);
    const int read_status = vlm_for_each_record(files.db_name.c_str(), files.count, selection, write_one, &writer);
    dump_end_records(&writer);
    return output_finish(standard_output, read_status == 0 ? DUMP_OK : DUMP_FAILURE);
}

dump_status dump_show_latest(const store_files &files, const vlm_record_selection &selection, dump_format format,
                             const vlm_names *names, const dump_value_labels *labels)
{
    const int index_fd = vlm_open_regular(files.index_name.c_str(), O_RDONLY);
    if (index_fd < 0) {
        const int open_errno = errno;
        vlm_report_error(open_errno == ENOENT
                             ? QCoreApplication::translate("Dump", "The index file %1 is missing; run vlm_dump --repair",
                                                           "%1 is a file name; do not translate vlm_dump --repair")
                                   .arg(dump_local_text(files.index_name))
                             : QCoreApplication::translate("Dump", "Unable to open %1: %2",
                                                           "%1 is a file name; %2 a system message")
                                   .arg(dump_local_text(files.index_name),
                                        vlm_arg_text(vlm_open_failure_reason(open_errno))));
        return DUMP_FAILURE;
    }
    vlm_record_file db;
    if (vlm_open_records(files.db_name.c_str(), files.count, false, &db) != 0) {
        close(index_fd);
        return DUMP_FAILURE;
    }
    const uint64_t record_size = vlm_record_size(files.count);
    output_buffer *const standard_output = output_open_standard();
    record_writer writer;
    dump_begin_records(&writer, standard_output, format, files.count, names, labels);
    dump_status status = DUMP_OK;
    std::vector<int32_t> record(vlm_record_words(files.count));
    unsigned char entries[VLM_INDEX_SCAN_BLOCK];
    size_t held = 0;        // bytes of entries not yet looked at
    uint64_t consumed = 0;  // index bytes before entries[0]
    for (;;) {
        const ssize_t n = read(index_fd, entries + held, sizeof entries - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            vlm_report_error(QCoreApplication::translate("Dump", "Unable to read %1: %2",
                                                         "%1 is a file name; %2 a system message")
                                 .arg(dump_local_text(files.index_name), QString::fromLocal8Bit(strerror(errno))));
            status = DUMP_FAILURE;
            break;
        }
        held += static_cast<size_t>(n);
        size_t e = 0;
        for (; e + VLM_INDEX_ENTRY_SIZE <= held; e += VLM_INDEX_ENTRY_SIZE) {
            uint32_t key = vlm_get_le32(entries + e);
            uint64_t offset = vlm_get_le32(entries + e + VLM_WORD_SIZE);
            if (selection.by_key && key != selection.key)
                continue;
            const bool found = (offset % record_size == 0 && vlm_read_record_at(&db, offset, record.data()) &&
                                vlm_record_key(record.data()) == key) ||
                               settle_entry(files, index_fd, consumed + e, &db, &key, &offset, record.data());
            if (found && (!selection.by_key || key == selection.key)) {
                dump_write_record(&writer, record.data());
            } else if (!found) {
                vlm_report_error(QCoreApplication::translate("Dump",
                                                             "The index entry of key %1 points to no record of that "
                                                             "key (offset %2); run vlm_dump --check",
                                                             "%1 is a file key, %2 a byte offset; do not translate "
                                                             "vlm_dump --check")
                                     .arg(vlm_key_text(key), QString::number(offset)));
                status = DUMP_FAILURE;
            }
        }
        // A partial entry at the end (being written, or torn) is left out.
        memmove(entries, entries + e, held - e);
        held -= e;
        consumed += e;
        if (n == 0)
            break;
    }
    close(index_fd);
    vlm_close_records(&db);
    dump_end_records(&writer);
    return output_finish(standard_output, status);
}
