/*
 * Builds the --list output. dump_list_stores scans the store root, and make_row fills one
 * listing_row per store from its name, a summary of its database file, its index file's size and
 * its lock file. One of write_table, write_csv or write_json then renders the rows through one
 * output buffer. A store that cannot be fully read still gets a row with what was read, and the
 * call then returns DUMP_FAILURE. Every writer walks the same thirteen columns in column_names
 * order, so a new column must be added to listing_row, both arrays, row_texts and the cell lists
 * in write_csv and write_json together.
 */
#include "dump/admin/list_stores.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dump/admin/lock_text.h"
#include "dump/read/find_stores.h"
#include "dump/records/record_formats.h"
#include "dump/text/dump_text.h"
#include "dump/text/output_buffer.h"
#include "dump/text/say.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/record_reader.h"
#include "store/stale_lock.h"
#include "store/store_format.h"
#include "store/store_names.h"
#include "store/store_paths.h"

namespace {

// One line of the listing; absent numbers are empty texts.
struct listing_row {
    // Metric and user stay as QString so each writer can escape them its own way; the other
    // columns are already plain bytes.
    QString metric, user;
    std::string count, records, keys, first, last, db_bytes, index_bytes;
    // lock_pid and lock_host also stay empty when a lock file is present but has no holder record.
    std::string lock, lock_pid, lock_host, lock_age;  // all empty when no lock file is present
};

// COLUMN_COUNT must match both arrays and the fields of listing_row. write_json assumes the first
// two columns are metric and user.
enum { COLUMN_COUNT = 13 };
const char *const column_names[COLUMN_COUNT] = {"metric",    "user",      "count", "records",  "keys",
                                                "first",     "last",      "vlm_bytes", "idx_bytes", "lock",
                                                "lock_pid",  "lock_host", "lock_age"};
// Text columns are aligned left, numbers right.
const bool column_is_text[COLUMN_COUNT] = {true, true, false, false, false, true, true,
                                           false, false, true, false, true, false};

// Formats into a fixed buffer and keeps only the first dump_shown_time_length() bytes, so the
// string holds no stray buffer bytes.
std::string iso_time(int32_t time)
{
    char text[DUMP_LOCAL_TIME_LENGTH];
    dump_format_shown_time(time, text);
    return std::string(text, static_cast<size_t>(dump_shown_time_length()));
}

// The row's columns, as local 8-bit bytes for the table: the control
// characters of metric and user escaped.
std::vector<std::string> row_texts(const listing_row &row)
{
    // Escaping before the conversion keeps raw control characters of a store name out of the
    // table.
    const QByteArray metric = vlm_local_bytes(vlm_escape_controls(row.metric)),
                     user = vlm_local_bytes(vlm_escape_controls(row.user));
    return {metric.toStdString(), user.toStdString(), row.count, row.records,  row.keys,
            row.first,            row.last,           row.db_bytes, row.index_bytes, row.lock,
            row.lock_pid,         row.lock_host,      row.lock_age};
}

// The lock file's holder, when one is present. The host name comes from a
// file anybody could have written: only the characters a host name may hold
// are shown, so that the text is safe in every output format.
void describe_lock(const store_file_names &files, listing_row *row)
{
    vlm_lock_info lock;
    // For an absent lock every lock column stays empty.
    vlm_inspect_lock(files.lock_name.c_str(), &lock);
    if (lock.state == vlm_lock_absent)
        return;
    row->lock = dump_lock_state_word(lock);
    // Who can remove a lock that this user cannot is said beside the table.
    if (!lock.removable && (lock.state == vlm_lock_gone || lock.state == vlm_lock_unknown))
        print_to_stream(dump_say(VLM_TR("Dump", "Warning: lock file %1 is %2\n",
                                        "%1 is a file name; %2 describes the lock's holder"),
                                 {vlm_bytes_arg(files.lock_name.c_str()), dump_describe_lock(lock)}),
                        stderr);
    // The age is shown for any present lock, but pid and host need the holder record.
    row->lock_age = std::to_string(lock.age);
    if (!lock.has_record)
        return;
    row->lock_pid = std::to_string(lock.record.pid);
    // Each byte that is not plain becomes one '?', so every byte of a multibyte character gets its
    // own '?'. For example "web 1\n" is shown as "web?1?".
    for (const char *c = lock.record.host; *c != '\0'; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '.' || *c == '-' || *c == '_';
        row->lock_host += plain ? *c : '?';
    }
}

// Returns 1 only when vlm_summarize_database fails, and 0 otherwise. On failure the metric, user
// and count are already set and the other columns stay empty. A missing database or index file is
// not a failure: its columns stay empty and print as "-" or null.
int make_row(const store_entry &entry, listing_row *row)
{
    vlm_store_name name;
    vlm_parse_store_name(entry.name, &name);  // found by dump_scan_stores, so it parses
    row->metric = vlm_local_text(name.metric.data(), static_cast<qsizetype>(name.metric.size()));
    row->user = vlm_local_text(name.user.data(), static_cast<qsizetype>(name.user.size()));
    row->count = std::to_string(entry.count);

    const store_file_names files = dump_store_files(entry);
    vlm_database_summary db;
    if (vlm_summarize_database(files.db_name.c_str(), entry.count, &db) != 0)
        return 1;
    if (db.exists) {
        row->records = std::to_string(db.records);
        row->db_bytes = std::to_string(db.size);
        // A database with no records has no time stamps, so first and last stay empty.
        if (db.records > 0) {
            row->first = iso_time(db.first_time);
            row->last = iso_time(db.last_time);
        }
    }
    struct stat st;
    if (stat(files.index_name.c_str(), &st) == 0) {
        // Integer division drops a trailing partial entry. If VLM_INDEX_ENTRY_SIZE were 16, a
        // 100-byte index would show 6 keys.
        row->keys = std::to_string(static_cast<uint64_t>(st.st_size) / VLM_INDEX_ENTRY_SIZE);
        row->index_bytes = std::to_string(static_cast<uint64_t>(st.st_size));
    }
    describe_lock(files, row);
    return 0;
}

// Each column is as wide as the widest of its header and cells. An empty cell counts as one
// character because it prints as "-". Widths are byte counts of the local 8-bit texts. Number
// columns are padded on the left and text columns on the right, except a text column in last
// place, which gets no trailing spaces.
void write_table(output_buffer *out, const std::vector<listing_row> &rows)
{
    std::vector<std::vector<std::string>> texts;
    for (const listing_row &row : rows)
        texts.push_back(row_texts(row));
    size_t width[COLUMN_COUNT];
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        width[c] = strlen(column_names[c]);
        for (const auto &t : texts)
            width[c] = std::max(width[c], t[c].empty() ? size_t(1) : t[c].size());
    }
    const auto write_line = [&](const std::vector<std::string> &cells) {
        for (int c = 0; c < COLUMN_COUNT; ++c) {
            const std::string cell = cells[c].empty() ? "-" : cells[c];
            // pad is never negative, because the width is the maximum over this column, header
            // included. For example, width 9 and cell "42" give 7 spaces.
            const int pad = static_cast<int>(width[c] - cell.size());
            if (c > 0)
                output_text(out, "  ");
            if (!column_is_text[c])
                for (int i = 0; i < pad; ++i)
                    output_char(out, ' ');
            output_bytes(out, cell.data(), cell.size());
            if (column_is_text[c] && c + 1 < COLUMN_COUNT)
                for (int i = 0; i < pad; ++i)
                    output_char(out, ' ');
        }
        output_char(out, '\n');
    };
    // The header goes through the same writer, so it is aligned like the rows.
    write_line(std::vector<std::string>(column_names, column_names + COLUMN_COUNT));
    for (const auto &t : texts)
        write_line(t);
}

