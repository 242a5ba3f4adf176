// Fuzz target: vlm_dump's readers on a store whose index and database files
// hold arbitrary bytes, run in-process through the dump library: store
// selection, the reading check, the records as table, CSV and JSON, the
// latest records, the summaries per day and per file, the SVG chart, the store list, --check and --repair.
// Nothing may crash, hang or leak, and every read is compared with a decode
// of the same bytes written here from the on-disk layout alone (32-bit
// little-endian words; records of 2 + 2 * count words: time, key, then each
// value and its running total; index entries of 2 words: key, record offset).
//
// What is compared, and why it holds whatever a reader decides to refuse:
// a reader's output is compared with the decode whenever the reader reports
// success, and a reader may not fail on a store that the reading check let
// through. The reading check itself may only refuse a missing database or one
// whose first records do not add up (never a readable, adding-up one). So
// the target holds both for readers that refuse such stores and for readers
// that read them anyway.
//   records   exactly the decoded whole records that the selection keeps,
//             in each format, byte for byte;
//   latest    the latest record of each key as the records give it, in
//             index order, then the keys without an entry in the order of
//             their first record; success only when the index is in step
//             (each key of the records has one entry, at its latest record,
//             and there is no other entry);
//   summaries the CSV per UTC day (--every=1d) and per file (--by=file
//             --top=3: highest value first, ties by key), byte for byte,
//             from statistics of the decoded records kept;
//   SVG       a complete file, one line per sub-value, the number and time
//             range of the selected records;
//   list      the store's row: sizes, whole records and entries, first and
//             last time stamps;
//   --check   success exactly when the decode finds the store sound;
//   --repair  never changes a whole record, leaves no lock or other file
//             behind, leaves a sound store untouched, and succeeds exactly
//             when the store it leaves is sound.
//
// Input: count (1 byte, taken modulo 11), selection flags (1), since (4),
// until (4), last K (1), index length (2, 0xFFFF: no index file), then the
// index bytes and the database bytes (no database file when nothing follows
// the index). Flags: 1 by key (the first whole record's key), 2 since,
// 4 until, 8 last K, bits 4-5 the format of the latest records and the list
// (0 table, 1 CSV, 2 or 3 JSON), 64 the chart shows values (as for --file).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dump/admin/check_store.h"
#include "dump/admin/list_stores.h"
#include "dump/chart/chart_passes.h"
#include "dump/cli/dump_options.h"
#include "dump/cli/store_requests.h"
#include "dump/read/find_stores.h"
#include "dump/records/record_commands.h"
#include "dump/summary/record_summary.h"
#include "dump/text/dump_status.h"
#include "store/record_reader.h"

