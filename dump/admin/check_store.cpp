#include "dump/admin/check_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/util/file_status.h"
#include "dump/admin/lock_text.h"
#include "dump/read/key_names.h"
#include "dump/text/dump_text.h"
#include "dump/text/output_buffer.h"
#include "dump/text/say.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/key_table_judge.h"
#include "store/record_reader.h"
#include "store/settling.h"
#include "store/store_check.h"
#include "store/store_format.h"
#include "store/store_leftovers.h"
#include "store/store_names.h"
#include "store/store_repair.h"

namespace {

void print_violation(void *context, const vlm_violation *violation)
{
    output_buffer *out = static_cast<output_buffer *>(context);
    output_local(out, vlm_message_text(vlm_describe_violation(*violation)));
    output_char(out, '\n');
}

void keep_violation(void *context, const vlm_violation *violation)
{
    static_cast<std::vector<vlm_violation> *>(context)->push_back(*violation);
}

// One look at a store: what the checker found, and the files and the lock
// just before and just after.
struct check_look {
    long result = 0;  // vlm_check_store's: violations, or -1 after a reported failure
    std::vector<vlm_violation> violations;
    bool db_missing = false;
    vlm_file_stamp db_before, db_after, index_before, index_after;
    vlm_lock_info lock_before, lock_after;
};

void take_look(const store_file_names &files, check_look *look)
{
    *look = check_look();
    vlm_inspect_lock(files.lock_name.c_str(), &look->lock_before);
    look->db_before = vlm_stamp_file(files.db_name.c_str());
    look->index_before = vlm_stamp_file(files.index_name.c_str());
    look->result = vlm_check_store(files.db_name.c_str(), files.index_name.c_str(), files.count, keep_violation,
                                   &look->violations);
    look->db_after = vlm_stamp_file(files.db_name.c_str());
    look->index_after = vlm_stamp_file(files.index_name.c_str());
    look->db_missing = !path_exists(files.db_name.c_str());
    vlm_inspect_lock(files.lock_name.c_str(), &look->lock_after);
}

// Whether the database stood still during the look: its records were read
// as they were at one moment, whatever the index did.
bool db_still(const check_look &look)
{
    return vlm_same_stamp(look.db_before, look.db_after);
}

bool same_files(const check_look &a, const check_look &b)
{
    return vlm_same_stamp(a.db_after, b.db_after) && vlm_same_stamp(a.index_after, b.index_after) &&
           a.lock_after.state == b.lock_after.state && a.violations.size() == b.violations.size();
}

// Whether a record of key lies between byte offsets from and to (excluded).
struct key_search {
    uint32_t key;
    bool found;
};

void note_key(void *context, uint64_t, const int32_t *record)
{
    key_search *search = static_cast<key_search *>(context);
    if (vlm_record_key(record) == search->key)
        search->found = true;
}

bool key_between(const store_file_names &files, uint32_t key, uint64_t from, uint64_t to, bool *found)
{
    vlm_record_file file;
    if (vlm_open_records(files.db_name.c_str(), files.count, false, &file) != 0)
        return false;
    key_search search{key, false};
    const bool ok = fseek(file.stream, static_cast<long>(from), SEEK_SET) == 0 &&
                    vlm_read_records(file.stream, files.count, from, to, note_key, &search);
    vlm_close_records(&file);
    *found = search.found;
    return ok;
}

// Whether the look found a live writer's record in flight and nothing else:
// the lock is held by a live holder, the database stood still, and the one
// violation is that its last record is not indexed yet (its key has no
// entry, or its key's entry still points at the key's previous record).
// Stores the record's offset through offset.
bool record_in_flight(const store_file_names &files, const check_look &look, uint64_t *offset)
{
    if (look.result != 1 || look.violations.size() != 1 || look.db_missing || !db_still(look) ||
        (look.lock_before.state != vlm_lock_alive && look.lock_after.state != vlm_lock_alive))
        return false;
    const uint64_t record_size = vlm_record_size(files.count);
    const uint64_t records = look.db_after.size / record_size;
    if (records == 0 || look.db_after.size % record_size != 0)
        return false;
    const uint64_t last = (records - 1) * record_size;
    const vlm_violation &v = look.violations[0];
    *offset = last;
    if (v.kind == VLM_VIOLATION_KEY_WITHOUT_ENTRY)
        return v.position == last;
    if (v.kind != VLM_VIOLATION_ENTRY_NOT_LATEST || static_cast<uint64_t>(v.expected) != last)
        return false;
    // The entry must point at the key's previous record: no record of the
    // key may lie between the two.
    bool found = true;
    return key_between(files, v.key, v.offset + record_size, last, &found) && !found;
}

// Prints what a repair did or found; a lock that refuses the repair is an
// error of the command.
struct repair_printer {
    output_buffer *out;
    const store_file_names *files;
};

// A repair the lock stopped: why, and what would help.
void report_lock_refusal(const store_file_names &files, const vlm_repair_event *event)
{
    if (!event->lock->removable &&
        (event->lock->state == vlm_lock_gone || event->lock->state == vlm_lock_unknown)) {
        // Neither breaking nor waiting helps: the description says who
        // can remove it.
        vlm_report_error(dump_say(
            VLM_TR("Dump", "Not repaired: lock file %1 is %2", "%1 is a file name; %2 describes the lock's holder"),
            {vlm_bytes_arg(files.lock_name.c_str()), dump_describe_lock(*event->lock)}));
        return;
    }
    if (event->kind == VLM_REPAIR_LOCK_HELD) {
        vlm_report_error(dump_say(VLM_TR("Dump",
                                         "Not repaired: lock file %1 is %2; --repair --wait waits "
                                         "for it",
                                         "%1 is a file name; %2 describes the lock's holder"),
                                  {vlm_bytes_arg(files.lock_name.c_str()), dump_describe_lock(*event->lock)}));
        return;
    }
    vlm_report_error(dump_say(
        VLM_TR("Dump",
               "Not broken: lock file %1 is %2; a lock is broken only when "
               "no process holds it and it is at least %3 s old",
               "%1 is a file name; %2 describes the lock's holder; %3 is a "
               "number of seconds"),
        {vlm_bytes_arg(files.lock_name.c_str()), dump_describe_lock(*event->lock), vlm_number_arg(event->amount)}));
}

void print_repair(void *context, const vlm_repair_event *event)
{
    const repair_printer *printer = static_cast<const repair_printer *>(context);
    output_buffer *out = printer->out;
    const store_file_names &files = *printer->files;
    switch (event->kind) {
    case VLM_REPAIR_CREATED_DATABASE:
        output_local(out, vlm_message_text(vlm_msg(
                              VLM_TR("Dump", "Created the missing DataBase file %1, empty\n", "%1 is a file name"),
                              {vlm_bytes_arg(files.db_name.c_str())})));
        break;
    case VLM_REPAIR_CUT_RECORD:
        output_local(out,
                     vlm_message_text(vlm_msg(VLM_TR("Dump", "Cut a partial record off the end of %1 (bytes: %2)\n",
                                                     "%1 is a file name, %2 a number"),
                                              {vlm_bytes_arg(files.db_name.c_str()), vlm_number_arg(event->amount)})));
        break;
    case VLM_REPAIR_RECOMPUTED_TOTALS:
        output_local(
            out, vlm_message_text(vlm_msg(VLM_TR("Dump", "Recomputed the running totals of %1 (records changed: %2)\n",
                                                 "%1 is a file name, %2 a number"),
                                          {vlm_bytes_arg(files.db_name.c_str()), vlm_number_arg(event->amount)})));
        break;
    case VLM_REPAIR_REBUILT_INDEX:
        output_local(out,
                     vlm_message_text(vlm_msg(
                         VLM_TR("Dump", "Rebuilt the index file %1 (entries: %2)\n", "%1 is a file name, %2 a number"),
                         {vlm_bytes_arg(files.index_name.c_str()), vlm_number_arg(event->amount)})));
        break;
    case VLM_REPAIR_REMOVED_KEY_TABLE: {
        const std::string keys_name = vlm_store_sibling_name(files.index_name, VLM_KEYS_ENDING);
        output_local(out, vlm_message_text(vlm_describe_removed_key_table(keys_name.c_str())));
        output_char(out, '\n');
        break;
    }
    case VLM_REPAIR_NOTHING_TO_DO:
        output_local(out,
                     vlm_message_text(vlm_msg(VLM_TR("Dump", "Nothing to repair in store %1\n", "%1 is a store name"),
                                              {vlm_bytes_arg(files.label.c_str())})));
        break;
    case VLM_REPAIR_STILL_WRONG:
        // A total is rewritten only when asked for; other faults a repair
        // leaves are in records it never rewrites.
        output_local(out, event->violation->kind == VLM_VIOLATION_TOTAL_MISMATCH
                              ? dump_say(VLM_TR("Dump", "Still wrong (--recompute-totals rewrites it): %1\n",
                                                "%1 describes a fault of the store; do not translate "
                                                "--recompute-totals"),
                                         {vlm_message_text(vlm_describe_violation(*event->violation))})
                              : dump_say(VLM_TR("Dump", "Still wrong (records are never rewritten): %1\n",
                                                "%1 describes a fault of the store"),
                                         {vlm_message_text(vlm_describe_violation(*event->violation))}));
        break;
    case VLM_REPAIR_BREAKING_LOCK:
        output_local(out, dump_say(VLM_TR("Dump", "Breaking lock file %1 (owner %2): it is %3\n",
                                          "%1 is a file name, %2 a user name; %3 describes the "
                                          "lock's holder"),
                                   {vlm_bytes_arg(files.lock_name.c_str()), dump_owner_name(event->lock->owner),
                                    dump_describe_lock(*event->lock)}));
        break;
    case VLM_REPAIR_BREAK_REFUSED:
    case VLM_REPAIR_LOCK_HELD:
        report_lock_refusal(files, event);
        break;
    }
}

// Looks at the store again while a writer may be moving the files, until
// they stand still or the bound is reached: the last look in *look. True
// when its last record is in flight (its offset in *in_flight_offset).
bool settled_look(const store_file_names &files, check_look *look, uint64_t *in_flight_offset)
{
    check_look previous;
    vlm_settle settle;
    vlm_settle_start(&settle);
    bool in_flight = false;
    for (bool first = true;; first = false) {
        take_look(files, look);
        if (look->result < 0 || (look->violations.empty() && !look->db_missing))
            break;
        const bool moving = !db_still(*look) || !vlm_same_stamp(look->index_before, look->index_after) ||
                            !vlm_same_stamp(look->db_after, previous.db_after);
        const bool writer = vlm_lock_may_be_live(look->lock_before) || vlm_lock_may_be_live(look->lock_after);
        in_flight = record_in_flight(files, *look, in_flight_offset);
        if (in_flight || (!writer && db_still(*look)) || (!first && !moving && same_files(*look, previous)))
            break;
        if (!vlm_settle_pause(&settle))
            break;
        previous = *look;
    }
    return in_flight;
}

// The line of the store's lock, when it has one: 1 when the lock is a
// fault, else 0.
long print_lock(output_buffer *out, const store_file_names &files, const vlm_lock_info &lock)
{
    // A lock left by a run that has ended stops every later add until it is
    // taken over: a fault. A lock that may be live is only worth a warning:
    // a writer may be at work, or the lock cannot be judged from here.
    if (lock.state == vlm_lock_unknown && lock.reason == vlm_lock_no_record) {
        // Every add waits for such a lock, and none can prove it stale.
        output_local(out, dump_say(VLM_TR("Dump",
                                          "Lock file %1 is %2: every add waits for it; vlm_dump --repair "
                                          "--break-lock removes it\n",
                                          "%1 is a file name; %2 describes the lock's holder; do not "
                                          "translate vlm_dump --repair --break-lock"),
                                   {vlm_bytes_arg(files.lock_name.c_str()), dump_describe_lock(lock)}));
        return 1;
    }
    if (lock.state == vlm_lock_gone) {
        output_local(
            out, dump_say(VLM_TR("Dump", "Lock file %1 is %2\n", "%1 is a file name; %2 describes the lock's holder"),
                          {vlm_bytes_arg(files.lock_name.c_str()), dump_describe_lock(lock)}));
        return 1;
    }
    if (lock.state != vlm_lock_absent) {
        output_local(out, dump_say(VLM_TR("Dump", "Warning: lock file %1 is %2\n",
                                          "%1 is a file name; %2 describes the lock's holder"),
                                   {vlm_bytes_arg(files.lock_name.c_str()), dump_describe_lock(lock)}));
    }
    return 0;
}

}  // namespace

