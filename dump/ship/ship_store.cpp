/*
 * Runs a --ship of one store from start to end in one function. It checks the URL, names the
 * store's points for the engine, opens the database and takes a digest of its first record, then
 * reads and judges the cursor in the state directory. Next it reads the new records together with
 * the earlier ones their millisecond stamps need, stamps them per series, and leaves out the ones
 * that cannot be sent. Finally it posts batches, saving the cursor before each request. The cursor
 * is the only state kept between runs. Its pending mark says how far a request may have reached
 * the engine, so a later run can take Prometheus' out-of-order or duplicate refusals of those
 * records as records already held.
 */
#include "dump/ship/ship_store.h"

#include <sys/stat.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "dump/ship/engine_send.h"
#include "dump/export/export_stamps.h"
#include "dump/export/metric_export.h"
#include "dump/ship/ship_cursor.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/coding.h"
#include "store/record_reader.h"
#include "store/store_format.h"

namespace {

// The most bytes of a request's body.
constexpr size_t ship_batch_bytes = 1 << 20;

// This word is used only in cursor file names. Changing it renames every cursor, so earlier runs'
// cursors would no longer be found.
const char *engine_word(dump_engine engine)
{
    return engine == DUMP_ENGINE_PROMETHEUS ? "prometheus" : "influxdb";
}

const char *engine_name(dump_engine engine)
{
    return engine == DUMP_ENGINE_PROMETHEUS ? "Prometheus" : "InfluxDB";
}

void say(const vlm_message &message, FILE *stream)
{
    print_to_stream(vlm_message_text(message), stream);
}

// Records read from the database, in store order.
struct read_records {
    // count is the number of values per record and must be set before add is called. With count at
    // zero, only times and keys are kept.
    int count = 0;
    std::vector<int64_t> seconds;
    std::vector<uint32_t> keys;
    // The values of record r sit at [r*count, (r+1)*count), which is how the send step slices them
    // for each record it sends.
    std::vector<int32_t> values;  // count per record
    void add(const int32_t *record)
    {
        seconds.push_back(vlm_record_time(record));
        keys.push_back(vlm_record_key(record));
        for (int i = 0; i < count; ++i)
            values.push_back(vlm_record_value(record, static_cast<size_t>(i)));
    }
};

// This is the callback for vlm_read_records. The offset is ignored because records are appended in
// the order they are read.
void keep_placed(void *context, uint64_t, const int32_t *record)
{
    static_cast<read_records *>(context)->add(record);
}

// Reads the records of [from, to) of file into *out; false after a read
// error.
bool read_range(vlm_record_file *file, uint64_t from, uint64_t to, read_records *out)
{
    // The stream is moved to from before reading, and vlm_read_records is told the same from, so
    // the two must agree on a record boundary.
    if (fseeko(file->stream, static_cast<off_t>(from), SEEK_SET) != 0)
        return false;
    return vlm_read_records(file->stream, file->count, from, to, keep_placed, out);
}


// The result is always 16 lowercase, zero-padded hex digits; for example, 0xab gives
// 00000000000000ab. This gives cursor names a fixed-length suffix.
std::string hex16(uint64_t value)
{
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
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
    // A cursor at position 0 has shipped nothing, so a changed first record does not matter.
    // Otherwise the digest must match, which catches a database rewritten in place under the same
    // device and inode.
    if (cursor.position > 0 && cursor.first_digest != first_digest)
        return VLM_TR("Dump", "the database's first record is another one", "why a --ship cursor is not followed");
    return vlm_text{nullptr, nullptr, nullptr};
}

// The records of one kind that the engine refused for good.
struct refused_records {
    // This is the sum of n over every count_refused call for the kind. For an InfluxDB partial
    // refusal, n is the engine's dropped count, not the size of the batch.
    int64_t records = 0;
    int64_t first = 0;   // the earliest second among the records they were refused with
    std::string words;   // the engine's words of the first refusal
};

// Why the engine refuses records of kind, for the user.
vlm_text refusal_reason(dump_refusal_kind kind)
{
    // The phrase for each kind becomes %5 of the refused-records warning printed at the end of
    // dump_ship_store.
    switch (kind) {
    case DUMP_REFUSED_OUT_OF_BOUNDS:
        return VLM_TR("Dump", "older than its head takes", "why Prometheus refused records");
    case DUMP_REFUSED_TOO_OLD:
        return VLM_TR("Dump", "older than its out-of-order window", "why Prometheus refused records");
    case DUMP_REFUSED_OUT_OF_ORDER:
        return VLM_TR("Dump", "older than the samples it holds of their series", "why Prometheus refused records");
    case DUMP_REFUSED_DUPLICATE:
        return VLM_TR("Dump", "another value at a time it holds of their series", "why Prometheus refused records");
    case DUMP_REFUSED_RETENTION:
        return VLM_TR("Dump", "older than its retention policy keeps", "why InfluxDB refused records");
    case DUMP_REFUSED_FIELD_TYPE:
        return VLM_TR("Dump", "their fields hold values of another type", "why InfluxDB refused records");
    case DUMP_REFUSED_OTHER:
        break;
    }
    return VLM_TR("Dump", "refused", "why an engine refused records");
}

// What the user can do to keep records of kind.
vlm_text refusal_remedy(dump_refusal_kind kind)
{
    switch (kind) {
    case DUMP_REFUSED_OUT_OF_BOUNDS:
    case DUMP_REFUSED_TOO_OLD:
    case DUMP_REFUSED_OUT_OF_ORDER:
        return VLM_TR("Dump",
                      "To keep them: let Prometheus take older samples (storage.tsdb.out_of_order_time_window in "
                      "its configuration) before shipping again with another --state, or backfill the history: "
                      "vlm_dump --openmetrics, then promtool tsdb create-blocks-from openmetrics",
                      "do not translate storage.tsdb.out_of_order_time_window, --state, vlm_dump --openmetrics "
                      "and promtool tsdb create-blocks-from openmetrics");
    case DUMP_REFUSED_DUPLICATE:
        return VLM_TR("Dump",
                      "Another writer sends the same series to Prometheus: give this store's points their own "
                      "names or user",
                      "what the user can do about duplicate samples");
    case DUMP_REFUSED_RETENTION:
        return VLM_TR("Dump", "To keep them: ship to a retention policy that keeps them (ALTER RETENTION POLICY)",
                      "do not translate ALTER RETENTION POLICY");
    case DUMP_REFUSED_FIELD_TYPE:
        return VLM_TR("Dump",
                      "To keep them: ship to another database or measurement, where the fields hold integers",
                      "what the user can do about a field type conflict");
    case DUMP_REFUSED_OTHER:
        break;
    }
    return refusal_reason(kind);  // never counted: a refusal not for good stops the run
}

}  // namespace

