#include "store/store_check.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/console_output.h"
#include "store/record_reader.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/totals_replay.h"

namespace {

// Opens a store file for reading; a missing file yields a null stream and
// *missing set. Other failures are reported with message.
FILE *open_for_reading(const char *name, bool *missing, const QString &message)
{
    FILE *stream = vlm_open_stream(name, "rb");
    *missing = stream == nullptr && errno == ENOENT;
    if (stream == nullptr && !*missing)
        vlm_report_error(message);
    return stream;
}

// A check under way: its sink, the replay of the records so far and each
// key's latest record offset (by the key's rank in the replay).
struct check_pass {
    vlm_violation_sink sink;
    void *context;
    long violations;
    uint64_t record_size;
    vlm_totals_replay replay;
    std::vector<uint64_t> latest;  // by rank
    uint64_t whole_size;           // bytes of the whole records read
};

void report(check_pass *pass, const vlm_violation &violation)
{
    ++pass->violations;
    pass->sink(pass->context, &violation);
}

// Takes one record into the replay; a total that differs is one violation
// per record, however many of its totals differ.
void replay_checked(void *context, uint64_t offset, const int32_t *record)
{
    check_pass *pass = static_cast<check_pass *>(context);
    vlm_replay_step step;
    vlm_replay_record(&pass->replay, record, &step);
    if (step.new_key)
        pass->latest.push_back(offset);
    pass->latest[step.rank] = offset;
    if (step.mismatch >= 0)
        report(pass, {VLM_VIOLATION_TOTAL_MISMATCH, offset, vlm_record_key(record), 0, step.mismatch, step.found,
                      step.expected});
    pass->whole_size = offset + pass->record_size;
}

// Gathers the index a rebuild writes: one entry per key, in the order in
// which keys first appear, pointing at the key's latest record.
struct rebuilt_index {
    std::unordered_map<uint32_t, size_t> rank;  // key -> word of its entry
    std::vector<int32_t> words;
};

void enter_record(void *context, uint64_t offset, const int32_t *record)
{
    rebuilt_index *index = static_cast<rebuilt_index *>(context);
    const uint32_t key = vlm_record_key(record);
    const auto inserted = index->rank.emplace(key, index->words.size());
    if (inserted.second) {
        index->words.push_back(static_cast<int32_t>(key));
        index->words.push_back(0);
    }
    index->words[inserted.first->second + 1] = static_cast<int32_t>(static_cast<uint32_t>(offset));
}

}  // namespace

QString vlm_key_text(uint32_t key)
{
    return QStringLiteral("0x%1").arg(key, 8, 16, QLatin1Char('0'));
}

