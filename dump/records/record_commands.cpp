#include "dump/records/record_commands.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <vector>

#include "dump/records/record_formats.h"
#include "dump/text/dump_text.h"
#include "dump/text/output_buffer.h"
#include "dump/text/say.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/index_entries.h"
#include "store/latest_records.h"
#include "store/settling.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/vlm_store.h"

namespace {

void write_block(void *context, const int32_t *records, size_t n)
{
    dump_write_records(static_cast<record_writer *>(context), records, n);
}

}  // namespace

namespace {

// The keys of the store's index entries, in index order; none when the
// index cannot be read (a symbolic link is not followed).
std::vector<uint32_t> indexed_keys(const store_file_names &files)
{
    std::vector<uint32_t> keys;
    if (vlm_for_each_index_entry_of(files.index_name.c_str(), O_NOFOLLOW,
                                    [&keys](const vlm_index_entry &entry) { keys.push_back(entry.key); }) != 0)
        keys.clear();
    return keys;
}

}  // namespace

dump_status dump_prepare_reading(const store_file_names &files)
{
    // An add that creates a store writes its index before its database:
    // while the lock may be live, wait a little for the database.
    if (!vlm_settle_until_exists(files.db_name.c_str(), files.lock_name.c_str())) {
        vlm_report_error(
            vlm_message_text(vlm_msg(VLM_TR("Dump", "The DataBase file %1 is missing; run vlm_dump --check",
                                            "%1 is a file name; do not translate vlm_dump --check"),
                                     {vlm_bytes_arg(files.db_name.c_str())})));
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

dump_status dump_show_records(const store_file_names &files, const vlm_record_selection &selection, dump_format format,
                              const vlm_names *names, const dump_value_labels *labels)
{
    output_buffer *const standard_output = output_open_standard();
    record_writer writer;
    dump_begin_records(&writer, standard_output, format, files.count, names, labels);
    if (!selection.by_key && !selection.has_since && !selection.has_until && !selection.has_last &&
        format == DUMP_FORMAT_CSV && names != nullptr && names->shared_count > 0) {
        // The keys that have records: a catalogue line of any other key (an
        // add killed before its record) holds back no later name.
        const std::vector<uint32_t> stored = indexed_keys(files);
        dump_follow_catalogue(&writer, stored.data(), stored.size());
    }
    const int read_status = vlm_for_each_record_block(files.db_name.c_str(), files.count, selection, write_block, &writer);
    dump_end_records(&writer);
    return output_finish(standard_output, read_status == 0 ? DUMP_OK : DUMP_FAILURE);
}

dump_status dump_visit_latest(const store_file_names &files, const vlm_record_selection &selection,
                              const dump_latest_visitor &visitor)
{
    // The store's one answer (store/latest_records.h), which reports as it
    // goes.
    vlm_latest_files latest;
    latest.db_name = files.db_name.c_str();
    latest.index_name = files.index_name.c_str();
    latest.lock_name = files.lock_name.c_str();
    latest.count = files.count;
    vlm_latest_visitor store_visitor;
    store_visitor.context = visitor.context;
    store_visitor.begin = visitor.begin;
    store_visitor.record = visitor.record;
    return vlm_visit_latest(latest, selection, store_visitor) == 0 ? DUMP_OK : DUMP_FAILURE;
}

dump_status dump_show_latest(const store_file_names &files, const vlm_record_selection &selection, dump_format format,
                             const vlm_names *names, const dump_value_labels *labels)
{
    struct listing {
        dump_format format;
        int count;
        const vlm_names *names;
        const dump_value_labels *labels;
        output_buffer *out = nullptr;  // once begun
        record_writer writer;
    };
    listing shown;
    shown.format = format;
    shown.count = files.count;
    shown.names = names;
    shown.labels = labels;
    dump_latest_visitor visitor;
    visitor.context = &shown;
    visitor.begin = [](void *context) {
        listing *l = static_cast<listing *>(context);
        l->out = output_open_standard();
        dump_begin_records(&l->writer, l->out, l->format, l->count, l->names, l->labels);
    };
    visitor.record = [](void *context, const int32_t *record) {
        dump_write_record(&static_cast<listing *>(context)->writer, record);
    };
    const dump_status status = dump_visit_latest(files, selection, visitor);
    if (shown.out == nullptr)
        return status;
    dump_end_records(&shown.writer);
    return output_finish(shown.out, status);
}
