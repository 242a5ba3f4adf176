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
#include "store/store_files.h"
#include "store/store_format.h"

namespace {

// What the database says about one key.
struct key_history {
    uint32_t order;    // rank of the key's first record
    uint64_t latest;   // offset of its latest record
};

// Reads the records of a database stream in blocks, calling visit(offset,
// record words) for each whole record. False after a read error.
template <typename Visit>
bool for_each_record(FILE *stream, int count, Visit visit)
{
    const size_t words = vlm_record_words(count);
    const size_t per_block = VLM_INDEX_SCAN_BLOCK / (words * VLM_WORD_SIZE) + 1;
    std::vector<int32_t> block(per_block * words);
    uint64_t offset = 0;
    for (;;) {
        const size_t read = vlm_read_words(block.data(), block.size(), stream);
        if (read < block.size() && ferror(stream))
            return false;
        for (size_t r = 0; r + words <= read; r += words, offset += words * VLM_WORD_SIZE)
            visit(offset, &block[r]);
        if (read < block.size())
            return true;
    }
}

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

    long violations = 0;
    const auto report = [&](const vlm_violation &v) {
        ++violations;
        sink(context, &v);
    };
    const uint64_t record_size = vlm_record_size(count);
    const size_t n = static_cast<size_t>(count);

    // Replay the records: each key's latest values and their sums.
    std::unordered_map<uint32_t, key_history> keys;
    std::vector<uint32_t> key_order;
    std::vector<int32_t> latest_values;
    std::vector<uint32_t> sums(n, 0);
    uint64_t whole_size = 0;
    bool ok = true;
    if (db != nullptr) {
        ok = for_each_record(db, count, [&](uint64_t offset, const int32_t *record) {
            const uint32_t key = static_cast<uint32_t>(record[1]);
            auto found = keys.find(key);
            const bool is_new = found == keys.end();
            if (is_new) {
                found = keys.emplace(key, key_history{static_cast<uint32_t>(key_order.size()), offset}).first;
                key_order.push_back(key);
                latest_values.resize(latest_values.size() + n, 0);
            }
            found->second.latest = offset;
            int32_t *values = latest_values.data() + static_cast<size_t>(found->second.order) * n;
            bool reported = false;
            for (size_t i = 0; i < n; ++i) {
                const int32_t value = record[vlm_value_word(i)];
                sums[i] += static_cast<uint32_t>(value) - static_cast<uint32_t>(values[i]);
                values[i] = value;
                const int32_t total = record[vlm_total_word(i)];
                if (!reported && static_cast<uint32_t>(total) != sums[i]) {
                    reported = true;  // one line per record is enough
                    report({VLM_VIOLATION_TOTAL_MISMATCH, offset, key, 0, static_cast<int>(i), total,
                            static_cast<int32_t>(sums[i])});
                }
            }
            whole_size = offset + record_size;
        });
        struct stat st;
        if (ok && fstat(fileno(db), &st) == 0 && static_cast<uint64_t>(st.st_size) != whole_size)
            report({VLM_VIOLATION_PARTIAL_RECORD, whole_size, 0, 0, 0, 0, 0});
    }

    // Every entry against the replay.
    std::unordered_set<uint32_t> indexed;
    if (ok && index != nullptr) {
        struct stat st;
        const uint64_t index_size = fstat(fileno(index), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
        if (index_size % VLM_INDEX_ENTRY_SIZE != 0)
            report({VLM_VIOLATION_PARTIAL_ENTRY, index_size - index_size % VLM_INDEX_ENTRY_SIZE, 0, 0, 0, 0, 0});
        std::vector<int32_t> entries(VLM_INDEX_SCAN_BLOCK / VLM_WORD_SIZE);
        uint64_t position = 0;
        size_t read = entries.size();
        while (ok && read == entries.size()) {
            read = vlm_read_words(entries.data(), entries.size(), index);
            ok = read == entries.size() || !ferror(index);
            for (size_t w = 0; ok && w + VLM_INDEX_ENTRY_WORDS <= read; w += VLM_INDEX_ENTRY_WORDS) {
                const uint32_t key = static_cast<uint32_t>(entries[w]);
                const uint64_t offset = static_cast<uint32_t>(entries[w + 1]);
                const auto history = keys.find(key);
                int32_t carried = 0;
                if (!indexed.insert(key).second) {
                    report({VLM_VIOLATION_DUPLICATE_ENTRY, position, key, offset, 0, 0, 0});
                } else if (offset + record_size > whole_size) {
                    report({VLM_VIOLATION_ENTRY_PAST_END, position, key, offset, 0, 0, 0});
                } else if (offset % record_size != 0) {
                    report({VLM_VIOLATION_ENTRY_MISALIGNED, position, key, offset, 0, 0, 0});
                } else if (history != keys.end() && history->second.latest == offset) {
                    // The key's latest record: sound.
                } else if (fseek(db, static_cast<long>(offset + VLM_WORD_SIZE), SEEK_SET) != 0 ||
                           vlm_read_words(&carried, 1, db) != 1) {
                    ok = false;
                } else if (static_cast<uint32_t>(carried) != key) {
                    report({VLM_VIOLATION_ENTRY_WRONG_KEY, position, key, offset, 0, static_cast<uint32_t>(carried), 0});
                } else {
                    report({VLM_VIOLATION_ENTRY_NOT_LATEST, position, key, offset, 0, 0,
                            static_cast<int64_t>(history->second.latest)});
                }
                position += VLM_INDEX_ENTRY_SIZE;
            }
        }
    }
    if (ok) {
        for (uint32_t key : key_order)
            if (indexed.count(key) == 0)
                report({VLM_VIOLATION_KEY_WITHOUT_ENTRY, keys[key].latest, key, 0, 0, 0, 0});
    }

    if (db != nullptr)
        fclose(db);
    if (index != nullptr)
        fclose(index);
    if (!ok) {
        vlm_report_error(QCoreApplication::translate("Error", "Unable to read DataBase file"));
        return -1;
    }
    return violations;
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
    const int fd = open(db_name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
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
        if (partial != 0 && ftruncate(fd, static_cast<off_t>(size - partial)) != 0)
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
    std::unordered_map<uint32_t, size_t> rank;
    std::vector<int32_t> index_words;
    const bool read_ok = for_each_record(db, count, [&](uint64_t offset, const int32_t *record) {
        const uint32_t key = static_cast<uint32_t>(record[1]);
        const auto inserted = rank.emplace(key, index_words.size());
        if (inserted.second) {
            index_words.push_back(static_cast<int32_t>(key));
            index_words.push_back(0);
        }
        index_words[inserted.first->second + 1] = static_cast<int32_t>(static_cast<uint32_t>(offset));
    });
    fclose(db);
    if (!read_ok) {
        vlm_report_error(QCoreApplication::translate("Error", "Unable to read DataBase file"));
        return 1;
    }

    // Written beside the index and renamed over it, so that an interrupted
    // rebuild leaves the old index in place rather than half of a new one.
    const QByteArray temporary = QByteArray(index_name) + ".rebuild";
    const int fd = open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    FILE *out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    bool written = out != nullptr && vlm_write_words(index_words.data(), index_words.size(), out) == index_words.size();
    if (out != nullptr)
        written = fclose(out) == 0 && written;
    else if (fd >= 0)
        close(fd);
    if (!written || rename(temporary.constData(), index_name) != 0) {
        remove(temporary.constData());
        vlm_report_error(QCoreApplication::translate("Error", "Unable to rebuild Index file"));
        return 1;
    }
    *entries = index_words.size() / VLM_INDEX_ENTRY_WORDS;
    return 0;
}
