/*
 * Runs the store library's checker and repairer and prints their findings to a buffered standard
 * output. The check receives each violation through print_violation, then adds two faults of its
 * own, a missing database file and a lock left by a run that has ended, before printing a summary
 * line. The repair hands a repair_printer holding the output and the store's file names to
 * vlm_repair_store, which calls print_repair once for each event.
 */
#include "dump/store_verification.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

#include "app/console_output.h"
#include "common/util/file_status.h"
#include "dump/dump_text.h"
#include "dump/lock_text.h"
#include "dump/output_buffer.h"
#include "store/store_check.h"
#include "store/store_paths.h"
#include "store/store_repair.h"

namespace {

void print_violation(void *context, const vlm_violation *violation)
{
    // context is the output_buffer that dump_check_store passes to vlm_check_store.
    output_buffer *out = static_cast<output_buffer *>(context);
    output_local(out, vlm_describe_violation(*violation));
    output_char(out, '\n');
}

// Prints what a repair did or found; the refusal of a file that is not a
// store of its count is an error of the command.
struct repair_printer {
    // Where the events that are not errors are printed.
    output_buffer *out;
    // Supplies the file and store names that the messages show.
    const store_files *files;
};

void print_repair(void *context, const vlm_repair_event *event)
{
    const repair_printer *printer = static_cast<const repair_printer *>(context);
    output_buffer *out = printer->out;
    const store_files &files = *printer->files;
    switch (event->kind) {
    case VLM_REPAIR_CREATED_DATABASE:
        output_local(out, QCoreApplication::translate("Dump", "Created the missing DataBase file %1, empty\n",
                                                      "%1 is a file name")
                              .arg(dump_local_text(files.db_name)));
        break;
    // Reported as an error rather than on the output, because the repair refused to touch the
    // file.
    case VLM_REPAIR_NOT_A_STORE:
        vlm_report_error(QCoreApplication::translate("Dump",
                                                     "%1 is not a store of %2 sub-values: its first records do not "
                                                     "add up; nothing was changed",
                                                     "%1 is a file name; %2 a number")
                             .arg(dump_local_text(files.db_name), QString::number(files.count)));
        break;
    case VLM_REPAIR_CUT_RECORD:
        output_local(out, QCoreApplication::translate("Dump", "Cut a partial record off the end of %1 (bytes: %2)\n",
                                                      "%1 is a file name, %2 a number")
                              .arg(dump_local_text(files.db_name), QString::number(event->amount)));
        break;
    case VLM_REPAIR_REBUILT_INDEX:
        output_local(out, QCoreApplication::translate("Dump", "Rebuilt the index file %1 (entries: %2)\n",
                                                      "%1 is a file name, %2 a number")
                              .arg(dump_local_text(files.index_name), QString::number(event->amount)));
        break;
    case VLM_REPAIR_NOTHING_TO_DO:
        output_local(out, QCoreApplication::translate("Dump", "Nothing to repair in store %1\n", "%1 is a store name")
                              .arg(dump_local_text(files.label)));
        break;
    case VLM_REPAIR_STILL_WRONG:
        output_local(out, QCoreApplication::translate("Dump", "Still wrong (records are never rewritten): %1\n",
                                                      "%1 describes a fault of the store")
                              .arg(vlm_describe_violation(*event->violation)));
        break;
    case VLM_REPAIR_LOCK_HELD:
        vlm_report_error(QCoreApplication::translate("Dump",
                                                     "Not repaired: lock file %1 is %2; --repair --wait waits "
                                                     "for it",
                                                     "%1 is a file name; %2 describes the lock's holder")
                             .arg(dump_local_text(files.lock_name), dump_describe_lock(*event->lock)));
        break;
    }
}

}  // namespace

dump_status dump_check_store(const store_files &files)
{
    output_buffer *const standard_output = output_open_standard();
    // Read before the check runs, so the missing file is counted once, as its own violation, after
    // the checker's findings.
    const bool db_missing = !path_exists(files.db_name.c_str());
    long violations =
        vlm_check_store(files.db_name.c_str(), files.index_name.c_str(), files.count, print_violation, standard_output);
    // A negative count means the store could not be checked; no summary is printed.
    if (violations < 0)
        return output_finish(standard_output, DUMP_FAILURE);
    if (db_missing) {
        output_local(standard_output, QCoreApplication::translate("Dump", "The DataBase file %1 is missing\n",
                                                                   "%1 is a file name")
                                           .arg(dump_local_text(files.db_name)));
        ++violations;
    }
    // A lock left by a run that has ended stops every later add until it is
    // taken over: a fault. A lock that may be live is only worth a warning:
    // a writer may be at work, or the lock cannot be judged from here.
    vlm_lock_info lock;
    vlm_inspect_lock(files.lock_name.c_str(), &lock);
    // vlm_lock_gone counts as a violation, and any other state except vlm_lock_absent gets only a
    // warning, so a store with a live writer can still be judged sound.
    if (lock.state == vlm_lock_gone) {
        output_local(standard_output, QCoreApplication::translate("Dump", "Lock file %1 is %2\n",
                                                                   "%1 is a file name; %2 describes the lock's holder")
                                           .arg(dump_local_text(files.lock_name), dump_describe_lock(lock)));
        ++violations;
    } else if (lock.state != vlm_lock_absent) {
        output_local(standard_output,
                     QCoreApplication::translate("Dump", "Warning: lock file %1 is %2\n",
                                                 "%1 is a file name; %2 describes the lock's holder")
                         .arg(dump_local_text(files.lock_name), dump_describe_lock(lock)));
    }
    // With 0 violations the store is "sound"; otherwise the total includes the missing database
    // file and the abandoned lock.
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

dump_status dump_repair_store(const store_files &files, bool wait)
{
    output_buffer *const standard_output = output_open_standard();
    repair_printer printer{standard_output, &files};
    // wait is passed on to vlm_repair_store, which decides whether a held lock is waited for or
    // reported as VLM_REPAIR_LOCK_HELD.
    const int status = vlm_repair_store(files.db_name.c_str(), files.index_name.c_str(), files.lock_name.c_str(),
                                        files.count, wait, print_repair, &printer);
    // Only the repair's own status decides the result; the printer's output does not affect it.
    return output_finish(standard_output, status == 0 ? DUMP_OK : DUMP_FAILURE);
}