// This is the per-request point limit used when --batch is 0. The ship_batch_bytes limit on the
// body applies alongside it.
size_t dump_ship_default_points(dump_engine engine)
{
    return engine == DUMP_ENGINE_PROMETHEUS ? 2000 : 5000;
}

// For example, state_dir /data/.vlm-ship, label cpu and Prometheus give
// /data/.vlm-ship/cpu.prometheus-<16 hex digits>.cursor. The URL digest keeps one cursor per
// destination, and the engine word keeps the two engines' cursors for one URL apart.
std::string dump_ship_cursor_name(const std::string &state_dir, const store_file_names &files, dump_engine engine,
                                  const std::string &url)
{
    return state_dir + "/" + files.label + "." + engine_word(engine) + "-" +
           hex16(dump_cursor_digest(url.data(), url.size())) + ".cursor";
}

// Returns DUMP_USAGE after saying what the user gave whenever dump_engine_url rejects it. On
// success, *url holds the form that cursors are keyed by.
dump_status dump_ship_url(const dump_options &options, std::string *url)
{
    if (dump_engine_url(options.ship_engine, options.ship_url, url) == 0)
        return DUMP_OK;
    say(vlm_msg(VLM_TR("Dump",
                       "Error: --ship takes an http:// or https:// URL without a user name or password (for "
                       "InfluxDB: no precision but ms), not '%1'\n",
                       "%1 is what the user gave; do not translate --ship, http://, https:// and ms"),
                {vlm_local8bit_arg(options.ship_url)}),
        stderr);
    return DUMP_USAGE;
}