dump_status dump_check_store(const store_file_names &files)
{
    check_look look;
    uint64_t in_flight_offset = 0;
    const bool in_flight = settled_look(files, &look, &in_flight_offset);

    output_buffer *const standard_output = output_open_standard();
    if (look.result < 0)
        return output_finish(standard_output, DUMP_FAILURE);
    long violations = 0;
    if (in_flight) {
        output_local(standard_output,
                     vlm_message_text(vlm_msg(VLM_TR("Dump",
                                                     "Warning: the last record (offset %1) is not indexed yet: the "
                                                     "lock's holder is adding it\n",
                                                     "%1 is a byte offset"),
                                              {vlm_number_arg(in_flight_offset)})));
    } else {
        for (const vlm_violation &v : look.violations)
            print_violation(standard_output, &v);
        violations = static_cast<long>(look.violations.size());
    }
    if (look.db_missing) {
        output_local(standard_output,
                     vlm_message_text(vlm_msg(VLM_TR("Dump", "The DataBase file %1 is missing\n", "%1 is a file name"),
                                              {vlm_bytes_arg(files.db_name.c_str())})));
        ++violations;
    }
    violations += print_lock(standard_output, files, look.lock_after);
    // Names that share a key: their records cannot be told apart, which the
    // store cannot help; a warning, not a fault.
    if (dump_warn_shared_keys(standard_output, files) != DUMP_OK)
        return output_finish(standard_output, DUMP_FAILURE);
    // The key table is a cache that the next add rebuilds: one that does not
    // agree with the index is worth a warning, not a fault. It is judged as
    // the store is, looked at again while an add may be updating it.
    if (vlm_judge_key_table_settled(files.index_name.c_str(), files.lock_name.c_str()) == VLM_KEYS_DISAGREES) {
        const std::string keys_name = vlm_store_sibling_name(files.index_name, VLM_KEYS_ENDING);
        output_local(standard_output, vlm_message_text(vlm_describe_disagreeing_key_table(keys_name.c_str())));
        output_char(standard_output, '\n');
    }
    if (violations == 0)
        output_local(standard_output,
                     vlm_message_text(vlm_msg(VLM_TR("Dump", "Store %1: sound\n", "%1 is a store name"),
                                              {vlm_bytes_arg(files.label.c_str())})));
    else
        output_local(standard_output,
                     vlm_message_text(
                         vlm_msg(VLM_TR("Dump", "Store %1: violations found: %2\n", "%1 is a store name, %2 a number"),
                                 {vlm_bytes_arg(files.label.c_str()), vlm_number_arg(violations)})));
    return output_finish(standard_output, violations == 0 ? DUMP_OK : DUMP_FAILURE);
}

