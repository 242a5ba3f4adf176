#include "store/store_recovery.h"

#include <QCoreApplication>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "app/console_output.h"
#include "store/store_check.h"
#include "store/store_format.h"
#include "store/store_io.h"

vlm_db_state vlm_inspect_database(const char *db_name, int count, FILE **db, uint64_t *last, uint32_t *last_key)
{
    *db = vlm_open_stream(db_name, "r+b");
    if (*db == nullptr) {
        if (errno == ENOENT)
            return VLM_DB_EMPTY;
        vlm_report_error(QCoreApplication::translate("Error", "Unable to open DataBase file"));
        return VLM_DB_FAILED;
    }

    vlm_db_state state = VLM_DB_FAILED;
    QString message;
    const uint64_t record_size = vlm_record_size(count);
    struct stat st;
    if (fstat(fileno(*db), &st) != 0) {
        message = QCoreApplication::translate("Error", "Unable to read DataBase file");
    } else if (static_cast<uint64_t>(st.st_size) < record_size) {
        state = VLM_DB_EMPTY;
    } else {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        const uint64_t partial = size % record_size;
        // A crash in the middle of an append: the partial record is dropped
        // and the new record lands on a record boundary.
        if (partial != 0 && vlm_cut_file(fileno(*db), size - partial) != 0) {
            message = QCoreApplication::translate("Error", "Unable to update DataBase file");
        } else {
            if (partial != 0)
                vlm_report_error(QCoreApplication::translate(
                    "Error", "DataBase file ended in a partial record; the partial record was cut off"));
            *last = size - partial - record_size;
            if (vlm_read_record_key(*db, *last, last_key) != 0)
                message = QCoreApplication::translate("Error", "Unable to read DataBase file");
            else
                state = VLM_DB_READY;
        }
    }

    if (!message.isEmpty())
        vlm_report_error(message);
    if (state != VLM_DB_READY) {
        fclose(*db);
        *db = nullptr;
    }
    return state;
}

int vlm_bring_index_forward(FILE *index, FILE *db, vlm_index_undo *undo, uint32_t key, uint64_t last,
                            uint32_t last_key, int count, vlm_index_scan *scan, bool *damaged)
{
    const uint64_t record_size = vlm_record_size(count);
    const QString update_failed = QCoreApplication::translate("Error", "Unable to update Index File");
    const QString read_failed = QCoreApplication::translate("Error", "Unable to read DataBase file");
    QString message;
    *damaged = false;

    // The last record must be its key's latest: after a crash between the
    // append and the index update the index is brought forward to it.
    if (!scan->last_found) {
        if (vlm_write_entry(index, undo, scan->whole_end, last_key, static_cast<uint32_t>(last)) != 0) {
            message = update_failed;
        } else {
            scan->last_found = true;
            scan->last_entry = scan->whole_end;
            scan->whole_end += VLM_INDEX_ENTRY_SIZE;
            if (last_key == key) {
                scan->found = true;
                scan->entry = scan->last_entry;
            }
        }
    } else if (scan->last_offset != last) {
        uint32_t carried = ~last_key;
        if (scan->last_offset < last && scan->last_offset % record_size == 0 &&
            vlm_read_record_key(db, scan->last_offset, &carried) != 0)
            message = read_failed;
        else if (carried != last_key)
            *damaged = true;
        else if (vlm_write_entry(index, undo, scan->last_entry, last_key, static_cast<uint32_t>(last)) != 0)
            message = update_failed;
    }
    if (message.isEmpty() && last_key == key && scan->found)
        scan->offset = static_cast<uint32_t>(last);

    // The entry of the measure's key must point at a record of that key.
    if (message.isEmpty() && !*damaged && scan->found) {
        uint32_t carried = key;
        if (scan->offset <= last && scan->offset % record_size == 0 &&
            vlm_read_record_key(db, scan->offset, &carried) != 0)
            message = read_failed;
        else
            *damaged = scan->offset > last || scan->offset % record_size != 0 || carried != key;
    }

    // What was brought forward reaches the file before the new record does:
    // once the new record is the last one, nothing would bring the entry of
    // the key before it forward any more.
    if (message.isEmpty() && !*damaged && undo->changes > 0 && fflush(index) != 0)
        message = update_failed;

    if (message.isEmpty())
        return 0;
    vlm_report_error(message);
    return 1;
}

int vlm_rebuild_after_damage(const char *db_name, const char *index_name, int count)
{
    uint64_t entries = 0;
    if (vlm_rebuild_index(db_name, index_name, count, &entries) != 0)
        return 1;
    vlm_report_error(QCoreApplication::translate(
        "Error", "Index file pointed to records it does not own; it was rebuilt from the DataBase file"));
    return 0;
}

int vlm_rebuild_missing_index(const char *db_name, const char *index_name, int count)
{
    uint64_t entries = 0;
    if (vlm_rebuild_index(db_name, index_name, count, &entries) != 0)
        return 1;
    vlm_report_error(
        QCoreApplication::translate("Error", "Index file was missing; it was rebuilt from the DataBase file"));
    return 0;
}