dump_status dump_ship_store(const dump_options &options, const store_file_names &files, const vlm_names *names,
                            const dump_value_labels *labels)
{
    const dump_engine engine = options.ship_engine;
    std::string url;
    if (dump_ship_url(options, &url) != DUMP_OK)
        return DUMP_USAGE;
    std::string metric, user;
    // An explicit metric and user from the options win. Otherwise they are read back from the
    // store's files.
    dump_store_metric_and_user(options.metric, options.user, files, &metric, &user);
    dump_engine_store store;
    // Naming happens before the database is opened, so a metric or user the engine cannot carry
    // stops the run before any file is touched.
    if (dump_engine_name_store(metric, user, labels, files.count, &store) != 0) {
        say(vlm_msg(VLM_TR("Dump", "Error: %1 cannot carry the metric, the user or the value labels of %2; nothing shipped\n",
                           "%1 is Prometheus or InfluxDB; %2 a store's name"),
                    {vlm_bytes_arg(engine_name(engine)), vlm_bytes_arg(files.label.c_str())}),
            stderr);
        return DUMP_FAILURE;
    }

    vlm_record_file db;
    // vlm_open_records says why it failed on its own, so nothing more is printed here.
    if (vlm_open_records(files.db_name.c_str(), files.count, false, &db) != 0)
        return DUMP_FAILURE;
    // db_closer closes the database on every return below, the early failures included.
    struct db_closer {
        vlm_record_file *file;
        ~db_closer() { vlm_close_records(file); }
    } closer{&db};
    struct stat db_status = {};
    // The device and inode identify the database file in the cursor, so a replaced file is noticed
    // even under the same name.
    if (fstat(fileno(db.stream), &db_status) != 0) {
        say(vlm_msg(VLM_TR("Dump", "Error: cannot read %1: %2\n", "%1 is a file name; %2 the system's reason"),
                    {vlm_bytes_arg(files.db_name.c_str()), vlm_errno_arg(errno)}),
            stderr);
        return DUMP_FAILURE;
    }
    const size_t record_size = vlm_record_size(files.count);
    // end counts whole records only; for example, 10 records of 16 bytes give 160. It stays fixed
    // for the run, so records appended while shipping are left for the next one.
    const uint64_t end = db.records * record_size;
    uint64_t first_digest = 0;
    // An empty database keeps first_digest at 0. A cursor can only be at position 0 then, and
    // judge_cursor skips the digest check at position 0.
    if (db.records > 0) {
        std::vector<int32_t> words(vlm_record_words(files.count));
        if (!vlm_read_record_at(&db, 0, words.data())) {
            say(vlm_msg(VLM_TR("Dump", "Error: cannot read %1: %2\n", "%1 is a file name; %2 the system's reason"),
                        {vlm_bytes_arg(files.db_name.c_str()), vlm_errno_arg(errno)}),
                stderr);
            return DUMP_FAILURE;
        }
        // The digest is taken over the record re-encoded as little-endian words, so the same file
        // gives the same digest on any host.
        std::string bytes(record_size, '\0');
        for (size_t w = 0; w < words.size(); ++w)
            vlm_put_le32(reinterpret_cast<unsigned char *>(&bytes[4 * w]), static_cast<uint32_t>(words[w]));
        first_digest = dump_cursor_digest(bytes.data(), bytes.size());
    }

    // The state directory and the cursor.
    std::string state_dir;
    if (options.state_dir != nullptr) {
        state_dir = options.state_dir;
    } else {
        // For example, /data/store.db gives /data/.vlm-ship, and a bare store.db gives
        // ./.vlm-ship.
        const size_t slash = files.db_name.rfind('/');
        state_dir = (slash == std::string::npos ? std::string(".") : files.db_name.substr(0, slash)) + "/.vlm-ship";
    }
    // Only the last directory is created, so a missing parent fails with the system's reason. An
    // existing entry with that name is accepted.
    if (mkdir(state_dir.c_str(), 0777) != 0 && errno != EEXIST) {
        say(vlm_msg(VLM_TR("Dump", "Error: cannot create the directory %1: %2\n",
                           "%1 is a directory name; %2 the system's reason"),
                    {vlm_bytes_arg(state_dir.c_str()), vlm_errno_arg(errno)}),
            stderr);
        return DUMP_FAILURE;
    }
    const std::string cursor_name = dump_ship_cursor_name(state_dir, files, engine, url);
    dump_ship_cursor cursor;
    // A failure to read stops the run. A damaged cursor is dropped, and a missing one starts from
    // the first record.
    const dump_cursor_read read = dump_read_cursor(cursor_name, &cursor);
    if (read == DUMP_CURSOR_FAILED) {
        say(vlm_msg(VLM_TR("Dump", "Error: cannot read %1: %2\n", "%1 is a file name; %2 the system's reason"),
                    {vlm_bytes_arg(cursor_name.c_str()), vlm_errno_arg(errno)}),
            stderr);
        return DUMP_FAILURE;
    }
    vlm_text dropped = {nullptr, nullptr, nullptr};
    if (read == DUMP_CURSOR_DAMAGED)
        dropped = VLM_TR("Dump", "it is damaged", "why a --ship cursor is not followed");
    else if (read == DUMP_CURSOR_READ)
        dropped = judge_cursor(cursor, engine, url, db_status, end, record_size, first_digest);
    if (dropped.source != nullptr)
        say(vlm_msg(VLM_TR("Dump", "Notice: the cursor %1 is not followed: %2; shipping to %3 starts over from the first record\n",
                           "%1 is a file name; %2 says why; %3 a URL"),
                    {vlm_bytes_arg(cursor_name.c_str()), vlm_text_arg(dropped), vlm_bytes_arg(url.c_str())}),
            stderr);
    // A missing, damaged or dropped cursor is replaced by a default-constructed one, so position,
    // flags and last_second all start over.
    const bool started_over = dropped.source != nullptr;
    if (read != DUMP_CURSOR_READ || started_over)
        cursor = dump_ship_cursor();
    // The identity fields are rewritten on every run, so each cursor saved below matches this
    // database and destination.
    cursor.engine = static_cast<uint32_t>(engine);
    cursor.url = url;
    cursor.device = static_cast<uint64_t>(db_status.st_dev);
    cursor.inode = static_cast<uint64_t>(db_status.st_ino);
    cursor.first_digest = first_digest;
    // Started over, or without a cursor (the first run, or one removed by
    // hand), every record up to the end may be held already: the cursors
    // this run saves say so, so that a run after a kill of this one still
    // takes Prometheus' refusals of them for what they are.
    if (started_over || read == DUMP_CURSOR_MISSING)
        cursor.pending = end;
    // start_pending is taken before any save. Saves raise the cursor's pending mark, but decisions
    // about what may be held use the mark as this run found it.
    const uint64_t start = cursor.position;
    const uint64_t start_pending = cursor.pending;

    // When nothing was added since the last run, no request is sent and the cursor file is left
    // untouched.
    if (start == end) {
        if (!options.quiet)
            say(vlm_msg(VLM_TR("Dump", "Nothing new to ship from %1 to %2\n", "%1 is a store's name; %2 a URL"),
                        {vlm_bytes_arg(files.label.c_str()), vlm_bytes_arg(url.c_str())}),
                stdout);
        return DUMP_NOTHING_NEW;
    }

    // The new records, then the earlier ones their stamps depend on.
    read_records fresh, context;
    fresh.count = context.count = files.count;
    // start < end here, so fresh holds at least one record, which the min_element below relies on.
    if (!read_range(&db, start, end, &fresh)) {
        say(vlm_msg(VLM_TR("Dump", "Error: cannot read %1: %2\n", "%1 is a file name; %2 the system's reason"),
                    {vlm_bytes_arg(files.db_name.c_str()), vlm_errno_arg(errno)}),
            stderr);
        return DUMP_FAILURE;
    }
    const size_t fresh_count = fresh.seconds.size();
    // ordered_before means the store's seconds never went backwards before start. It holds
    // trivially at 0, and otherwise comes from the saved cursor's flag.
    const bool ordered_before = start == 0 || (cursor.flags & DUMP_CURSOR_ORDERED) != 0;
    const int64_t earliest = *std::min_element(fresh.seconds.begin(), fresh.seconds.end());
    // When the store is ordered and no new record is older than last_second, only the earlier
    // records of last_second are read as context. For example, with last_second 100, an earliest
    // of 100 reads those records back, an earliest of 101 reads none, and a disordered store reads
    // the whole prefix.
    const bool read_back = ordered_before && (start == 0 || earliest >= cursor.last_second);
    bool context_read = true;
    if (read_back && start > 0 && earliest == cursor.last_second) {
        // The records of the cursor's last second stand just before it.
        std::vector<int32_t> words(vlm_record_words(files.count));
        read_records back;
        back.count = files.count;
        // The loop walks backward one record at a time and stops at offset 0 or at the first
        // record of another second. In an ordered store, the records of last_second are contiguous
        // just before start.
        for (uint64_t at = start; at > 0;) {
            at -= record_size;
            if (!vlm_read_record_at(&db, at, words.data())) {
                context_read = false;
                break;
            }
            if (vlm_record_time(words.data()) != cursor.last_second)
                break;
            back.add(words.data());
        }
        // Their values play no part in the stamps: only times and keys.
        for (size_t r = back.seconds.size(); r-- > 0;) {
            context.seconds.push_back(back.seconds[r]);
            context.keys.push_back(back.keys[r]);
        }
    } else if (!read_back) {
        // All of [0, start) is read as context here, values included. The send step never uses
        // those values.
        context_read = read_range(&db, 0, start, &context);
    }
    // errno is still the one left by the failed read or seek.
    if (!context_read) {
        say(vlm_msg(VLM_TR("Dump", "Error: cannot read %1: %2\n", "%1 is a file name; %2 the system's reason"),
                    {vlm_bytes_arg(files.db_name.c_str()), vlm_errno_arg(errno)}),
            stderr);
        return DUMP_FAILURE;
    }

    // Stamps per series (a file as the engine names it), over the earlier
    // records and the new ones in store order.
    std::unordered_map<std::string, uint32_t> series_of_label;
    std::vector<uint32_t> file_of;  // per record of context then fresh
    std::vector<dump_stamp_record> stamped;
    const size_t context_count = context.seconds.size();
    // A series is the engine's name of a file: the label for Prometheus, the influx head for
    // InfluxDB. Ids are given in first-seen order. Files that share a name share one series and
    // one stamp sequence.
    for (size_t r = 0; r < context_count + fresh_count; ++r) {
        const bool old = r < context_count;
        const uint32_t key = old ? context.keys[r] : fresh.keys[r - context_count];
        const uint32_t file =
            dump_engine_add_file(&store, key, names != nullptr ? vlm_names_find(names, key) : nullptr);
        const std::string &label =
            engine == DUMP_ENGINE_PROMETHEUS ? store.files[file].label : store.files[file].influx.head;
        const uint32_t series =
            series_of_label.emplace(label, static_cast<uint32_t>(series_of_label.size())).first->second;
        file_of.push_back(file);
        stamped.push_back({old ? context.seconds[r] : fresh.seconds[r - context_count], series});
    }
    dump_export_stamps stamps;
    // stamps.millisecond[r] lines up with stamped[r], covering the context records first and then
    // the new ones.
    dump_stamp_records(stamped, &stamps);

    // --since starts a cursor that has no position there; a cursor that
    // has one goes on from it.
    const bool since_applies = options.has_since && start == 0;
    int64_t before_since = 0;
    if (options.has_since && !since_applies && !options.quiet)
        say(vlm_msg(VLM_TR("Dump",
                           "Notice: --since plays no part for %1: its cursor %2 goes on from the records it "
                           "shipped\n",
                           "%1 is a store's name; %2 a file name; do not translate --since"),
                    {vlm_bytes_arg(files.label.c_str()), vlm_bytes_arg(cursor_name.c_str())}),
            stderr);

    // What is sent, and what is left out.
    dump_engine_records sending;
    sending.count = static_cast<size_t>(files.count);
    std::vector<size_t> fresh_index;  // per record sent: its index among the new records
    dump_counted_records no_millisecond, out_of_order;
    // This holds the latest stamp so far for each series, including context records, so new
    // records are checked against the ones already shipped.
    std::unordered_map<uint32_t, std::pair<int64_t, uint32_t>> latest;  // series -> its latest stamp
    for (size_t r = 0; r < stamped.size(); ++r) {
        const int64_t second = stamped[r].second;
        const uint32_t millisecond = stamps.millisecond[r];
        const bool old = r < context_count;
        // A record without a millisecond left is skipped. Only new ones are counted, because
        // context records were counted by the run that sent them.
        if (millisecond >= DUMP_STAMPS_PER_SECOND) {
            if (!old)
                no_millisecond.add(second);
            continue;
        }
        const std::pair<int64_t, uint32_t> stamp(second, millisecond);
        const auto found = latest.find(stamped[r].series);
        // Only Prometheus refuses a record older than its series' latest. Pairs compare the second
        // first, then the millisecond: (100,3) < (101,0). Equal stamps pass.
        if (engine == DUMP_ENGINE_PROMETHEUS && found != latest.end() && stamp < found->second) {
            if (!old)
                out_of_order.add(second);
            continue;
        }
        // latest is updated before the --since check, so a record skipped as before --since still
        // raises its series' bar for later records.
        latest[stamped[r].series] = stamp;
        if (old)
            continue;
        if (since_applies && second < options.since) {
            ++before_since;
            continue;
        }
        const size_t f = r - context_count;
        sending.records.push_back({file_of[r], second, millisecond});
        // Copies record f's count values, keeping sending.values in step with sending.records.
        sending.values.insert(sending.values.end(), fresh.values.begin() + static_cast<std::ptrdiff_t>(f * sending.count),
                              fresh.values.begin() + static_cast<std::ptrdiff_t>((f + 1) * sending.count));
        fresh_index.push_back(f);
    }

    // The cursor once the first n new records are behind it.
    std::vector<uint8_t> ordered_after(fresh_count);
    {
        bool ordered = ordered_before;
        // ordered_after[f] says whether the seconds never went backwards through new record f,
        // including the step from last_second. For example, with last_second 100 and new seconds
        // 100, 102, 101, it gives 1, 1, 0. At start 0, the first record has nothing before it.
        for (size_t f = 0; f < fresh_count; ++f) {
            const int64_t previous = f > 0 ? fresh.seconds[f - 1] : cursor.last_second;
            if ((f > 0 || start > 0) && fresh.seconds[f] < previous)
                ordered = false;
            ordered_after[f] = ordered;
        }
    }
    const dump_ship_cursor before = cursor;
    // For example, with start 0, record_size 16 and n 3, the position is 48. pending never drops
    // below start_pending, so a mark from a killed earlier run survives until the run passes it.
    auto cursor_at = [&](size_t n) {
        dump_ship_cursor at = before;
        at.position = start + n * record_size;
        if (n > 0) {
            at.last_second = fresh.seconds[n - 1];
            at.flags = ordered_after[n - 1] ? DUMP_CURSOR_ORDERED : 0;
        } else {
            at.flags = ordered_before ? DUMP_CURSOR_ORDERED : 0;
        }
        at.pending = std::max(at.position, start_pending);
        return at;
    };
    // Every save rewrites the whole cursor. A failed save stops the run, because a request must
    // not be sent that the cursor does not account for.
    auto save = [&](const dump_ship_cursor &at) {
        if (dump_write_cursor(cursor_name, at) == 0)
            return true;
        say(vlm_msg(VLM_TR("Dump", "Error: cannot write the cursor %1: %2\n",
                           "%1 is a file name; %2 the system's reason"),
                    {vlm_bytes_arg(cursor_name.c_str()), vlm_errno_arg(errno)}),
            stderr);
        return false;
    };

    // A Prometheus record gives one point per value, and an InfluxDB record gives one line
    // carrying all its values.
    const size_t points_per_record = engine == DUMP_ENGINE_PROMETHEUS ? sending.count : 1;
    size_t pending_sends = 0;  // the records sent that the pending batch may hold
    // Counts the leading records to send that lie wholly within the old pending mark. For example,
    // with start 0, record_size 16, start_pending 48 and fresh_index 0, 1, 2, 4, the count is 3.
    while (pending_sends < fresh_index.size() && start + (fresh_index[pending_sends] + 1) * record_size <= start_pending)
        ++pending_sends;
    dump_engine_limits limits = {options.batch_points > 0 ? static_cast<size_t>(options.batch_points)
                                                          : dump_ship_default_points(engine),
                                 ship_batch_bytes};
    // --timeout bounds each answer, and the wait for a connection too.
    dump_send_policy policy;
    // Seconds are turned into milliseconds. The connection wait is capped at the request timeout,
    // so a short --timeout shortens both.
    policy.request_timeout_ms = static_cast<int>(options.timeout_seconds * 1000);
    policy.connect_timeout_ms = std::min(policy.connect_timeout_ms, policy.request_timeout_ms);
    int64_t requests = 0, records_sent = 0, points_sent = 0, held_before = 0;
    std::map<dump_refusal_kind, refused_records> refused;
    // Counts n records of kind among [from, to) of sending as refused.
    auto count_refused = [&](size_t from, size_t to, int64_t n, dump_refusal_kind kind, const std::string &words) {
        refused_records &r = refused[kind];
        int64_t earliest = sending.records[from].second;
        for (size_t i = from; i < to; ++i)
            earliest = std::min(earliest, sending.records[i].second);
        if (r.records == 0 || earliest < r.first)
            r.first = earliest;
        if (r.records == 0)
            r.words = words;
        r.records += n;
    };
    // Passes over the records [from, to) of sending, which the engine
    // refused for good as kind (its words): counted as held when they may
    // be (step 6 above), else as refused.
    auto pass_refused = [&](size_t from, size_t to, dump_refusal_kind kind, const std::string &words) {
        if (from >= to)
            return;
        // When the cursor started over or was missing, pending was set to end, so every record may
        // be held. Otherwise, the range's last record must end within the old pending mark.
        const bool may_be_held = started_over || read == DUMP_CURSOR_MISSING ||
                                 start + (fresh_index[to - 1] + 1) * record_size <= start_pending;
        const int64_t n = static_cast<int64_t>(to - from);
        // Only out-of-order and duplicate refusals can mean the record is already stored. Held
        // records count as sent, points included.
        if (may_be_held && (kind == DUMP_REFUSED_OUT_OF_ORDER || kind == DUMP_REFUSED_DUPLICATE)) {
            held_before += n;
            records_sent += n;
            points_sent += n * static_cast<int64_t>(points_per_record);
            return;
        }
        count_refused(from, to, n, kind, words);
    };
    auto accepted = [&](size_t count, size_t points) {
        records_sent += static_cast<int64_t>(count);
        points_sent += static_cast<int64_t>(points);
    };
    dump_status status = DUMP_OK;
    // next indexes sending.records. Every path below either moves it past the batch, retries the
    // same next with a smaller limit, or breaks.
    for (size_t next = 0; next < sending.records.size();) {
        dump_engine_batch batch;
        dump_engine_limits batch_limits = limits;
        // The pending batch of an earlier run is sent again on its own, not
        // joined to records added since: a refusal of records it may hold
        // is then told from a refusal of new ones.
        if (next < pending_sends)
            batch_limits.points = std::min(batch_limits.points, (pending_sends - next) * points_per_record);
        if (dump_engine_make_batch(engine, store, sending, next, batch_limits, &batch) != 0) {
            say(vlm_msg(VLM_TR("Dump", "Error: the records of %1 cannot be encoded for %2\n",
                               "%1 is a store's name; %2 is Prometheus or InfluxDB"),
                        {vlm_bytes_arg(files.label.c_str()), vlm_bytes_arg(engine_name(engine))}),
                stderr);
            return DUMP_FAILURE;
        }
        const size_t first_fresh = fresh_index[next];
        const size_t past_fresh = fresh_index[next + batch.count - 1] + 1;
        // The cursor is saved before the request, at the batch's first record with pending
        // covering the whole batch. A kill during the request therefore leaves a cursor that knows
        // these records may be held.
        dump_ship_cursor ahead = cursor_at(first_fresh);
        ahead.pending = std::max<uint64_t>(ahead.pending, start + past_fresh * record_size);
        if (!save(ahead))
            return DUMP_FAILURE;
        dump_send_verdict verdict;
        dump_send_batch(engine, url, batch, policy, &verdict);
        ++requests;
        // The halved limit is kept for the rest of the run, and the same next is tried again. A
        // single record that is too large falls through and stops the run.
        if (verdict.outcome == DUMP_SEND_TOO_LARGE && batch.count > 1) {
            limits.points = std::max<size_t>(1, batch.points / 2);
            continue;
        }
        const size_t end_of_batch = next + batch.count;
        if (verdict.outcome == DUMP_SEND_ACCEPTED) {
            accepted(batch.count, batch.points);
            next = end_of_batch;
            continue;
        }
        // InfluxDB stored the batch but the points it dropped for good.
        if (verdict.outcome == DUMP_SEND_PARTLY_REFUSED) {
            // dropped is clamped to the batch size and taken off both records and points, because
            // InfluxDB sends one point per record.
            const size_t dropped = std::min(verdict.dropped, batch.count);
            accepted(batch.count - dropped, batch.points - dropped);
            count_refused(next, end_of_batch, static_cast<int64_t>(dropped), verdict.refusal, verdict.engine_message);
            next = end_of_batch;
            continue;
        }
        // Prometheus refused the whole request for good: it stored none of
        // it. The records it refuses are, per series, those before a time
        // (older than its head, or than the last sample of their series):
        // the older ones of the batch. One more request finds them: the
        // newer part alone, accepted, leaves the older part refused; refused
        // too, the whole batch is. The newer part is the newer half, or for
        // "out of bounds" the batch's last hour when the batch is longer
        // (the head takes an hour before its latest sample).
        const dump_send_verdict *stop = &verdict;
        dump_send_verdict probe_verdict;
        // For example, a batch of 5 probes from next+3, which sends the newer 2 records. An OTHER
        // refusal is not probed and stops the run.
        if (verdict.outcome == DUMP_SEND_REFUSED && verdict.refusal != DUMP_REFUSED_OTHER) {
            size_t probe = next + (batch.count + 1) / 2;
            // Walking back from the end, hour stops at the first record more than an hour older
            // than the newest. For example, with seconds 0, 1000, 5000, 8000 the bar is 4400, so
            // hour is next+2. It replaces the half only if it falls strictly inside the batch.
            if (verdict.refusal == DUMP_REFUSED_OUT_OF_BOUNDS) {
                int64_t newest = sending.records[next].second;
                for (size_t r = next; r < end_of_batch; ++r)
                    newest = std::max(newest, sending.records[r].second);
                size_t hour = end_of_batch;
                while (hour > next && sending.records[hour - 1].second >= newest - 3600)
                    --hour;
                if (hour > next && hour < end_of_batch)
                    probe = hour;
            }
            // A single record cannot be split, so it is passed as refused, or as held, under the
            // first verdict.
            if (batch.count < 2) {
                pass_refused(next, end_of_batch, verdict.refusal, verdict.engine_message);
                next = end_of_batch;
                continue;
            }
            dump_engine_batch part;
            // The point limit is exactly the newer part's, with no byte limit. Anything other than
            // exactly those records stops the run, so the two parts never overlap or leave a gap.
            const dump_engine_limits part_limits = {(end_of_batch - probe) * points_per_record, SIZE_MAX};
            if (dump_engine_make_batch(engine, store, sending, probe, part_limits, &part) != 0 ||
                part.count != end_of_batch - probe) {
                say(vlm_msg(VLM_TR("Dump", "Error: the records of %1 cannot be encoded for %2\n",
                                   "%1 is a store's name; %2 is Prometheus or InfluxDB"),
                            {vlm_bytes_arg(files.label.c_str()), vlm_bytes_arg(engine_name(engine))}),
                    stderr);
                return DUMP_FAILURE;
            }
            dump_send_batch(engine, url, part, policy, &probe_verdict);
            ++requests;
            // The newer part was stored, so the older part alone was what the first verdict
            // refused.
            if (probe_verdict.outcome == DUMP_SEND_ACCEPTED) {
                pass_refused(next, probe, verdict.refusal, verdict.engine_message);
                accepted(part.count, part.points);
                next = end_of_batch;
                continue;
            }
            // Both parts were refused for good. Each is passed under its own verdict's kind and
            // words.
            if (probe_verdict.outcome == DUMP_SEND_REFUSED && probe_verdict.refusal != DUMP_REFUSED_OTHER) {
                pass_refused(next, probe, verdict.refusal, verdict.engine_message);
                pass_refused(probe, end_of_batch, probe_verdict.refusal, probe_verdict.engine_message);
                next = end_of_batch;
                continue;
            }
            stop = &probe_verdict;
        }
        // Refused (a batch of one record too large is too): the engine
        // stored none of it, so the cursor loses the pending mark it was
        // given. Unreachable: the engine may hold it, the mark stays.
        if (stop->outcome != DUMP_SEND_UNREACHABLE && !save(cursor_at(first_fresh)))
            return DUMP_FAILURE;
        const QByteArray why = vlm_local_bytes(vlm_message_text(dump_send_verdict_message(*stop)));
        say(vlm_msg(VLM_TR("Dump", "Error: %1; %2 records shipped in this run, the rest is left for the next one\n",
                           "%1 says what the engine answered; %2 a number"),
                    {vlm_bytes_arg(why.constData()), vlm_number_arg(records_sent)}),
            stderr);
        // The status tells an engine that could not be reached from one that answered with a
        // refusal.
        status = stop->outcome == DUMP_SEND_UNREACHABLE ? DUMP_ENGINE_UNREACHABLE : DUMP_ENGINE_REFUSED;
        break;
    }
    // Only a loop that finished saves the final cursor, past every new record. This includes those
    // left out for lack of a millisecond, as out of order or as before --since, so they are not
    // offered again.
    if (status == DUMP_OK && !save(cursor_at(fresh_count)))
        return DUMP_FAILURE;
    // Refusals for good do not fail the run but change its status. Held records do not count as
    // refused.
    if (status == DUMP_OK && !refused.empty())
        status = DUMP_SHIPPED_SOME_REFUSED;

    // The left-out warnings come after sending, so they follow any error the loop printed. --quiet
    // does not hide them.
    if (no_millisecond.count > 0) {
        const std::string time = dump_iso_time_text(no_millisecond.first);
        say(vlm_msg(VLM_TR("Dump",
                           "Warning: records not shipped: %1 (the first at %2), each beyond the %3th record of its "
                           "file in one second, which has no millisecond left for it\n",
                           "%1 is a number; %2 a time stamp; %3 is 1000"),
                    {vlm_number_arg(no_millisecond.count), vlm_bytes_arg(time.c_str()),
                     vlm_number_arg(DUMP_STAMPS_PER_SECOND)}),
            stderr);
    }
    if (out_of_order.count > 0) {
        const std::string time = dump_iso_time_text(out_of_order.first);
        say(vlm_msg(VLM_TR("Dump",
                           "Warning: records not shipped to Prometheus: %1 (the first at %2), each older than an "
                           "earlier record of its file, which Prometheus refuses as out of order\n",
                           "%1 is a number; %2 a time stamp"),
                    {vlm_number_arg(out_of_order.count), vlm_bytes_arg(time.c_str())}),
            stderr);
    }
    // These are records refused as out of order or duplicate while an earlier run may have stored
    // them. They are counted as sent, and --quiet hides the notice.
    if (held_before > 0 && !options.quiet)
        say(vlm_msg(VLM_TR("Dump",
                           "Notice: %1 records were sent before and are held by Prometheus already (it refused them "
                           "again as older than the last samples of their series)\n",
                           "%1 is a number"),
                    {vlm_number_arg(held_before)}),
            stderr);
    // refused is a std::map, so the kinds are reported in enum order, each with one warning and
    // one notice.
    for (const auto &kind : refused) {
        const std::string time = dump_iso_time_text(kind.second.first);
        say(vlm_msg(VLM_TR("Dump",
                           "Warning: %1 records of %2 not shipped, the earliest at %3: %4 refused them for good as "
                           "%5; the cursor moved past them\n",
                           "%1 is a number; %2 a store's name; %3 a time stamp; %4 is Prometheus or InfluxDB; %5 "
                           "says why"),
                    {vlm_number_arg(kind.second.records), vlm_bytes_arg(files.label.c_str()),
                     vlm_bytes_arg(time.c_str()), vlm_bytes_arg(engine_name(engine)),
                     vlm_text_arg(refusal_reason(kind.first))}),
            stderr);
        say(vlm_msg(VLM_TR("Dump", "Notice: %1 answered '%2'. %3\n",
                           "%1 is Prometheus or InfluxDB; %2 its own words (not translated); %3 what the user can "
                           "do"),
                    {vlm_bytes_arg(engine_name(engine)), vlm_bytes_arg(kind.second.words.c_str()),
                     vlm_text_arg(refusal_remedy(kind.first))}),
            stderr);
    }
    // These records were skipped for --since, but the saved cursor is past them.
    if (before_since > 0 && !options.quiet)
        say(vlm_msg(VLM_TR("Dump",
                           "Notice: %1 records of %2 before --since not shipped; the cursor moved past them\n",
                           "%1 is a number; %2 a store's name; do not translate --since"),
                    {vlm_number_arg(before_since), vlm_bytes_arg(files.label.c_str())}),
            stderr);
    // The summary is printed only when the loop finished, counting held records as shipped. An
    // engine failure has already printed its own count.
    if ((status == DUMP_OK || status == DUMP_SHIPPED_SOME_REFUSED) && !options.quiet)
        say(vlm_msg(VLM_TR("Dump", "Shipped %1 records (%2 points) of %3 to %4 in %5 requests\n",
                           "%1, %2 and %5 are numbers; %3 a store's name; %4 a URL"),
                    {vlm_number_arg(records_sent), vlm_number_arg(points_sent), vlm_bytes_arg(files.label.c_str()),
                     vlm_bytes_arg(url.c_str()), vlm_number_arg(requests)}),
            stdout);
    return status;
}