namespace {

// Where the temporaries of the store's directory are removed from.
struct leftover_printer {
    output_buffer *out;
    const char *directory;
};

void print_leftover(void *context, const char *name)
{
    const leftover_printer *printer = static_cast<const leftover_printer *>(context);
    std::string path = strcmp(printer->directory, "/") == 0 ? std::string() : std::string(printer->directory);
    path += '/';
    path += name;
    output_local(printer->out, vlm_message_text(vlm_msg(
                                   VLM_TR("Dump", "Removed the temporary file %1, left by a run that has ended\n",
                                          "%1 is a file name"),
                                   {vlm_bytes_arg(path.c_str())})));
}

}  // namespace

dump_status dump_repair_store(const store_file_names &files, bool wait, bool recompute_totals, bool break_lock)
{
    output_buffer *const standard_output = output_open_standard();
    // First the temporaries of runs killed before their rename (an index
    // rebuild, a labels file): each holds a flock while its run lives, so
    // this needs no store lock, and the rebuild below finds none left.
    if (char *directory = vlm_directory_of(files.index_name.c_str())) {
        leftover_printer leftovers{standard_output, directory};
        if (vlm_remove_leftovers(directory, print_leftover, &leftovers) != 0) {
            // An unreadable directory fails the repair's own opens, which report it.
        }
        free(directory);
    }
    repair_printer printer{standard_output, &files};
    const int status = vlm_repair_store(files.db_name.c_str(), files.index_name.c_str(), files.lock_name.c_str(),
                                        files.count, wait, recompute_totals, print_repair, &printer,
                                        break_lock ? dump_break_lock_age : -1);
    return output_finish(standard_output, status == 0 ? DUMP_OK : DUMP_FAILURE);
}
