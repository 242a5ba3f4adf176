// Micro-benchmarks of the store's own work, on files in a temporary
// directory: the file key, the update of a store whose index holds 1 to
// 1,000,000 keys (the index scan is the part that grows with the keys) beside
// the bare read of such an index and a scan with one read per entry, the
// running totals, the append of a record and the whole transaction; the
// lookup of a key in the key table beside an index of 100 to 1,000,000 keys,
// and the table's trust check (the reads of the index's end keys).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "store/coding.h"
#include "store/key_table_file.h"
#include "store/store_writer.h"
#include "store/store_format.h"
#include "store/vlm_store.h"
#include "bench/store_builder.h"

namespace {

std::string work_dir;  // the temporary directory that holds every store

const char *const user = "micro";

// The store <work_dir>/k<keys>r<records>.<user>.1, written on first use and
// kept for the later calls (Google Benchmark calls a benchmark several
// times; the records the calls append keep the store consistent). False, and
// the benchmark marked failed, when it cannot be written.
bool prepare_store(benchmark::State &state, long keys, long records, bench_store_layout *layout, uint32_t *key,
                   std::string *metric_name = nullptr)
{
    static std::set<std::string> written;
    const std::string name = "k" + std::to_string(keys) + "r" + std::to_string(records);
    const std::string base = work_dir + "/" + name + "." + user + ".1";
    layout->index_name = base + ".idx";
    layout->db_name = base + ".vlm";
    layout->count = 1;
    layout->keys = keys;
    layout->records = records;
    if (metric_name != nullptr)
        *metric_name = name;
    std::string error;
    if (written.count(name) == 0) {
        if (bench_write_store(*layout, &error) != 0) {
            state.SkipWithError(error.c_str());
            return false;
        }
        written.insert(name);
    }
    if (bench_target_key(*layout, key) != 0) {
        state.SkipWithError("cannot key the target name");
        return false;
    }
    return true;
}

void BM_FileKey(benchmark::State &state)
{
    const std::string name = "src/" + std::string(static_cast<size_t>(state.range(0)) - 6, 'a') + ".c";
    uint32_t key = 0;
    for (auto _ : state) {
        if (vlm_file_key(name.c_str(), &key) != 0) {
            state.SkipWithError("vlm_file_key failed");
            break;
        }
        benchmark::DoNotOptimize(key);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FileKey)->Arg(8)->Arg(24)->Arg(64)->Arg(256);

// An update of an existing key whose entry is the last of the index: the
// scan reads every entry. The time that grows with range(0) is the scan.
void BM_UpdateStore(benchmark::State &state)
{
    const long keys = state.range(0);
    bench_store_layout layout;
    uint32_t key = 0;
    if (!prepare_store(state, keys, keys, &layout, &key))
        return;
    int32_t pairs[2];
    for (auto _ : state) {
        pairs[0] = pairs[1] = 17;
        if (vlm_update_store(layout.db_name.c_str(), layout.index_name.c_str(), 1700000000, key, 1, pairs) != 0) {
            state.SkipWithError("vlm_update_store failed");
            break;
        }
    }
    state.counters["index_entries"] = static_cast<double>(keys);
}
BENCHMARK(BM_UpdateStore)->Arg(1)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The bytes of an index of range(0) entries read with read() in 64 KiB
// blocks and nothing else: the least that any scan of the whole index costs
// when it copies the file, beside BM_UpdateStore of the same size.
void BM_IndexRead(benchmark::State &state)
{
    bench_store_layout layout;
    uint32_t key = 0;
    if (!prepare_store(state, state.range(0), state.range(0), &layout, &key))
        return;
    static unsigned char block[VLM_INDEX_SCAN_BLOCK];
    for (auto _ : state) {
        const int fd = open(layout.index_name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the index");
            break;
        }
        ssize_t got;
        while ((got = read(fd, block, sizeof block)) > 0)
            benchmark::DoNotOptimize(block[0]);
        close(fd);
    }
}
BENCHMARK(BM_IndexRead)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same index scanned one entry at a time: one fread of 8 bytes per entry
// from a stream with its default buffer, until the key (the last entry) is
// found. The reference against which the store's block reads are measured.
void BM_IndexScanPerEntry(benchmark::State &state)
{
    bench_store_layout layout;
    uint32_t key = 0;
    if (!prepare_store(state, state.range(0), state.range(0), &layout, &key))
        return;
    for (auto _ : state) {
        FILE *stream = fopen(layout.index_name.c_str(), "rb");
        if (stream == nullptr) {
            state.SkipWithError("cannot open the index");
            break;
        }
        unsigned char entry[VLM_INDEX_ENTRY_SIZE];
        bool found = false;
        while (!found && fread(entry, VLM_WORD_SIZE, VLM_INDEX_ENTRY_WORDS, stream) == VLM_INDEX_ENTRY_WORDS)
            found = vlm_get_le32(entry) == key;
        fclose(stream);
        if (!found) {
            state.SkipWithError("the key is not in the index");
            break;
        }
    }
}
BENCHMARK(BM_IndexScanPerEntry)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The whole transaction as vlm_add runs it (root check, user, names, lock,
// update, unlock), on a store of range(0) keys and range(1) records.
void BM_StoreMeasure(benchmark::State &state)
{
    bench_store_layout layout;
    uint32_t key = 0;
    std::string metric;
    if (!prepare_store(state, state.range(0), state.range(1), &layout, &key, &metric))
        return;
    setenv("OBRAN_VLM_ROOT", work_dir.c_str(), 1);
    setenv("OBRAN_VLM_USER", user, 1);
    const int32_t values[1] = {17};
    for (auto _ : state) {
        if (vlm_store_measure(metric.c_str(), key, 0, 1, values) != 0) {
            state.SkipWithError("vlm_store_measure failed");
            break;
        }
    }
    state.counters["index_entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StoreMeasure)
    ->Args({100, 10000})
    ->Args({1000, 1000})
    ->Args({100000, 100000})
    ->Args({1000000, 1000000})
    ->Unit(benchmark::kMicrosecond);

// Running totals from the key's previous record and the last record
// (range(0) = 1) or from the last record alone (range(0) = 0).
void BM_ComputeTotals(benchmark::State &state)
{
    const int known = static_cast<int>(state.range(0));
    bench_store_layout layout;
    uint32_t key = 0;
    if (!prepare_store(state, 100, 10000, &layout, &key))
        return;
    // Known key: a record in the middle of the file, read with the last one;
    // new key: the last record alone.
    struct stat st;
    if (stat(layout.db_name.c_str(), &st) != 0) {
        state.SkipWithError("no database file");
        return;
    }
    const uint64_t last = static_cast<uint64_t>(st.st_size) - vlm_record_size(1);
    const uint32_t offset = static_cast<uint32_t>(5000 * vlm_record_size(1));
    int32_t pairs[2];
    for (auto _ : state) {
        pairs[0] = pairs[1] = 17;
        if (vlm_compute_totals(layout.db_name.c_str(), offset, last, 1, pairs, known) != 0) {
            state.SkipWithError("vlm_compute_totals failed");
            break;
        }
        benchmark::DoNotOptimize(pairs);
    }
}
BENCHMARK(BM_ComputeTotals)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Appends one record of one value pair to a growing database file.
void BM_AppendRecord(benchmark::State &state)
{
    bench_store_layout layout;
    uint32_t key = 0;
    if (!prepare_store(state, 100, 10000, &layout, &key))
        return;
    const int32_t pairs[2] = {17, 17};
    uint32_t offset = 0;
    for (auto _ : state) {
        if (vlm_append_record(layout.db_name.c_str(), 1700000000, key, 1, pairs, &offset) != 0) {
            state.SkipWithError("vlm_append_record failed");
            break;
        }
    }
    benchmark::DoNotOptimize(offset);
}
BENCHMARK(BM_AppendRecord)->Unit(benchmark::kMicrosecond);

// Distinct keys for the key table: an odd multiplier keeps them apart.
uint32_t table_key(uint64_t i)
{
    return static_cast<uint32_t>(i * 0x9E3779B1u);
}

// A lookup in the key table of an index of range(0) keys, the table built
// before the timing starts: one read of the header and one of a group of
// slots per lookup, whatever the keys. The keys looked up are spread over
// the whole index.
void BM_KeyTableLookup(benchmark::State &state)
{
    const uint64_t keys = static_cast<uint64_t>(state.range(0));
    const std::string base = work_dir + "/keys" + std::to_string(keys) + "." + user + ".1";
    const std::string index_name = base + ".idx", keys_name = base + ".keys", db_name = base + ".vlm";
    const int index_fd = open(index_name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int db_fd = open(db_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    bool ok = index_fd >= 0 && db_fd >= 0;
    std::string bytes(VLM_INDEX_SCAN_BLOCK, '\0');
    for (uint64_t i = 0; ok && i < keys; i += VLM_INDEX_SCAN_BLOCK / VLM_INDEX_ENTRY_SIZE) {
        size_t length = 0;
        for (uint64_t j = i; j < keys && length < bytes.size(); ++j, length += VLM_INDEX_ENTRY_SIZE) {
            vlm_put_le32(reinterpret_cast<unsigned char *>(&bytes[length]), table_key(j));
            vlm_put_le32(reinterpret_cast<unsigned char *>(&bytes[length + 4]), static_cast<uint32_t>(16 * j));
        }
        ok = write(index_fd, bytes.data(), length) == static_cast<ssize_t>(length);
    }
    vlm_keys_table table;
    if (!ok || vlm_keys_rebuild(keys_name.c_str(), index_fd, nullptr, db_name.c_str(), &table) != 0) {
        state.SkipWithError("cannot write the index or its key table");
    } else {
        uint64_t i = 0;
        for (auto _ : state) {
            i = (i + 7919) % keys;  // a prime step: every key in turn, far apart
            vlm_keys_match match;
            if (vlm_keys_lookup(&table, table_key(i), 0, &match) != 0 || !match.found || match.entry != i) {
                state.SkipWithError("lookup failed");
                break;
            }
            benchmark::DoNotOptimize(match);
        }
    }
    vlm_keys_close(&table);
    if (index_fd >= 0)
        close(index_fd);
    if (db_fd >= 0)
        close(db_fd);
    unlink(index_name.c_str());
    unlink(keys_name.c_str());
    unlink(db_name.c_str());
}
BENCHMARK(BM_KeyTableLookup)->Arg(100)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The key table's trust check as an add makes it on opening the table
// (vlm_keys_index_untouched): the stamp and the described length compared
// with the index's status, and the keys of the index's first and last
// entries read (two reads of 4 bytes) and compared with the header's. On the
// table of a store of range(0) keys written and stamped by a real add: the
// header and status are read once, before the timing, as the add has them
// by then. Its time beside BM_StoreMeasure/100/10000 (a whole trusted add's
// store work) is the share of an add that the check of the index's ends
// costs.
void BM_KeyTableTrust(benchmark::State &state)
{
    bench_store_layout layout;
    uint32_t key = 0;
    std::string metric;
    if (!prepare_store(state, state.range(0), state.range(0), &layout, &key, &metric))
        return;
    // One add writes the table and stamps the index.
    setenv("OBRAN_VLM_ROOT", work_dir.c_str(), 1);
    setenv("OBRAN_VLM_USER", user, 1);
    const int32_t values[1] = {17};
    if (vlm_store_measure(metric.c_str(), key, 0, 1, values) != 0) {
        state.SkipWithError("vlm_store_measure failed");
        return;
    }
    const std::string keys_name = layout.index_name.substr(0, layout.index_name.size() - 4) + ".keys";
    const int index_fd = open(layout.index_name.c_str(), O_RDONLY | O_CLOEXEC);
    const int keys_fd = open(keys_name.c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char bytes[VLM_KEYS_HEADER_SIZE];
    vlm_keys_header header;
    struct stat index;
    if (index_fd < 0 || keys_fd < 0 || pread(keys_fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes) ||
        !vlm_decode_keys_header(bytes, &header) || fstat(index_fd, &index) != 0) {
        state.SkipWithError("no key table written by the add");
    } else {
        for (auto _ : state) {
            if (!vlm_keys_index_untouched(header, index_fd, index)) {
                state.SkipWithError("the table written by the add is not trusted");
                break;
            }
        }
    }
    if (index_fd >= 0)
        close(index_fd);
    if (keys_fd >= 0)
        close(keys_fd);
    state.counters["index_entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_KeyTableTrust)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Removes the temporary directory and every store in it.
void remove_work_dir()
{
    if (DIR *dir = opendir(work_dir.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                unlink((work_dir + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }
    rmdir(work_dir.c_str());
}

}  // namespace

int main(int argc, char **argv)
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vlm_micro_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("vlm_store_bench: mkdtemp");
        return 2;
    }
    work_dir = pattern;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        remove_work_dir();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_work_dir();
    return 0;
}
