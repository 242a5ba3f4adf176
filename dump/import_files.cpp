/*
 * Writes an import's database through a buffered stream on the caller's descriptor, one record at
 * a time, while building the index and names catalogue in memory. Each record passes through the
 * totals replay, which tells whether its key is new and gives its rank; the replay's running sums
 * replace the file's totals before the record is written. The offset of each key's latest record
 * is kept by rank, and the index is built from these offsets only when every record was written.
 * After a failure, the count of written records is cut to the whole records the file holds.
 */
#include "dump/import_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "store/names_catalogue.h"
#include "store/store_format.h"
#include "store/store_io.h"
#include "store/totals_replay.h"

namespace {

// Records written between two calls of stop().
const size_t records_between_stop_checks = 4096;

// Appends one index word to bytes in the little-endian layout that vlm_put_le32 gives.
void put_word(std::string *bytes, uint32_t word)
{
    unsigned char le[VLM_WORD_SIZE];
    vlm_put_le32(le, word);
    bytes->append(reinterpret_cast<const char *>(le), sizeof le);
}

// Whole records that reached the file of db_fd: the failure's own record is
// the first one missing.
size_t records_on_disk(int db_fd, size_t record_size, size_t handed)
{
    struct stat st;
    if (fstat(db_fd, &st) != 0 || st.st_size < 0)
        return 0;
    // Integer division drops a partly written record: with record_size 16 and a 40-byte file, 2
    // records are whole. The handed count caps the result.
    const size_t whole = static_cast<size_t>(st.st_size) / record_size;
    return whole < handed ? whole : handed;
}

}  // namespace

dump_import_write dump_write_import_files(const dump_csv_records &records, int db_fd, bool (*stop)(),
                                          dump_import_files *out)
{
    const int count = records.count;
    const size_t n = static_cast<size_t>(count);
    const size_t words = vlm_record_words(count);
    const size_t record_size = vlm_record_size(count);
    *out = dump_import_files();

    vlm_totals_replay replay;
    std::vector<int32_t> record(words, 0);
    std::vector<uint32_t> offsets;  // by rank: the key's latest record
    vlm_stream_buffer buffer;
    FILE *db = vlm_stream_on(db_fd, "ab", &buffer);
    dump_import_write result = DUMP_IMPORT_WRITTEN;
    if (db == nullptr || vlm_replay_start(&replay, count) != 0) {
        out->error_number = db == nullptr ? errno : ENOMEM;
        result = DUMP_IMPORT_FAILED;
    }
    uint64_t offset = 0;
    for (size_t r = 0; result == DUMP_IMPORT_WRITTEN && r < records.times.size(); ++r) {
        // Checked at records 0, 4096, 8192 and so on, so a stop can come before any record is
        // written.
        if (r % records_between_stop_checks == 0 && stop()) {
            result = DUMP_IMPORT_STOPPED;
            break;
        }
        // Index entries hold 32-bit offsets: the store's writer refuses a
        // record that would start beyond them, and so does the import.
        if (offset > UINT32_MAX) {
            // Zero tells the caller the store is full rather than that a system call failed.
            out->error_number = 0;
            result = DUMP_IMPORT_FAILED;
            break;
        }
        record[0] = records.times[r];
        record[1] = static_cast<int32_t>(records.keys[r]);
        for (size_t i = 0; i < n; ++i) {
            record[vlm_value_word(i)] = records.values[r * n + i];
            record[vlm_total_word(i)] = records.totals[r * n + i];
        }
        vlm_replay_step step;
        if (vlm_replay_record(&replay, record.data(), &step) != 0) {
            out->error_number = ENOMEM;
            result = DUMP_IMPORT_FAILED;
            break;
        }
        // The record holds the replayed totals, whatever the file said.
        for (size_t i = 0; i < n; ++i)
            record[vlm_total_word(i)] = static_cast<int32_t>(replay.sums[i]);
        if (vlm_write_words(record.data(), words, db) != words) {
            out->error_number = errno;
            result = DUMP_IMPORT_FAILED;
            break;
        }
        out->written = r + 1;
        if (step.new_key) {
            // A new key's offset is appended, so offsets follow the order in which keys enter;
            // later records of the same key overwrite it by rank.
            offsets.push_back(static_cast<uint32_t>(offset));
            const auto named = records.names.find(records.keys[r]);
            if (named != records.names.end()) {
                size_t length = 0;
                char *line = vlm_names_line(records.keys[r], named->second.c_str(), &length);
                if (line == nullptr) {
                    out->error_number = ENOMEM;
                    result = DUMP_IMPORT_FAILED;
                    break;
                }
                out->names.append(line, length);
                free(line);
            }
        } else {
            offsets[step.rank] = static_cast<uint32_t>(offset);
        }
        offset += record_size;
    }
    if (db != nullptr) {
        errno = 0;
        // fclose flushes what is still buffered, so a late write error shows here. errno is
        // cleared first, so a failure that sets no errno is reported as 0.
        if (fclose(db) != 0 && result == DUMP_IMPORT_WRITTEN) {
            out->error_number = errno;
            result = DUMP_IMPORT_FAILED;
        }
    }
    if (result == DUMP_IMPORT_FAILED)
        out->written = records_on_disk(db_fd, record_size, out->written);
    if (result == DUMP_IMPORT_WRITTEN) {
        // Each key gives two words: the key and the offset of its latest record.
        out->index.reserve(replay.key_count * VLM_INDEX_ENTRY_SIZE);
        for (size_t k = 0; k < replay.key_count; ++k) {
            put_word(&out->index, replay.keys[k]);
            put_word(&out->index, offsets[k]);
        }
    }
    vlm_replay_free(&replay);
    return result;
}
