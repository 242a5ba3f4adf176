/*
 * Writes a benchmark store directly. make_keys chooses the index keys, with the target's key last.
 * bench_write_store then streams records through a word_writer, tracking each key's latest record
 * offset and latest values. It writes one index entry per key from those offsets. Each running
 * total is the sum of every key's latest value, updated by swapping out the value a key replaces.
 * Both streams are closed explicitly so that a failing close is reported like a failing write.
 */
#include "bench/store_builder.h"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/coding.h"
#include "store/store_format.h"
#include "store/vlm_store.h"

namespace {

struct file_closer {
    void operator()(FILE *f) const
    {
        if (f != nullptr)
            fclose(f);
    }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

// The keys of the store in index order: layout.keys - 1 distinct generated
// keys, then the target's key.
int make_keys(const bench_store_layout &layout, std::vector<uint32_t> *keys, std::string *error)
{
    uint32_t target = 0;
    if (bench_target_key(layout, &target) != 0) {
        *error = "cannot key the target name";
        return 1;
    }
    // Seeding the set with the target's key skips any generated name that collides with it, so the
    // target's key appears once, at the end.
    std::unordered_set<uint32_t> taken{target};
    keys->clear();
    keys->reserve(static_cast<size_t>(layout.keys));
    char name[64];
    // Stops once layout.keys - 1 keys are held; colliding names are skipped, so n can pass that
    // count. With layout.keys == 1 the loop never runs and only the target is kept.
    for (long n = 0; static_cast<long>(keys->size()) + 1 < layout.keys; ++n) {
        snprintf(name, sizeof name, "src/file_%ld.c", n);
        uint32_t key = 0;
        if (vlm_file_key(name, &key) != 0) {
            *error = "cannot key a generated name";
            return 1;
        }
        if (taken.insert(key).second)
            keys->push_back(key);
    }
    keys->push_back(target);
    return 0;
}

// Buffers little-endian words and writes them out in large blocks.
struct word_writer {
    FILE *stream;
    std::vector<unsigned char> buffer;
    bool ok = true;

    explicit word_writer(FILE *s) : stream(s) { buffer.reserve(1 << 20); }
    void put(uint32_t word)
    {
        unsigned char bytes[VLM_WORD_SIZE];
        vlm_put_le32(bytes, word);
        buffer.insert(buffer.end(), bytes, bytes + VLM_WORD_SIZE);
        if (buffer.size() >= (1 << 20))
            flush();
    }
    void flush()
    {
        // A failed write only clears ok; the caller checks ok after closing the files.
        if (!buffer.empty() && fwrite(buffer.data(), 1, buffer.size(), stream) != buffer.size())
            ok = false;
        buffer.clear();
    }
};

}  // namespace

int bench_target_key(const bench_store_layout &layout, uint32_t *key)
{
    return vlm_file_key(layout.target_name.c_str(), key);
}

int bench_write_store(const bench_store_layout &layout, std::string *error)
{
    // At least one record per key guarantees that the first KEYS records give every index entry a
    // real offset.
    if (layout.keys < 1 || layout.records < layout.keys || layout.count < 0) {
        *error = "a store needs at least one key and one record per key";
        return 1;
    }
    std::vector<uint32_t> keys;
    if (make_keys(layout, &keys, error) != 0)
        return 1;

    file_ptr db(fopen(layout.db_name.c_str(), "wb"));
    file_ptr index(fopen(layout.index_name.c_str(), "wb"));
    if (!db || !index) {
        *error = "cannot create the store files";
        return 1;
    }

    // Records 0 .. keys-1 introduce the keys in index order; the rest cycle
    // through them, so that the target's key also owns the last record.
    const size_t count = static_cast<size_t>(layout.count);
    const uint64_t record_size = vlm_record_size(layout.count);
    std::vector<uint32_t> latest_offset(keys.size(), 0);
    std::vector<uint32_t> latest_value(keys.size() * count, 0);  // key k's value i at k * count + i
    std::vector<uint32_t> totals(count, 0);
    word_writer out(db.get());
    size_t k = 0;
    long cycled = 0;  // records after the first KEYS ones that took the next key
    // One second before first_time, because the first record that is not a repeat adds one.
    int64_t time = static_cast<int64_t>(layout.first_time) - 1;
    for (long r = 0; r < layout.records; ++r) {
        // A repeat keeps k and time from the record before. For example, with keys 2 and
        // same_second_every 3, record 2 repeats key 1 in record 1's second. Repeats never fall in
        // the first KEYS records or on the last record.
        const bool again = layout.same_second_every > 0 && r >= layout.keys && r < layout.records - 1 &&
                           r % layout.same_second_every == layout.same_second_every - 1;
        if (!again) {
            // cycled advances only on non-repeated records, so the cycle resumes where it stopped.
            k = static_cast<size_t>(r < layout.keys ? r : cycled++ % layout.keys);
            ++time;
        }
        // The last record always goes to the target's key, whatever the cycle gave.
        if (r == layout.records - 1)
            k = keys.size() - 1;
        const uint64_t offset = static_cast<uint64_t>(r) * record_size;
        // Index entries hold 32-bit offsets and records hold 32-bit times.
        if (offset > UINT32_MAX || time > INT32_MAX) {
            *error = "the database would pass 4 GiB or its times 2038";
            return 1;
        }
        out.put(static_cast<uint32_t>(time));
        out.put(keys[k]);
        for (size_t i = 0; i < count; ++i) {
            // Small deterministic values; sums wrap at 32 bits as in the store.
            const uint32_t value = static_cast<uint32_t>((r * 37 + static_cast<long>(i) * 11) % 1000);
            uint32_t &latest = latest_value[k * count + i];
            // Unsigned arithmetic wraps, so adding the new value and subtracting the replaced one
            // keeps the sum exact modulo 2^32.
            totals[i] = totals[i] + value - latest;
            latest = value;
            out.put(value);
            out.put(totals[i]);
        }
        latest_offset[k] = static_cast<uint32_t>(offset);
    }
    out.flush();

    word_writer entries(index.get());
    for (size_t k = 0; k < keys.size(); ++k) {
        entries.put(keys[k]);
        entries.put(latest_offset[k]);
    }
    entries.flush();

    // release() takes the streams out of their unique_ptrs, so fclose's result can be checked and
    // the deleters do not close them again.
    const bool closed = fclose(db.release()) == 0 && fclose(index.release()) == 0;
    if (!out.ok || !entries.ok || !closed) {
        *error = "cannot write the store files";
        return 1;
    }
    return 0;
}
