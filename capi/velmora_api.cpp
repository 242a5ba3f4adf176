// The C interface (velmora/velmora.h) over the store library.
//
// Each call takes one process-wide mutex (the store is single-threaded),
// points the store at the caller's root, user and wait for its duration, and
// sets a printer of its own that keeps the source text of every message the
// store would have printed instead of printing it. The status of a failure
// is the outcome the store noted beside its message (store/store_outcome.h),
// mapped one for one: no status depends on a message's words.
#include "velmora/velmora.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "report/printer_seam.h"
#include "report/source_text.h"
#include "store/latest_records.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"
#include "store/store_check.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/store_list.h"
#include "store/store_lock.h"
#include "store/store_names.h"
#include "store/store_outcome.h"
#include "store/store_paths.h"
#include "store/vlm_store.h"

namespace {

std::mutex call_mutex;
thread_local std::string error_text;

// The text the messages of the call under way made; the call holds
// call_mutex.
std::string *capture = nullptr;

// The status of each outcome the store notes, one for one.
int32_t status_of(vlm_outcome outcome)
{
    switch (outcome) {
    case VLM_OUTCOME_OK:
        return VELMORA_OK;
    case VLM_OUTCOME_NO_ROOT:
        return VELMORA_E_NO_ROOT;
    case VLM_OUTCOME_NOT_FOUND:
        return VELMORA_E_NOT_FOUND;
    case VLM_OUTCOME_NOT_REGULAR:
        return VELMORA_E_NOT_REGULAR;
    case VLM_OUTCOME_BUSY:
        return VELMORA_E_BUSY;
    case VLM_OUTCOME_NO_MEMORY:
        return VELMORA_E_NO_MEMORY;
    case VLM_OUTCOME_STORE_ERROR:
        break;
    }
    return VELMORA_E_STORE;
}

void keep(const vlm_message &message, bool framed)
{
    if (capture == nullptr)
        return;
    char *text = vlm_source_text_of(message, framed, nullptr);
    if (text != nullptr)
        *capture += text;
    free(text);
}

void keep_report(const vlm_message &message) { keep(message, true); }
void keep_print(const vlm_message &message) { keep(message, false); }

const vlm_printer keeping_printer = {keep_report, keep_print};

// One call: holds the mutex, and the store's root, user, wait and printer
// for the call's duration; puts every one back when it ends.
class call_scope {
public:
    call_scope(const char *root, const char *user, const char *wait = nullptr)
        : lock_(call_mutex), saved_printer_(vlm_current_printer())
    {
        error_text.clear();
        capture = &captured_;
        vlm_clear_outcome();
        vlm_set_printer(&keeping_printer);
        vlm_set_store_root(root);
        vlm_set_user(user);
        vlm_set_lock_wait(wait);
    }
    ~call_scope()
    {
        vlm_set_lock_wait(nullptr);
        vlm_set_user(nullptr);
        vlm_set_store_root(nullptr);
        vlm_set_printer(saved_printer_);
        capture = nullptr;
        error_text = captured_;
    }
    call_scope(const call_scope &) = delete;
    call_scope &operator=(const call_scope &) = delete;

    // VELMORA_OK when the call succeeded; else the status of the failure
    // the store noted.
    int32_t status(bool ok) const { return ok ? VELMORA_OK : status_of(vlm_failure_outcome()); }

private:
    std::lock_guard<std::mutex> lock_;
    const vlm_printer *saved_printer_;
    std::string captured_;
};

bool count_ok(int32_t count)
{
    return count >= 1 && count <= VELMORA_MAX_VALUES;
}

// A call's refusal of its own arguments: the store never sees the call, so
// the text kept is the interface's own (untranslated, not a message of the
// tools'), framed like the store's: "<call>: <why>".
int32_t refuse(const char *call, const char *why)
{
    call_scope scope(nullptr, nullptr);
    vlm_report_message(vlm_msg(vlm_text{"velmora", "%1: %2", ""}, {vlm_bytes_arg(call), vlm_bytes_arg(why)}));
    return VELMORA_E_ARGUMENT;
}

const char *const count_outside = "count is outside 1..VELMORA_MAX_VALUES";

// The store file of metric, user and count with ending under the root the
// call set; empty after a reported failure (the root's or the user's).
std::string store_file(const char *metric, int32_t count, const char *ending)
{
    const char *root = vlm_store_root();
    const char *user = root != nullptr ? vlm_resolve_user() : nullptr;
    if (user == nullptr)
        return std::string();
    char *name = vlm_store_file_name(root, metric, user, count, ending);
    if (name == nullptr) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
        return std::string();
    }
    std::string out(name);
    free(name);
    return out;
}

}  // namespace

