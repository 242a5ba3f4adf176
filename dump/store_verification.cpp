#include "dump/store_verification.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

#include "app/console_output.h"
#include "dump/dump_text.h"
#include "dump/output_buffer.h"
#include "dump/record_reader.h"
#include "store/store_check.h"
#include "store/store_files.h"
#include "store/store_lock.h"
#include "store/store_paths.h"
#include "common/util/file_status.h"

namespace {

void print_violation(void *context, const vlm_violation *violation)
{
    output_buffer *out = static_cast<output_buffer *>(context);
    output_local(out, vlm_describe_violation(*violation));
    output_char(out, '\n');
}

void print_remaining(void *context, const vlm_violation *violation)
{
    output_local(static_cast<output_buffer *>(context),
                 QCoreApplication::translate("Dump", "Still wrong (records are never rewritten): %1\n",
                                             "%1 describes a fault of the store")
                     .arg(vlm_describe_violation(*violation)));
}

// Whether any violation concerns the index rather than the records.
void note_index_fault(void *context, const vlm_violation *violation)
{
    if (violation->kind != VLM_VIOLATION_PARTIAL_RECORD && violation->kind != VLM_VIOLATION_TOTAL_MISMATCH)
        *static_cast<bool *>(context) = true;
}

// The repairs proper, with the lock held.
dump_status repair_locked(const store_files &files, output_buffer *out)
{
    const char *db = files.db_name.c_str();
    const char *index = files.index_name.c_str();
    bool changed = false;

    if (!path_exists(db)) {
        // An index without its database points at records that are gone; an
        // empty database makes the pair a sound empty store again.
        FILE *created = vlm_open_stream(db, "a+b");
        if (created == nullptr || fclose(created) != 0) {
            vlm_report_error(QCoreApplication::translate("Error", "Unable to create DataBase file"));
            return DUMP_FAILURE;
        }
        output_local(out, QCoreApplication::translate("Dump", "Created the missing DataBase file %1, empty\n",
                                                      "%1 is a file name")
                              .arg(dump_local_text(files.db_name)));
        changed = true;
    }

    bool add_up = true;
    if (dump_records_add_up(db, files.count, &add_up) != 0)
        return DUMP_FAILURE;
    if (!add_up) {
        vlm_report_error(QCoreApplication::translate("Dump",
                                                     "%1 is not a store of %2 sub-values: its first records do not "
                                                     "add up; nothing was changed",
                                                     "%1 is a file name; %2 a number")
                             .arg(dump_local_text(files.db_name), QString::number(files.count)));
        return DUMP_FAILURE;
    }

    uint64_t cut = 0;
    if (vlm_cut_partial_record(db, files.count, &cut) != 0)
        return DUMP_FAILURE;
    if (cut > 0) {
        output_local(out, QCoreApplication::translate("Dump", "Cut a partial record off the end of %1 (bytes: %2)\n",
                                                      "%1 is a file name, %2 a number")
                              .arg(dump_local_text(files.db_name), QString::number(cut)));
        changed = true;
    }

    bool index_fault = false;
    if (vlm_check_store(db, index, files.count, note_index_fault, &index_fault) < 0)
        return DUMP_FAILURE;
    if (index_fault) {
        uint64_t entries = 0;
        if (vlm_rebuild_index(db, index, files.count, &entries) != 0)
            return DUMP_FAILURE;
        output_local(out, QCoreApplication::translate("Dump", "Rebuilt the index file %1 (entries: %2)\n",
                                                      "%1 is a file name, %2 a number")
                              .arg(dump_local_text(files.index_name), QString::number(entries)));
        changed = true;
    }

    if (!changed)
        output_local(out, QCoreApplication::translate("Dump", "Nothing to repair in store %1\n", "%1 is a store name")
                              .arg(dump_local_text(files.label)));
    const long remaining = vlm_check_store(db, index, files.count, print_remaining, out);
    return remaining == 0 ? DUMP_OK : DUMP_FAILURE;
}

}  // namespace

dump_status dump_check_store(const store_files &files)
{
    output_buffer *const standard_output = output_open_standard();
    const bool db_missing = !path_exists(files.db_name.c_str());
    long violations =
        vlm_check_store(files.db_name.c_str(), files.index_name.c_str(), files.count, print_violation, standard_output);
    if (violations < 0)
        return output_finish(standard_output, DUMP_FAILURE);
    if (db_missing) {
        output_local(standard_output, QCoreApplication::translate("Dump", "The DataBase file %1 is missing\n",
                                                                   "%1 is a file name")
                                           .arg(dump_local_text(files.db_name)));
        ++violations;
    }
    if (violations == 0)
        output_local(standard_output,
                     QCoreApplication::translate("Dump", "Store %1: sound\n", "%1 is a store name")
                         .arg(dump_local_text(files.label)));
    else
        output_local(standard_output, QCoreApplication::translate("Dump", "Store %1: violations found: %2\n",
                                                                   "%1 is a store name, %2 a number")
                                           .arg(dump_local_text(files.label), QString::number(violations)));
    return output_finish(standard_output, violations == 0 ? DUMP_OK : DUMP_FAILURE);
}

dump_status dump_repair_store(const store_files &files)
{
    const int lock_fd = vlm_lock_store(files.lock_name.c_str());
    if (lock_fd < 0)
        return DUMP_FAILURE;
    output_buffer *const standard_output = output_open_standard();
    dump_status status = repair_locked(files, standard_output);
    if (vlm_unlock_store(lock_fd, files.lock_name.c_str()) != 0)
        status = DUMP_FAILURE;
    return output_finish(standard_output, status);
}
