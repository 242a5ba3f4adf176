#include "dump/ship/ship_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unordered_map>

#include "dump/export/metric_export.h"
#include "store/coding.h"
#include "store/store_format.h"
#include "store/store_names.h"
#include "store/store_paths.h"

namespace {

const char *engine_word(dump_engine engine)
{
    return engine == DUMP_ENGINE_PROMETHEUS ? "prometheus" : "influxdb";
}

std::string hex16(uint64_t value)
{
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Records read from the database, in store order.
struct read_records {
    int count = 0;
    std::vector<int64_t> seconds;
    std::vector<uint32_t> keys;
    std::vector<int32_t> values;  // count per record
    void add(const int32_t *record)
    {
        seconds.push_back(vlm_record_time(record));
        keys.push_back(vlm_record_key(record));
        for (int i = 0; i < count; ++i)
            values.push_back(vlm_record_value(record, static_cast<size_t>(i)));
    }
};

void keep_placed(void *context, uint64_t, const int32_t *record)
{
    static_cast<read_records *>(context)->add(record);
}

// Reads the records of [from, to) of file into *out; false after a read
// error.
bool read_range(vlm_record_file *file, uint64_t from, uint64_t to, read_records *out)
{
    if (fseeko(file->stream, static_cast<off_t>(from), SEEK_SET) != 0)
        return false;
    return vlm_read_records(file->stream, file->count, from, to, keep_placed, out);
}

// Marks the plan stopped by failure on name, for the reason in errno.
dump_status fail(dump_ship_plan *plan, dump_ship_plan_failure failure, const std::string &name)
{
    plan->failure = failure;
    plan->failure_name = name;
    plan->failure_errno = errno;
    return DUMP_FAILURE;
}

// The database's file (*db_status) and the digest of its first record (0
// when it has none), from the plan's open database.
dump_status database_facts(const store_file_names &files, dump_ship_plan *plan, struct stat *db_status,
                           uint64_t *first_digest)
{
    if (fstat(fileno(plan->db.stream), db_status) != 0)
        return fail(plan, DUMP_SHIP_PLAN_CANNOT_READ, files.db_name);
    *first_digest = 0;
    if (plan->db.records == 0)
        return DUMP_OK;
    std::vector<int32_t> words(vlm_record_words(files.count));
    if (!vlm_read_record_at(&plan->db, 0, words.data()))
        return fail(plan, DUMP_SHIP_PLAN_CANNOT_READ, files.db_name);
    std::string bytes(plan->record_size, '\0');
    for (size_t w = 0; w < words.size(); ++w)
        vlm_put_le32(reinterpret_cast<unsigned char *>(&bytes[4 * w]), static_cast<uint32_t>(words[w]));
    *first_digest = dump_cursor_digest(bytes.data(), bytes.size());
    return DUMP_OK;
}

// Why a cursor read back is not followed; {} when it is.
vlm_text judge_cursor(const dump_ship_cursor &cursor, dump_engine engine, const std::string &url,
                      const struct stat &db, uint64_t end, uint64_t record_size, uint64_t first_digest)
{
    if (cursor.engine != static_cast<uint32_t>(engine) || cursor.url != url)
        return VLM_TR("Dump", "it belongs to another destination", "why a --ship cursor is not followed");
    if (cursor.position % record_size != 0 || cursor.pending % record_size != 0)
        return VLM_TR("Dump", "it is damaged", "why a --ship cursor is not followed");
    if (cursor.device != static_cast<uint64_t>(db.st_dev) || cursor.inode != static_cast<uint64_t>(db.st_ino))
        return VLM_TR("Dump", "the database is another file now", "why a --ship cursor is not followed");
    if (cursor.pending > end)
        return VLM_TR("Dump", "the database is shorter than the cursor's position", "why a --ship cursor is not followed");
    if (cursor.position > 0 && cursor.first_digest != first_digest)
        return VLM_TR("Dump", "the database's first record is another one", "why a --ship cursor is not followed");
    return vlm_text{nullptr, nullptr, nullptr};
}

// Reads the cursor of the plan's destination from the state directory
// (made when missing), judges it (step 2) and sets plan->cursor to the
// cursor this run starts from.
dump_status plan_cursor(const dump_ship_request &request, const std::string &url, const store_file_names &files,
                        const struct stat &db_status, uint64_t first_digest, dump_ship_plan *plan)
{
    std::string state_dir;
    if (request.state_dir != nullptr) {
        state_dir = request.state_dir;
    } else {
        const size_t slash = files.db_name.rfind('/');
        state_dir = (slash == std::string::npos ? std::string(".") : files.db_name.substr(0, slash)) + "/.vlm-ship";
    }
    if (mkdir(state_dir.c_str(), 0777) != 0 && errno != EEXIST)
        return fail(plan, DUMP_SHIP_PLAN_CANNOT_MAKE_STATE, state_dir);
    plan->cursor_name = dump_ship_cursor_name(state_dir, files, request.engine, url);
    dump_ship_cursor &cursor = plan->cursor;
    plan->read = dump_read_cursor(plan->cursor_name, &cursor);
    if (plan->read == DUMP_CURSOR_FAILED)
        return fail(plan, DUMP_SHIP_PLAN_CANNOT_READ, plan->cursor_name);
    if (plan->read == DUMP_CURSOR_DAMAGED)
        plan->dropped = VLM_TR("Dump", "it is damaged", "why a --ship cursor is not followed");
    else if (plan->read == DUMP_CURSOR_READ)
        plan->dropped = judge_cursor(cursor, request.engine, url, db_status, plan->end, plan->record_size, first_digest);
    plan->started_over = plan->dropped.source != nullptr;
    if (plan->read != DUMP_CURSOR_READ || plan->started_over)
        cursor = dump_ship_cursor();
    cursor.engine = static_cast<uint32_t>(request.engine);
    cursor.url = url;
    cursor.device = static_cast<uint64_t>(db_status.st_dev);
    cursor.inode = static_cast<uint64_t>(db_status.st_ino);
    cursor.first_digest = first_digest;
    // Started over, or without a cursor (the first run, or one removed by
    // hand), every record up to the end may be held already: the cursors
    // this run saves say so, so that a run after a kill of this one still
    // takes Prometheus' refusals of them for what they are.
    if (plan->started_over || plan->read == DUMP_CURSOR_MISSING)
        cursor.pending = plan->end;
    plan->start = cursor.position;
    plan->start_pending = cursor.pending;
    plan->ordered_before = plan->start == 0 || (cursor.flags & DUMP_CURSOR_ORDERED) != 0;
    return DUMP_OK;
}

// Reads into *context the records of the cursor's last second that stand
// just before it (their times and keys: their values play no part in the
// stamps); false after a read error.
bool read_last_second(dump_ship_plan *plan, int count, read_records *context)
{
    std::vector<int32_t> words(vlm_record_words(count));
    read_records back;
    back.count = count;
    bool read = true;
    for (uint64_t at = plan->start; at > 0;) {
        at -= plan->record_size;
        if (!vlm_read_record_at(&plan->db, at, words.data())) {
            read = false;
            break;
        }
        if (vlm_record_time(words.data()) != plan->cursor.last_second)
            break;
        back.add(words.data());
    }
    for (size_t r = back.seconds.size(); r-- > 0;) {
        context->seconds.push_back(back.seconds[r]);
        context->keys.push_back(back.keys[r]);
    }
    return read;
}

// Reads the new records into *fresh, then into *context the earlier ones
// their stamps depend on (step 3).
dump_status plan_reads(const store_file_names &files, dump_ship_plan *plan, read_records *fresh,
                       read_records *context)
{
    fresh->count = context->count = files.count;
    if (!read_range(&plan->db, plan->start, plan->end, fresh))
        return fail(plan, DUMP_SHIP_PLAN_CANNOT_READ, files.db_name);
    const int64_t earliest = *std::min_element(fresh->seconds.begin(), fresh->seconds.end());
    const bool read_back =
        plan->ordered_before && (plan->start == 0 || earliest >= plan->cursor.last_second);
    bool context_read = true;
    if (read_back && plan->start > 0 && earliest == plan->cursor.last_second)
        context_read = read_last_second(plan, files.count, context);
    else if (!read_back)
        context_read = read_range(&plan->db, 0, plan->start, context);
    if (!context_read)
        return fail(plan, DUMP_SHIP_PLAN_CANNOT_READ, files.db_name);
    return DUMP_OK;
}

// Stamps per series (a file as the engine names it), over the earlier
// records and the new ones in store order: the records in *stamped, each
// one's file in *file_of, their stamps in *stamps.
void stamp_records(dump_engine engine, const vlm_names *names, const read_records &context, const read_records &fresh,
                   dump_engine_store *store, std::vector<dump_stamp_record> *stamped, std::vector<uint32_t> *file_of,
                   dump_export_stamps *stamps)
{
    std::unordered_map<std::string, uint32_t> series_of_label;
    const size_t context_count = context.seconds.size();
    for (size_t r = 0; r < context_count + fresh.seconds.size(); ++r) {
        const bool old = r < context_count;
        const uint32_t key = old ? context.keys[r] : fresh.keys[r - context_count];
        const uint32_t file =
            dump_engine_add_file(store, key, names != nullptr ? vlm_names_find(names, key) : nullptr);
        const std::string &label =
            engine == DUMP_ENGINE_PROMETHEUS ? store->files[file].label : store->files[file].influx.head;
        const uint32_t series =
            series_of_label.emplace(label, static_cast<uint32_t>(series_of_label.size())).first->second;
        file_of->push_back(file);
        stamped->push_back({old ? context.seconds[r] : fresh.seconds[r - context_count], series});
    }
    dump_stamp_records(*stamped, stamps);
}

// Chooses the new records to send into plan->sending (steps 4 and 7):
// those with a millisecond left and, for Prometheus, none before an earlier
// record of their file, each of which counts the earlier records (the
// first context_count of stamped) too; then, --since applying, none before
// it. The others are counted in the plan.
void choose_records(const dump_ship_request &request, const read_records &fresh, size_t context_count,
                    const std::vector<dump_stamp_record> &stamped, const std::vector<uint32_t> &file_of,
                    const dump_export_stamps &stamps, dump_ship_plan *plan)
{
    // --since starts a cursor that has no position there; a cursor that
    // has one goes on from it.
    const bool since_applies = request.has_since && plan->start == 0;
    plan->since_ignored = request.has_since && !since_applies;
    dump_engine_records &sending = plan->sending;
    sending.count = static_cast<size_t>(fresh.count);
    std::unordered_map<uint32_t, std::pair<int64_t, uint32_t>> latest;  // series -> its latest stamp
    for (size_t r = 0; r < stamped.size(); ++r) {
        const int64_t second = stamped[r].second;
        const uint32_t millisecond = stamps.millisecond[r];
        const bool old = r < context_count;
        if (millisecond >= DUMP_STAMPS_PER_SECOND) {
            if (!old)
                plan->no_millisecond.add(second);
            continue;
        }
        const std::pair<int64_t, uint32_t> stamp(second, millisecond);
        const auto found = latest.find(stamped[r].series);
        if (request.engine == DUMP_ENGINE_PROMETHEUS && found != latest.end() && stamp < found->second) {
            if (!old)
                plan->out_of_order.add(second);
            continue;
        }
        latest[stamped[r].series] = stamp;
        if (old)
            continue;
        if (since_applies && second < request.since) {
            ++plan->before_since;
            continue;
        }
        const size_t f = r - context_count;
        sending.records.push_back({file_of[r], second, millisecond});
        sending.values.insert(sending.values.end(), fresh.values.begin() + static_cast<std::ptrdiff_t>(f * sending.count),
                              fresh.values.begin() + static_cast<std::ptrdiff_t>((f + 1) * sending.count));
        plan->fresh_index.push_back(f);
    }
}

// Whether the store goes forward in time up to and with each new record,
// for the cursors saved past it.
void order_fresh(dump_ship_plan *plan)
{
    const std::vector<int64_t> &seconds = plan->fresh_seconds;
    plan->ordered_after.assign(seconds.size(), 0);
    bool ordered = plan->ordered_before;
    for (size_t f = 0; f < seconds.size(); ++f) {
        const int64_t previous = f > 0 ? seconds[f - 1] : plan->cursor.last_second;
        if ((f > 0 || plan->start > 0) && seconds[f] < previous)
            ordered = false;
        plan->ordered_after[f] = ordered;
    }
}

}  // namespace

std::string dump_ship_cursor_name(const std::string &state_dir, const store_file_names &files, dump_engine engine,
                                  const std::string &url)
{
    return state_dir + "/" + files.label + "." + engine_word(engine) + "-" +
           hex16(dump_cursor_digest(url.data(), url.size())) + ".cursor";
}

dump_status dump_plan_ship(const dump_ship_request &request, const std::string &url, const store_file_names &files,
                           const vlm_names *names, const dump_value_labels *labels, dump_ship_plan *plan)
{
    std::string metric, user;
    dump_store_metric_and_user(request.metric, request.user, files, &metric, &user);
    if (dump_engine_name_store(metric, user, labels, files.count, &plan->store) != 0)
        return fail(plan, DUMP_SHIP_PLAN_CANNOT_NAME, files.label);
    if (vlm_open_records(files.db_name.c_str(), files.count, false, &plan->db) != 0)
        return fail(plan, DUMP_SHIP_PLAN_REPORTED, files.db_name);
    plan->record_size = vlm_record_size(files.count);
    plan->end = plan->db.records * plan->record_size;
    struct stat db_status = {};
    uint64_t first_digest = 0;
    dump_status status = database_facts(files, plan, &db_status, &first_digest);
    if (status == DUMP_OK)
        status = plan_cursor(request, url, files, db_status, first_digest, plan);
    if (status != DUMP_OK)
        return status;
    if (plan->start == plan->end)
        return DUMP_NOTHING_NEW;

    read_records fresh, context;
    status = plan_reads(files, plan, &fresh, &context);
    if (status != DUMP_OK)
        return status;
    std::vector<dump_stamp_record> stamped;
    std::vector<uint32_t> file_of;  // per record of context then fresh
    dump_export_stamps stamps;
    stamp_records(request.engine, names, context, fresh, &plan->store, &stamped, &file_of, &stamps);
    choose_records(request, fresh, context.seconds.size(), stamped, file_of, stamps, plan);
    plan->fresh_seconds = std::move(fresh.seconds);
    order_fresh(plan);
    return DUMP_OK;
}