struct velmora_reader {
    std::string db_name;
    std::string index_name;  // for velmora_latest
    std::string lock_name;
    vlm_record_file file;
    vlm_names names = {};
    bool has_names = false;
    uint64_t next = 0;  // the record velmora_next reads next
    std::vector<int32_t> words;
};

namespace {

void fill_record(velmora_reader *reader, velmora_record *record)
{
    const int32_t *words = reader->words.data();
    *record = velmora_record();
    record->time = vlm_record_time(words);
    record->key = vlm_record_key(words);
    record->count = reader->file.count;
    for (int i = 0; i < reader->file.count; ++i) {
        record->values[i] = vlm_record_value(words, static_cast<size_t>(i));
        record->totals[i] = vlm_record_total(words, static_cast<size_t>(i));
    }
    record->name = reader->has_names ? vlm_names_find(&reader->names, record->key) : nullptr;
}

// Reads record number index of the reader's file into its words; a read
// error is reported as the store reports one.
int32_t read_record(velmora_reader *reader, uint64_t index)
{
    const uint64_t offset = index * vlm_record_size(reader->file.count);
    if (vlm_read_record_at(&reader->file, offset, reader->words.data()))
        return VELMORA_OK;
    vlm_report_message(vlm_msg(VLM_TR("Store Reader", "Unable to read %1: %2", "%1 is a file name; %2 a system message"),
                               {vlm_bytes_arg(reader->db_name.c_str()), vlm_errno_arg(errno != 0 ? errno : EIO)}));
    return VELMORA_E_STORE;
}

}  // namespace