long vlm_check_store(const char *db_name, const char *index_name, int count, vlm_violation_sink sink,
                     void *context)
{
    bool db_missing = false, index_missing = false;
    FILE *db = open_for_reading(db_name, &db_missing, QCoreApplication::translate("Error", "Unable to open DataBase file"));
    if (db == nullptr && !db_missing)
        return -1;
    FILE *index = open_for_reading(index_name, &index_missing,
                                   QCoreApplication::translate("Error", "Unable to open index file"));
    if (index == nullptr && !index_missing) {
        if (db != nullptr)
            fclose(db);
        return -1;
    }

    const uint64_t record_size = vlm_record_size(count);
    check_pass pass{sink, context, 0, record_size, vlm_totals_replay(), {}, 0};
    vlm_replay_start(&pass.replay, count);

    // Replay the records: each key's latest values and their sums.
    bool ok = true;
    if (db != nullptr) {
        ok = vlm_read_records(db, count, 0, UINT64_MAX, replay_checked, &pass);
        struct stat st;
        if (ok && fstat(fileno(db), &st) == 0 && static_cast<uint64_t>(st.st_size) != pass.whole_size)
            report(&pass, {VLM_VIOLATION_PARTIAL_RECORD, pass.whole_size, 0, 0, 0, 0, 0});
    }
    const uint64_t whole_size = pass.whole_size;

    // Every entry against the replay.
    std::unordered_set<uint32_t> indexed;
    if (ok && index != nullptr) {
        struct stat st;
        const uint64_t index_size = fstat(fileno(index), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
        if (index_size % VLM_INDEX_ENTRY_SIZE != 0)
            report(&pass, {VLM_VIOLATION_PARTIAL_ENTRY, index_size - index_size % VLM_INDEX_ENTRY_SIZE, 0, 0, 0, 0, 0});
        std::vector<int32_t> entries(VLM_INDEX_SCAN_BLOCK / VLM_WORD_SIZE);
        uint64_t position = 0;
        size_t read = entries.size();
        while (ok && read == entries.size()) {
            read = vlm_read_words(entries.data(), entries.size(), index);
            ok = read == entries.size() || !ferror(index);
            for (size_t w = 0; ok && w + VLM_INDEX_ENTRY_WORDS <= read; w += VLM_INDEX_ENTRY_WORDS) {
                const uint32_t key = static_cast<uint32_t>(entries[w]);
                const uint64_t offset = static_cast<uint32_t>(entries[w + 1]);
                uint32_t rank = 0;
                const bool in_db = vlm_replay_find(pass.replay, key, &rank);
                int32_t carried = 0;
                if (!indexed.insert(key).second) {
                    report(&pass, {VLM_VIOLATION_DUPLICATE_ENTRY, position, key, offset, 0, 0, 0});
                } else if (offset + record_size > whole_size) {
                    report(&pass, {VLM_VIOLATION_ENTRY_PAST_END, position, key, offset, 0, 0, 0});
                } else if (offset % record_size != 0) {
                    report(&pass, {VLM_VIOLATION_ENTRY_MISALIGNED, position, key, offset, 0, 0, 0});
                } else if (in_db && pass.latest[rank] == offset) {
                    // The key's latest record: sound.
                } else if (fseek(db, static_cast<long>(offset + VLM_WORD_SIZE), SEEK_SET) != 0 ||
                           vlm_read_words(&carried, 1, db) != 1) {
                    ok = false;
                } else if (static_cast<uint32_t>(carried) != key) {
                    report(&pass, {VLM_VIOLATION_ENTRY_WRONG_KEY, position, key, offset, 0, static_cast<uint32_t>(carried), 0});
                } else {
                    report(&pass, {VLM_VIOLATION_ENTRY_NOT_LATEST, position, key, offset, 0, 0,
                            static_cast<int64_t>(pass.latest[rank])});
                }
                position += VLM_INDEX_ENTRY_SIZE;
            }
        }
    }
    if (ok) {
        for (size_t rank = 0; rank < pass.replay.keys.size(); ++rank) {
            const uint32_t key = pass.replay.keys[rank];
            if (indexed.count(key) == 0)
                report(&pass, {VLM_VIOLATION_KEY_WITHOUT_ENTRY, pass.latest[rank], key, 0, 0, 0, 0});
        }
    }

    if (db != nullptr)
        fclose(db);
    if (index != nullptr)
        fclose(index);
    if (!ok) {
        vlm_report_error(QCoreApplication::translate("Error", "Unable to read DataBase file"));
        return -1;
    }
    return pass.violations;
}

QString vlm_describe_violation(const vlm_violation &v)
{
    const QString position = QString::number(v.position);
    const QString key = vlm_key_text(v.key);
    const QString offset = QString::number(v.offset);
    switch (v.kind) {
    case VLM_VIOLATION_PARTIAL_RECORD:
        return QCoreApplication::translate("Store Check", "DataBase file ends in a partial record at byte %1")
            .arg(position);
    case VLM_VIOLATION_PARTIAL_ENTRY:
        return QCoreApplication::translate("Store Check", "Index file ends in a partial entry at byte %1")
            .arg(position);
    case VLM_VIOLATION_ENTRY_PAST_END:
        return QCoreApplication::translate(
                   "Store Check", "Index entry at byte %1 for key %2 points past the end of the DataBase file (offset %3)")
            .arg(position, key, offset);
    case VLM_VIOLATION_ENTRY_MISALIGNED:
        return QCoreApplication::translate("Store Check",
                                           "Index entry at byte %1 for key %2 points between two records (offset %3)")
            .arg(position, key, offset);
    case VLM_VIOLATION_ENTRY_WRONG_KEY:
        return QCoreApplication::translate("Store Check",
                                           "Index entry at byte %1 for key %2 points to a record of key %3 (offset %4)")
            .arg(position, key, vlm_key_text(static_cast<uint32_t>(v.found)), offset);
    case VLM_VIOLATION_ENTRY_NOT_LATEST:
        return QCoreApplication::translate(
                   "Store Check",
                   "Index entry at byte %1 for key %2 points to offset %3, not to the key's latest record at offset %4")
            .arg(position, key, offset, QString::number(v.expected));
    case VLM_VIOLATION_KEY_WITHOUT_ENTRY:
        return QCoreApplication::translate("Store Check", "Key %1 has no index entry (latest record at offset %2)")
            .arg(key, position);
    case VLM_VIOLATION_DUPLICATE_ENTRY:
        return QCoreApplication::translate("Store Check", "Index entry at byte %1 repeats key %2").arg(position, key);
    case VLM_VIOLATION_TOTAL_MISMATCH:
        return QCoreApplication::translate(
                   "Store Check", "Record at offset %1 (key %2): running total %3 is %4 where a replay gives %5")
            .arg(position, key, QString::number(v.value_index + 1), QString::number(v.found),
                 QString::number(v.expected));
    }
    return QString();
}

int vlm_cut_partial_record(const char *db_name, int count, uint64_t *cut)
{
    *cut = 0;
    const int fd = vlm_open_regular(db_name, O_RDWR | O_NOFOLLOW);
    if (fd < 0) {
        vlm_report_error(QCoreApplication::translate("Error", "Unable to open DataBase file"));
        return 1;
    }
    struct stat st;
    int status = 0;
    if (fstat(fd, &st) != 0) {
        status = 1;
    } else {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        const uint64_t partial = size % vlm_record_size(count);
        if (partial != 0 && vlm_cut_file(fd, size - partial) != 0)
            status = 1;
        else
            *cut = partial;
    }
    close(fd);
    if (status != 0)
        vlm_report_error(QCoreApplication::translate("Error", "Unable to update DataBase file"));
    return status;
}

int vlm_rebuild_index(const char *db_name, const char *index_name, int count, uint64_t *entries)
{
    *entries = 0;
    FILE *db = vlm_open_stream(db_name, "rb");
    if (db == nullptr) {
        vlm_report_error(QCoreApplication::translate("Error", "Unable to open DataBase file"));
        return 1;
    }
    rebuilt_index rebuilt;
    const bool read_ok = vlm_read_records(db, count, 0, UINT64_MAX, enter_record, &rebuilt);
    fclose(db);
    if (!read_ok) {
        vlm_report_error(QCoreApplication::translate("Error", "Unable to read DataBase file"));
        return 1;
    }

    // Written beside the index and renamed over it, so that an interrupted
    // rebuild leaves the old index in place rather than half of a new one.
    // The new index keeps the owner, group and mode of the old one (of the
    // database when there was none), so that every user of a shared root
    // can still write it.
    struct stat old_index;
    const char *model = lstat(index_name, &old_index) == 0 && S_ISREG(old_index.st_mode) ? index_name : db_name;
    vlm_replacement replacement;
    FILE *out = nullptr;
    if (vlm_begin_replacement(index_name, model, &replacement) == 0) {
        out = fdopen(replacement.fd, "wb");
        if (out != nullptr)
            replacement.fd = -1;  // closed with the stream
    }
    bool written = out != nullptr && vlm_write_words(rebuilt.words.data(), rebuilt.words.size(), out) == rebuilt.words.size();
    if (out != nullptr)
        written = fclose(out) == 0 && written;
    if (vlm_end_replacement(&replacement, index_name, written) != 0) {
        vlm_report_error(QCoreApplication::translate("Error", "Unable to rebuild Index file"));
        return 1;
    }
    if (!replacement.owner_kept)
        vlm_report_error(QCoreApplication::translate(
                             "Error", "The rebuilt index %1 could not keep the owner and group of the store",
                             "%1 is a file name")
                             .arg(vlm_local_text(index_name)));
    *entries = rebuilt.words.size() / VLM_INDEX_ENTRY_WORDS;
    return 0;
}