// Only metric and user go through dump_write_csv_field. The other cells are written as they stand,
// empty ones as empty fields, and the header names unquoted.
void write_csv(output_buffer *out, const std::vector<listing_row> &rows)
{
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        if (c > 0)
            output_char(out, ',');
        output_text(out, column_names[c]);
    }
    output_char(out, '\n');
    for (const listing_row &row : rows) {
        dump_write_csv_field(out, row.metric);
        output_char(out, ',');
        dump_write_csv_field(out, row.user);
        for (const std::string *cell : {&row.count, &row.records, &row.keys, &row.first, &row.last, &row.db_bytes,
                                        &row.index_bytes, &row.lock, &row.lock_pid, &row.lock_host, &row.lock_age}) {
            output_char(out, ',');
            output_bytes(out, cell->data(), cell->size());
        }
        output_char(out, '\n');
    }
}

// Writes an array of one object per row, each on its own line. Empty cells become null, text
// columns are quoted with their bytes as they stand, and number columns are bare. An empty listing
// gives "[]" and a newline.
void write_json(output_buffer *out, const std::vector<listing_row> &rows)
{
    output_char(out, '[');
    for (size_t r = 0; r < rows.size(); ++r) {
        const listing_row &row = rows[r];
        output_text(out, r == 0 ? "\n{\"metric\":" : ",\n{\"metric\":");
        dump_write_json_string(out, row.metric);
        output_text(out, ",\"user\":");
        dump_write_json_string(out, row.user);
        const std::string *cells[] = {&row.count,    &row.records, &row.keys,     &row.first,
                                      &row.last,     &row.db_bytes, &row.index_bytes, &row.lock,
                                      &row.lock_pid, &row.lock_host, &row.lock_age};
        // Starts at 2 because metric and user were written above. cells[c - 2] must stay in
        // column_names order.
        for (int c = 2; c < COLUMN_COUNT; ++c) {
            const std::string &cell = *cells[c - 2];
            output_text(out, ",\"");
            output_text(out, column_names[c]);
            output_text(out, "\":");
            if (cell.empty()) {
                output_text(out, "null");
            } else if (column_is_text[c]) {
                output_char(out, '"');
                output_bytes(out, cell.data(), cell.size());
                output_char(out, '"');
            } else {
                output_bytes(out, cell.data(), cell.size());
            }
        }
        output_char(out, '}');
    }
    output_text(out, rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace

// With no store root, or a root that cannot be scanned, nothing is written and DUMP_FAILURE is
// returned. Otherwise every row is written even when some failed, and status is passed to
// output_finish, whose result is returned.
dump_status dump_list_stores(dump_format format)
{
    const char *root = vlm_store_root();
    if (root == nullptr)
        return DUMP_FAILURE;
    std::vector<store_entry> stores;
    if (!dump_scan_stores(root, std::string(), &stores)) {
        vlm_report_error(vlm_message_text(vlm_msg(
            VLM_TR("Dump", "Unable to read the directory %1: %2", "%1 is a directory name; %2 a system message"),
            {vlm_bytes_arg(root), vlm_errno_arg(errno)})));
        return DUMP_FAILURE;
    }
    // Sizing rows up front keeps rows[i] paired with stores[i], so the listing keeps the order
    // dump_scan_stores gave.
    std::vector<listing_row> rows(stores.size());
    dump_status status = DUMP_OK;
    for (size_t i = 0; i < stores.size(); ++i)
        if (make_row(stores[i], &rows[i]) != 0)
            status = DUMP_FAILURE;  // reported; the row shows what could be read

    output_buffer *const out = output_open_standard();
    // A format outside these three cases writes nothing but still finishes the buffer.
    switch (format) {
    case DUMP_FORMAT_TABLE:
        write_table(out, rows);
        break;
    case DUMP_FORMAT_CSV:
        write_csv(out, rows);
        break;
    case DUMP_FORMAT_JSON:
        write_json(out, rows);
        break;
    }
    return output_finish(out, status);
}