extern "C" {

int32_t velmora_add(const char *root, const char *metric, const char *user, const char *file_name, int64_t time,
                    int32_t count, const int32_t *values, int32_t wait_ms)
{
    if (metric == nullptr || values == nullptr)
        return refuse("velmora_add", "metric or values is null");
    if (!count_ok(count))
        return refuse("velmora_add", count_outside);
    if (time < INT32_MIN || time > INT32_MAX)
        return refuse("velmora_add", "time does not fit in 32 signed bits");
    if (wait_ms < VELMORA_WAIT_FOREVER)
        return refuse("velmora_add", "wait_ms is below VELMORA_WAIT_FOREVER");
    char wait[32] = "";
    if (wait_ms != VELMORA_WAIT_FOREVER)
        snprintf(wait, sizeof wait, "%d.%03d", static_cast<int>(wait_ms / 1000), static_cast<int>(wait_ms % 1000));
    call_scope call(root, user, wait);
    const int status = vlm_add_file_array(metric, file_name, static_cast<int32_t>(time), count, values);
    // A measure in the store whose lock could not be released is stored:
    // the failure is told through the text, never as a lost measure.
    const bool stored = status == 0 || vlm_last_measure_stored();
    return call.status(stored);
}

int32_t velmora_open(const char *root, const char *metric, const char *user, int32_t count,
                     velmora_reader **reader)
{
    if (reader != nullptr)
        *reader = nullptr;
    if (metric == nullptr || reader == nullptr)
        return refuse("velmora_open", "metric or reader is null");
    if (!count_ok(count))
        return refuse("velmora_open", count_outside);
    call_scope call(root, user);
    velmora_reader *open = new (std::nothrow) velmora_reader();
    if (open == nullptr)
        return VELMORA_E_NO_MEMORY;
    open->db_name = store_file(metric, count, VLM_DB_ENDING);
    if (open->db_name.empty()) {
        delete open;
        return call.status(false);
    }
    if (vlm_open_records(open->db_name.c_str(), count, false, &open->file) != 0) {
        delete open;
        return call.status(false);
    }
    open->index_name = store_file(metric, count, VLM_INDEX_ENDING);
    open->lock_name = store_file(metric, count, VLM_LOCK_ENDING);
    open->words.assign(vlm_record_words(count), 0);
    // The catalogue only adds names: one that cannot be read leaves them out.
    const std::string names_name = store_file(metric, count, VLM_NAMES_ENDING);
    open->has_names = !names_name.empty() &&
                      vlm_names_read_catalogue(&open->names, names_name.c_str()) == VLM_NAMES_READ_OK;
    *reader = open;
    return VELMORA_OK;
}

int32_t velmora_next(velmora_reader *reader, velmora_record *record)
{
    if (reader == nullptr || record == nullptr)
        return refuse("velmora_next", "reader or record is null");
    call_scope call(nullptr, nullptr);
    if (reader->next >= reader->file.records)
        return VELMORA_END;
    const int32_t status = read_record(reader, reader->next);
    if (status != VELMORA_OK)
        return status;
    ++reader->next;
    fill_record(reader, record);
    return VELMORA_OK;
}

int32_t velmora_latest(velmora_reader *reader, uint32_t key, velmora_record *record)
{
    if (reader == nullptr || record == nullptr)
        return refuse("velmora_latest", "reader or record is null");
    call_scope call(nullptr, nullptr);
    // The store's one answer, as vlm_dump --latest gives it: from the
    // records as they are now, the index checked against them.
    struct found_latest {
        velmora_reader *reader;
        bool found;
    } found = {reader, false};
    vlm_latest_files files;
    files.db_name = reader->db_name.c_str();
    files.index_name = reader->index_name.c_str();
    files.lock_name = reader->lock_name.c_str();
    files.count = reader->file.count;
    vlm_record_selection selection;
    selection.by_key = true;
    selection.key = key;
    vlm_latest_visitor visitor;
    visitor.context = &found;
    visitor.begin = [](void *) {};
    visitor.record = [](void *context, const int32_t *words) {
        found_latest *latest = static_cast<found_latest *>(context);
        const size_t size = latest->reader->words.size();
        std::copy(words, words + size, latest->reader->words.begin());
        latest->found = true;
    };
    if (vlm_visit_latest(files, selection, visitor) != 0)
        return call.status(false);
    if (!found.found)
        return VELMORA_END;
    fill_record(reader, record);
    return VELMORA_OK;
}

void velmora_close(velmora_reader *reader)
{
    if (reader == nullptr)
        return;
    vlm_close_records(&reader->file);
    vlm_names_free(&reader->names);
    delete reader;
}

int32_t velmora_list(const char *root, velmora_store_visitor visit, void *context)
{
    if (visit == nullptr)
        return refuse("velmora_list", "visit is null");
    std::vector<vlm_store_entry> stores;
    {
        call_scope call(root, nullptr);
        const char *directory = vlm_store_root();
        if (directory == nullptr)
            return call.status(false);
        if (vlm_list_stores(directory, std::string(), &stores) != 0) {
            vlm_report_message(vlm_msg(VLM_TR("Store Reader", "Unable to open %1: %2", "%1 is a file name; %2 a system message"),
                                       {vlm_bytes_arg(directory), vlm_errno_arg(errno)}));
            return call.status(false);
        }
    }
    // The visitor runs outside the call, so that it may call this interface.
    for (const vlm_store_entry &entry : stores) {
        vlm_store_name name;
        if (vlm_parse_store_name(entry.name, &name) &&
            visit(context, name.metric.c_str(), name.user.c_str(), name.count) != 0)
            break;
    }
    return VELMORA_OK;
}

int32_t velmora_file_key(const char *file_name, uint32_t *key)
{
    if (file_name == nullptr || key == nullptr)
        return refuse("velmora_file_key", "file_name or key is null");
    {
        call_scope call(nullptr, nullptr);
        if (vlm_file_key(file_name, key) == 0)
            return VELMORA_OK;
        if (strlen(file_name) < 32764)
            return call.status(false);
    }
    // The store keys names shorter than 32764 bytes; a longer one is the
    // caller's fault, whatever the store said about it.
    return refuse("velmora_file_key", "file_name is 32764 bytes or longer");
}

int32_t velmora_check(const char *root, const char *metric, const char *user, int32_t count, uint64_t *faults)
{
    if (metric == nullptr || faults == nullptr)
        return refuse("velmora_check", "metric or faults is null");
    if (!count_ok(count))
        return refuse("velmora_check", count_outside);
    *faults = 0;
    call_scope call(root, user);
    const std::string db_name = store_file(metric, count, VLM_DB_ENDING);
    const std::string index_name = store_file(metric, count, VLM_INDEX_ENDING);
    if (db_name.empty() || index_name.empty())
        return call.status(false);
    if (access(db_name.c_str(), F_OK) != 0 && errno == ENOENT) {
        vlm_note_outcome(VLM_OUTCOME_NOT_FOUND);
        vlm_report_message(vlm_msg(VLM_TR("Store Reader", "Unable to open %1: %2", "%1 is a file name; %2 a system message"),
                                   {vlm_bytes_arg(db_name.c_str()), vlm_errno_arg(ENOENT)}));
        return call.status(false);
    }
    const long found = vlm_check_store(db_name.c_str(), index_name.c_str(), count,
                                       [](void *, const vlm_violation *violation) {
                                           vlm_report_message(vlm_describe_violation(*violation));
                                       },
                                       nullptr);
    if (found < 0)
        return call.status(false);
    *faults = static_cast<uint64_t>(found);
    return VELMORA_OK;
}

const char *velmora_error_text(void)
{
    return error_text.c_str();
}

}  // extern "C"