namespace {

const int max_count = 10;
const size_t header_size = 13;
const uint64_t first_records_checked = 8;  // how many first records the reading check replays

std::string root;          // the store root: holds nothing but the store under test
std::string scratch;       // the captured standard output and the chart
std::string capture_name;  // the standard output stream's file
std::string svg_name;
std::string index_name, db_name;

// The standard error stream as it was at start: the fuzzer closes it (the
// readers' messages would flood the run), and a broken comparison must still
// be told.
int report_fd = STDERR_FILENO;

[[noreturn]] void fail(const char *what)
{
    const std::string text = std::string("fuzz_dump: ") + what + "\n";
    if (write(report_fd, text.data(), text.size()) < 0) {
        // Nothing left to tell it on; the abort's stack names the check.
    }
    abort();
}

void require(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

// ---- the independent decode ----

uint32_t le32(const std::string &bytes, size_t at)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct decoded_record {
    uint64_t offset;
    int32_t time;
    uint32_t key;
    std::vector<int32_t> values, totals;
};

struct decoded_store {
    int count = 0;
    bool has_db = false, has_index = false;
    std::string db, index;
    uint64_t record_size = 0;
    std::vector<decoded_record> records;                   // the whole records, oldest first
    std::vector<std::pair<uint32_t, uint64_t>> entries;    // the whole index entries
};

decoded_store decode(int count, bool has_db, const std::string &db, bool has_index, const std::string &index)
{
    decoded_store s;
    s.count = count;
    s.has_db = has_db;
    s.has_index = has_index;
    s.db = db;
    s.index = index;
    s.record_size = 8 + 8 * static_cast<uint64_t>(count);
    for (uint64_t at = 0; at + s.record_size <= db.size(); at += s.record_size) {
        decoded_record r;
        r.offset = at;
        r.time = static_cast<int32_t>(le32(db, at));
        r.key = le32(db, at + 4);
        for (int i = 0; i < count; ++i) {
            r.values.push_back(static_cast<int32_t>(le32(db, at + 8 + 8 * i)));
            r.totals.push_back(static_cast<int32_t>(le32(db, at + 12 + 8 * i)));
        }
        s.records.push_back(r);
    }
    for (size_t at = 0; at + 8 <= index.size(); at += 8)
        s.entries.emplace_back(le32(index, at), le32(index, at + 4));
    return s;
}

// How many of the first records carry the totals a replay gives: each total
// is the sum, wrapping at 32 bits, of every key's latest value so far.
size_t records_adding_up(const decoded_store &s)
{
    std::map<uint32_t, std::vector<int32_t>> latest;
    std::vector<uint32_t> sums(static_cast<size_t>(s.count), 0);
    for (size_t r = 0; r < s.records.size(); ++r) {
        const decoded_record &record = s.records[r];
        std::vector<int32_t> &mine = latest[record.key];
        mine.resize(static_cast<size_t>(s.count), 0);
        bool right = true;
        for (int i = 0; i < s.count; ++i) {
            sums[i] += static_cast<uint32_t>(record.values[i]) - static_cast<uint32_t>(mine[i]);
            mine[i] = record.values[i];
            right = right && static_cast<uint32_t>(record.totals[i]) == sums[i];
        }
        if (!right)
            return r;
    }
    return s.records.size();
}

// Whether the store is sound: the database present, both files whole, every
// total right, one index entry per key of the database, each pointing at its
// key's latest record, and no other entry. A missing index is an empty one
// (sound beside a database without records).
bool sound(const decoded_store &s)
{
    if (!s.has_db || s.db.size() % s.record_size != 0 || s.index.size() % 8 != 0)
        return false;
    if (records_adding_up(s) != s.records.size())
        return false;
    std::map<uint32_t, uint64_t> latest;
    for (const decoded_record &r : s.records)
        latest[r.key] = r.offset;
    std::set<uint32_t> seen;
    for (const auto &entry : s.entries) {
        const auto found = latest.find(entry.first);
        if (found == latest.end() || found->second != entry.second || !seen.insert(entry.first).second)
            return false;
    }
    return seen.size() == latest.size();
}

// ---- expected outputs, built from the decode ----

std::string iso_time(int32_t seconds)
{
    const time_t t = seconds;
    struct tm civil;
    gmtime_r(&t, &civil);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &civil);
    return text;
}

std::string key_text(uint32_t key)
{
    char text[16];
    snprintf(text, sizeof text, "0x%08x", key);
    return text;
}

std::string records_header(dump_format format, int count)
{
    char cell[64];
    std::string text;
    switch (format) {
    case DUMP_FORMAT_TABLE:
        snprintf(cell, sizeof cell, "%-20s  %-*s", "time", count > 0 ? 10 : 0, "key");
        text = cell;
        for (int i = 1; i <= count; ++i) {
            char value[16], total[16];
            snprintf(value, sizeof value, "value%d", i);
            snprintf(total, sizeof total, "total%d", i);
            snprintf(cell, sizeof cell, "  %11s  %11s", value, total);
            text += cell;
        }
        return text + "\n";
    case DUMP_FORMAT_CSV:
        // The name column stays empty: the target's stores have no names
        // catalogue.
        text = "time,key,name";
        for (int i = 1; i <= count; ++i) {
            snprintf(cell, sizeof cell, ",value%d,total%d", i, i);
            text += cell;
        }
        return text + "\n";
    case DUMP_FORMAT_JSON:
        return "[";
    }
    return text;
}

std::string record_line(dump_format format, const decoded_record &r, bool first)
{
    char cell[64];
    std::string text;
    switch (format) {
    case DUMP_FORMAT_TABLE:
        text = iso_time(r.time) + "  " + key_text(r.key);
        for (size_t i = 0; i < r.values.size(); ++i) {
            snprintf(cell, sizeof cell, "  %11d  %11d", r.values[i], r.totals[i]);
            text += cell;
        }
        return text + "\n";
    case DUMP_FORMAT_CSV:
        text = iso_time(r.time) + "," + key_text(r.key) + ",";
        for (size_t i = 0; i < r.values.size(); ++i) {
            snprintf(cell, sizeof cell, ",%d,%d", r.values[i], r.totals[i]);
            text += cell;
        }
        return text + "\n";
    case DUMP_FORMAT_JSON: {
        text = std::string(first ? "\n" : ",\n") + "{\"time\":\"" + iso_time(r.time) + "\",\"key\":\"" +
               key_text(r.key) + "\",\"name\":null,\"values\":[";
        for (size_t i = 0; i < r.values.size(); ++i)
            text += (i > 0 ? "," : "") + std::to_string(r.values[i]);
        text += "],\"totals\":[";
        for (size_t i = 0; i < r.totals.size(); ++i)
            text += (i > 0 ? "," : "") + std::to_string(r.totals[i]);
        return text + "]}";
    }
    }
    return text;
}

std::string records_text(dump_format format, int count, const std::vector<const decoded_record *> &records)
{
    std::string text = records_header(format, count);
    for (size_t i = 0; i < records.size(); ++i)
        text += record_line(format, *records[i], i == 0);
    if (format == DUMP_FORMAT_JSON)
        text += records.empty() ? "]\n" : "\n]\n";
    return text;
}

// The records a selection keeps: key and time tests, then the last K.
std::vector<const decoded_record *> select_records(const decoded_store &s, const vlm_record_selection &selection)
{
    std::vector<const decoded_record *> kept;
    for (const decoded_record &r : s.records)
        if ((!selection.by_key || r.key == selection.key) && (!selection.has_since || r.time >= selection.since) &&
            (!selection.has_until || r.time <= selection.until))
            kept.push_back(&r);
    if (selection.has_last && kept.size() > selection.last)
        kept.erase(kept.begin(), kept.end() - static_cast<ptrdiff_t>(selection.last));
    return kept;
}

std::string list_cell(bool present, uint64_t value)
{
    return present ? std::to_string(value) : std::string();
}

// The CSV or JSON listing of the root, which holds the store alone.
std::string list_text(dump_format format, const decoded_store &s)
{
    const std::string cells[] = {
        std::to_string(s.count),
        list_cell(s.has_db, s.records.size()),
        list_cell(s.has_index, s.index.size() / 8),
        s.records.empty() ? std::string() : iso_time(s.records.front().time),
        s.records.empty() ? std::string() : iso_time(s.records.back().time),
        list_cell(s.has_db, s.db.size()),
        list_cell(s.has_index, s.index.size()),
    };
    static const char *const names[] = {"count", "records", "keys", "first", "last", "vlm_bytes", "idx_bytes"};
    std::string text;
    if (format == DUMP_FORMAT_CSV) {
        text = "metric,user,count,records,keys,first,last,vlm_bytes,idx_bytes,lock,lock_pid,lock_host,lock_age\nm,u";
        for (const std::string &cell : cells)
            text += "," + cell;
        return text + ",,,,\n";
    }
    text = "[\n{\"metric\":\"m\",\"user\":\"u\"";
    for (int c = 0; c < 7; ++c) {
        const bool is_text = c == 3 || c == 4;
        text += std::string(",\"") + names[c] + "\":";
        text += cells[c].empty() ? "null" : is_text ? "\"" + cells[c] + "\"" : cells[c];
    }
    return text + ",\"lock\":null,\"lock_pid\":null,\"lock_host\":null,\"lock_age\":null}\n]\n";
}

// ---- files ----

bool read_file(const std::string &name, std::string *bytes)
{
    bytes->clear();
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes->append(buffer, static_cast<size_t>(n));
    close(fd);
    return true;
}

void write_file(const std::string &name, const uint8_t *data, size_t size)
{
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    require(fd >= 0, "cannot create a store file");
    require(size == 0 || write(fd, data, size) == static_cast<ssize_t>(size), "cannot write a store file");
    close(fd);
}

// The names of the files in dir, sorted.
std::set<std::string> files_in(const std::string &dir)
{
    std::set<std::string> names;
    DIR *d = opendir(dir.c_str());
    require(d != nullptr, "cannot read the store root");
    while (const struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.insert(e->d_name);
    closedir(d);
    return names;
}

void empty_root()
{
    for (const std::string &name : files_in(root))
        unlink((root + "/" + name).c_str());
}

// Starts a fresh capture of the standard output stream.
void start_capture()
{
    fflush(stdout);
    require(ftruncate(STDOUT_FILENO, 0) == 0, "cannot empty the capture");
}

std::string captured()
{
    fflush(stdout);
    std::string text;
    read_file(capture_name, &text);
    return text;
}

// ---- the readers ----

void check_records(const decoded_store &s, const store_file_names &files, const vlm_record_selection &selection,
                   bool may_read)
{
    const std::vector<const decoded_record *> kept = select_records(s, selection);
    for (dump_format format : {DUMP_FORMAT_TABLE, DUMP_FORMAT_CSV, DUMP_FORMAT_JSON}) {
        start_capture();
        const dump_status status = dump_show_records(files, selection, format);
        require(status == DUMP_OK || !may_read, "the records of a readable store could not be read");
        if (status == DUMP_OK)
            require(captured() == records_text(format, s.count, kept), "the records differ from the decode");
    }
}

void check_latest(const decoded_store &s, const store_file_names &files, const vlm_record_selection &selection,
                  dump_format format, bool may_read)
{
    auto selected = [&](uint32_t key) { return !selection.by_key || key == selection.key; };
    // The latest record of each key, and the keys in the order of their first record.
    std::map<uint32_t, const decoded_record *> latest;
    std::vector<uint32_t> first_seen;
    for (const decoded_record &r : s.records) {
        if (latest.find(r.key) == latest.end())
            first_seen.push_back(r.key);
        latest[r.key] = &r;
    }
    // Index order, each key once, then the keys without an entry.
    std::vector<const decoded_record *> shown;
    std::set<uint32_t> entered;
    bool in_step = s.has_index;
    for (const auto &entry : s.entries) {
        if (!selected(entry.first))
            continue;
        const auto found = latest.find(entry.first);
        const bool first_entry = entered.insert(entry.first).second;
        if (found == latest.end() || !first_entry || found->second->offset != entry.second)
            in_step = false;
        if (found != latest.end() && first_entry)
            shown.push_back(found->second);
    }
    for (const uint32_t key : first_seen) {
        if (selected(key) && entered.count(key) == 0) {
            in_step = false;
            shown.push_back(latest[key]);
        }
    }
    start_capture();
    const dump_status status = dump_show_latest(files, selection, format);
    require(status == DUMP_OK || !may_read || !in_step, "the latest records of a readable store failed");
    if (status == DUMP_OK)
        require(in_step, "an index out of step with the records went unreported");
    if (s.has_index && may_read)
        require(captured() == records_text(format, s.count, shown), "the latest records differ from the decode");
}

// The statistics of a group of decoded records at each value position.
struct reference_group {
    int64_t id = 0;
    uint64_t records = 0;
    std::vector<int64_t> low, high, sum;
    std::vector<int32_t> last, last_total;
    std::vector<std::vector<int32_t>> all;  // every value, position by position
};

void add_to_group(reference_group *g, const decoded_record &r)
{
    if (g->records++ == 0) {
        g->low.assign(r.values.begin(), r.values.end());
        g->high = g->low;
        g->sum = g->low;
    } else {
        for (size_t i = 0; i < r.values.size(); ++i) {
            g->low[i] = std::min<int64_t>(g->low[i], r.values[i]);
            g->high[i] = std::max<int64_t>(g->high[i], r.values[i]);
            g->sum[i] += r.values[i];
        }
    }
    g->last = r.values;
    g->last_total = r.totals;
    g->all.resize(r.values.size());
    for (size_t i = 0; i < r.values.size(); ++i)
        g->all[i].push_back(r.values[i]);
}

// The p-th percentile of values, interpolated between the closest ranks of
// the sorted values, in hundredths, written with three decimals.
std::string reference_percentile(std::vector<int32_t> values, int p)
{
    std::sort(values.begin(), values.end());
    const uint64_t h = static_cast<uint64_t>(values.size() - 1) * static_cast<uint64_t>(p);
    const size_t rank = static_cast<size_t>(h / 100);
    int64_t hundredths = static_cast<int64_t>(values[rank]) * 100;
    if (h % 100 != 0)
        hundredths += (static_cast<int64_t>(values[rank + 1]) - values[rank]) * static_cast<int64_t>(h % 100);
    const uint64_t magnitude = hundredths < 0 ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
    char text[48];
    snprintf(text, sizeof text, "%s%llu.%02llu0", hundredths < 0 ? "-" : "",
             static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return text;
}

// sum / records in thousandths, rounded half up on the magnitude.
std::string reference_mean(int64_t sum, uint64_t records)
{
    const unsigned __int128 magnitude = static_cast<unsigned __int128>(sum < 0 ? -static_cast<__int128>(sum) : sum) * 1000;
    unsigned __int128 q = magnitude / records;
    if (2 * (magnitude % records) >= records)
        ++q;
    const uint64_t thousandths = static_cast<uint64_t>(q);
    char text[48];
    snprintf(text, sizeof text, "%s%llu.%03llu", sum < 0 && thousandths > 0 ? "-" : "",
             static_cast<unsigned long long>(thousandths / 1000), static_cast<unsigned long long>(thousandths % 1000));
    return text;
}

std::string reference_cells(const reference_group &g, bool with_total)
{
    std::string text = "," + std::to_string(g.records);
    for (size_t i = 0; i < g.low.size(); ++i) {
        text += "," + std::to_string(g.low[i]) + "," + reference_mean(g.sum[i], g.records) + "," +
                reference_percentile(g.all[i], 50) + "," + reference_percentile(g.all[i], 90) + "," +
                reference_percentile(g.all[i], 99) + "," + std::to_string(g.high[i]) + "," +
                std::to_string(g.last[i]) + "," + std::to_string(g.sum[i]);
        if (with_total)
            text += "," + std::to_string(g.last_total[i]);
    }
    return text + "\n";
}

void check_summaries(const decoded_store &s, const store_file_names &files, const vlm_record_selection &selection,
                     bool may_read)
{
    const std::vector<const decoded_record *> kept = select_records(s, selection);
    std::map<int64_t, reference_group> days;
    std::map<uint32_t, reference_group> keys;
    for (const decoded_record *r : kept) {
        const int64_t day = (static_cast<int64_t>(r->time) - (r->time < 0 ? 86399 : 0)) / 86400;
        days[day].id = day;
        add_to_group(&days[day], *r);
        keys[r->key].id = r->key;
        add_to_group(&keys[r->key], *r);
    }
    std::string header = "period,count";
    for (int i = 1; i <= s.count; ++i)
        header += ",value" + std::to_string(i) + "_min,value" + std::to_string(i) + "_mean,value" + std::to_string(i) +
                  "_median,value" + std::to_string(i) + "_p90,value" + std::to_string(i) + "_p99,value" +
                  std::to_string(i) + "_max,value" + std::to_string(i) + "_last,value" + std::to_string(i) +
                  "_sum,total" + std::to_string(i);
    std::string expected = header + "\n";
    for (const auto &d : days) {
        const time_t t = static_cast<time_t>(d.first * 86400);
        struct tm civil;
        gmtime_r(&t, &civil);
        char text[32];
        strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &civil);
        expected += text + reference_cells(d.second, true);
    }
    dump_period day;
    require(dump_parse_period("1d", &day), "1d is not a period");
    start_capture();
    dump_status status = dump_show_periods(files, selection, day, DUMP_FORMAT_CSV, nullptr);
    require(status == DUMP_OK || !may_read, "the periods of a readable store could not be read");
    if (status == DUMP_OK)
        require(captured() == expected, "the periods differ from the decode");

    std::vector<const reference_group *> order;
    for (const auto &k : keys)
        order.push_back(&k.second);
    const auto heavier = [&](const reference_group *a, const reference_group *b) {
        const int64_t wa = s.count > 0 ? a->high[0] : static_cast<int64_t>(a->records);
        const int64_t wb = s.count > 0 ? b->high[0] : static_cast<int64_t>(b->records);
        return wa != wb ? wa > wb : a->id < b->id;  // unnamed keys: "0x%08x" sorts as the key does
    };
    std::sort(order.begin(), order.end(), heavier);
    if (order.size() > 3)
        order.resize(3);
    expected = header.replace(0, strlen("period,count"), "key,name,count") + "\n";
    for (size_t at = 0; (at = expected.find(",total", at)) != std::string::npos;) {
        const size_t end = expected.find_first_of(",\n", at + 1);
        expected.erase(at, end - at);
    }
    for (const reference_group *g : order)
        expected += key_text(static_cast<uint32_t>(g->id)) + "," + reference_cells(*g, false);
    start_capture();
    status = dump_show_file_summary(files, selection, DUMP_SORT_MAX, 3, DUMP_FORMAT_CSV, nullptr, nullptr);
    require(status == DUMP_OK || !may_read, "the files of a readable store could not be summarised");
    if (status == DUMP_OK)
        require(captured() == expected, "the per-file summary differs from the decode");
}

void check_svg(const decoded_store &s, const store_file_names &files, const vlm_record_selection &selection,
               bool values, bool may_read)
{
    unlink(svg_name.c_str());
    dump_chart_request request;
    request.svg_name = svg_name.c_str();
    const dump_status status = dump_write_svg(files, selection, values ? "a.c" : nullptr, request);
    require(status == DUMP_OK || !may_read, "the chart of a readable store failed");
    if (status != DUMP_OK)
        return;
    std::string chart;
    require(read_file(svg_name, &chart), "the chart file is missing");
    const std::string end = "</svg>\n";
    require(chart.size() > end.size() && chart.compare(chart.size() - end.size(), end.size(), end) == 0,
            "the chart is cut short");
    const std::vector<const decoded_record *> kept = select_records(s, selection);
    size_t lines = 0;
    for (size_t at = chart.find("<polyline"); at != std::string::npos; at = chart.find("<polyline", at + 1))
        ++lines;
    std::string subtitle = "No records to chart";
    if (!kept.empty()) {
        int32_t first = kept.front()->time, last = first;
        for (const decoded_record *r : kept) {
            first = r->time < first ? r->time : first;
            last = r->time > last ? r->time : last;
        }
        subtitle = "records: " + std::to_string(kept.size()) + ", from " + iso_time(first) + " to " + iso_time(last);
    }
    require(lines == (kept.empty() ? 0 : static_cast<size_t>(s.count)), "the chart has a wrong number of lines");
    require(chart.find(">" + subtitle + "<") != std::string::npos, "the chart's subtitle differs from the decode");
}

void check_list(const decoded_store &s, dump_format format)
{
    start_capture();
    require(dump_list_stores(format) == DUMP_OK, "the list of a root with one store failed");
    const std::string text = captured();
    if (format == DUMP_FORMAT_TABLE) {
        size_t lines = 0;
        for (char c : text)
            lines += c == '\n';
        require(lines == 2, "the list table is not a header and one row");
    } else {
        require(text == list_text(format, s), "the list differs from the decode");
    }
}

void check_repair(const decoded_store &s, const store_file_names &files)
{
    start_capture();
    const dump_status status = dump_repair_store(files, false, false, false);

    std::string db, index;
    const bool has_db = read_file(files.db_name, &db);
    const bool has_index = read_file(files.index_name, &index);
    const decoded_store after = decode(s.count, has_db, db, has_index, index);

    // Whole records are never removed or rewritten; at most a partial record
    // is cut off, or a missing database created empty.
    const uint64_t whole_end = s.records.size() * s.record_size;
    if (s.has_db) {
        require(has_db, "the repair removed the database");
        require(db.size() == whole_end || db == s.db, "the repair changed the database beyond its partial record");
        require(s.db.compare(0, whole_end, db, 0, whole_end) == 0, "the repair changed a whole record");
    } else {
        require(!has_db || db.empty(), "the repair wrote records into a database it created");
    }
    if (sound(s))
        require(status == DUMP_OK && db == s.db && index == s.index, "the repair changed a sound store");
    require((status == DUMP_OK) == sound(after), "the repair's status and the store it left disagree");

    std::set<std::string> left = files_in(root);
    left.erase(files.db_name.substr(root.size() + 1));
    left.erase(files.index_name.substr(root.size() + 1));
    require(left.empty(), "the repair left a lock or another file in the root");
}

// Removes the scratch directory when the fuzzer ends.
void remove_scratch()
{
    empty_root();
    rmdir(root.c_str());
    unlink(svg_name.c_str());
    unlink(capture_name.c_str());
    rmdir(scratch.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A file system in memory where there is one: the repair syncs files.
    report_fd = dup(STDERR_FILENO);
    if (report_fd < 0)
        report_fd = STDERR_FILENO;
    struct stat st;
    const std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/vlm-fuzz-dump-XXXXXX";
    require(mkdtemp(&pattern[0]) != nullptr, "cannot make a scratch directory");
    scratch = pattern;
    root = scratch + "/root";
    require(mkdir(root.c_str(), 0755) == 0, "cannot make the store root");
    capture_name = scratch + "/stdout";
    svg_name = scratch + "/chart.svg";
    // The readers write to the standard output stream: a file here, emptied
    // before each reader. O_APPEND makes each write land at the file's end.
    const int fd = open(capture_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    require(fd >= 0 && dup2(fd, STDOUT_FILENO) == STDOUT_FILENO, "cannot capture the standard output stream");
    close(fd);
    setenv("OBRAN_VLM_ROOT", root.c_str(), 1);
    setenv("OBRAN_VLM_USER", "u", 1);
    atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < header_size)
        return 0;
    const int count = data[0] % (max_count + 1);
    const unsigned flags = data[1];
    const int32_t since = static_cast<int32_t>(uint32_t(data[2]) | uint32_t(data[3]) << 8 | uint32_t(data[4]) << 16 |
                                               uint32_t(data[5]) << 24);
    const int32_t until = static_cast<int32_t>(uint32_t(data[6]) | uint32_t(data[7]) << 8 | uint32_t(data[8]) << 16 |
                                               uint32_t(data[9]) << 24);
    const unsigned last = data[10];
    size_t index_size = size_t(data[11]) | size_t(data[12]) << 8;
    const uint8_t *rest = data + header_size;
    const size_t rest_size = size - header_size;
    const bool has_index = index_size != 0xFFFF;
    if (!has_index)
        index_size = 0;
    if (index_size > rest_size)
        index_size = rest_size;
    const bool has_db = rest_size > index_size;

    empty_root();
    const std::string base = root + "/m.u." + std::to_string(count);
    index_name = base + ".idx";
    db_name = base + ".vlm";
    if (has_index)
        write_file(index_name, rest, index_size);
    if (has_db)
        write_file(db_name, rest + index_size, rest_size - index_size);
    const decoded_store s =
        decode(count, has_db, std::string(reinterpret_cast<const char *>(rest) + index_size, rest_size - index_size),
               has_index, std::string(reinterpret_cast<const char *>(rest), index_size));

    dump_options options;
    options.metric = "m";
    options.user = "u";
    store_file_names files;
    const dump_status selected = dump_select_store(dump_store_name_of(options), &files);
    require((selected == DUMP_OK) == (has_db || has_index), "the store was not found, or found where none is");
    if (selected != DUMP_OK)
        return 0;
    require(files.count == count && files.db_name == db_name && files.index_name == index_name,
            "the store was found under other names");

    vlm_record_selection selection;
    selection.by_key = (flags & 1) != 0;
    selection.key = s.records.empty() ? 0 : s.records.front().key;
    selection.has_since = (flags & 2) != 0;
    selection.since = since;
    selection.has_until = (flags & 4) != 0;
    selection.until = until;
    selection.has_last = (flags & 8) != 0;
    selection.last = last;
    const dump_format format = (flags >> 4 & 3) == 0 ? DUMP_FORMAT_TABLE
                               : (flags >> 4 & 3) == 1 ? DUMP_FORMAT_CSV
                                                       : DUMP_FORMAT_JSON;

    // The reading check may refuse a missing database, or first records that
    // do not add up; anything else must be read.
    const bool may_read = dump_prepare_reading(files) == DUMP_OK;
    require(may_read || !has_db || records_adding_up(s) < first_records_checked,
            "the reading check refused a store whose first records add up");
    require(!may_read || has_db, "the reading check let a missing database through");

    check_records(s, files, selection, may_read);
    check_latest(s, files, selection, format, may_read);
    check_summaries(s, files, selection, may_read);
    check_svg(s, files, selection, (flags & 64) != 0, may_read);
    check_list(s, format);

    start_capture();
    const dump_status checked = dump_check_store(files);
    require((checked == DUMP_OK) == sound(s), "--check and the decode disagree on whether the store is sound");

    check_repair(s, files);
    return 0;
}
