// Fuzz target: one measure added to a store whose index and database files
// hold arbitrary bytes. Whatever the files held, the add either fails with a
// report or leaves whole records and entries, with the new record last and
// the key's entry pointing at it.
//
// Input: count (1 byte: 0..3 in its low bits; bit 2 writes the index over
// its old bytes instead of anew), key (4), value (4), index length (2), then
// the index bytes and the database bytes. The key table is left from the
// input before, as a table is when an index is put back by hand.
#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "store/coding.h"
#include "store/store_writer.h"
#include "store/store_format.h"

namespace {

std::string directory;
std::string db_name, index_name;

uint32_t get32(const uint8_t *p)
{
    return vlm_get_le32(p);
}

// Writes the file anew (removed first, so it may get a freed inode number
// back) or, in_place, over its old bytes (the same inode).
void write_file(const std::string &name, const uint8_t *data, size_t size, bool create, bool in_place = false)
{
    if (!in_place || !create)
        unlink(name.c_str());
    if (!create)
        return;
    FILE *f = fopen(name.c_str(), "wb");
    if (size > 0)
        fwrite(data, 1, size, f);
    fclose(f);
}

std::string read_file(const std::string &name)
{
    std::string bytes;
    FILE *f = fopen(name.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char pattern[] = "/tmp/vlm-fuzz-XXXXXX";
    directory = mkdtemp(pattern);
    db_name = directory + "/f.vlm";
    index_name = directory + "/f.idx";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 11)
        return 0;
    const int count = data[0] % 4;
    const uint32_t key = get32(data + 1);
    const int32_t value = static_cast<int32_t>(get32(data + 5));
    size_t index_size = static_cast<size_t>(data[9]) | static_cast<size_t>(data[10]) << 8;
    const uint8_t *rest = data + 11;
    size_t rest_size = size - 11;
    // An index length of 0xFFFF means no index file; a database is absent
    // when nothing follows the index.
    const bool has_index = index_size != 0xFFFF;
    if (!has_index)
        index_size = 0;
    if (index_size > rest_size)
        index_size = rest_size;
    write_file(index_name, rest, index_size, has_index, (data[0] & 4) != 0);
    write_file(db_name, rest + index_size, rest_size - index_size, rest_size > index_size);

    int32_t pairs[6];
    for (int i = 0; i < count; ++i)
        pairs[2 * i] = pairs[2 * i + 1] = value;
    const int status = vlm_add_to_store(db_name.c_str(), index_name.c_str(), 7, key, count, pairs);
    if (status != 0)
        return 0;

    const std::string db = read_file(db_name);
    const std::string index = read_file(index_name);
    const size_t record_size = vlm_record_size(count);
    if (db.size() < record_size || db.size() % record_size != 0 || index.size() % VLM_INDEX_ENTRY_SIZE != 0)
        abort();
    const size_t last = db.size() - record_size;
    const uint8_t *record = reinterpret_cast<const uint8_t *>(db.data()) + last;
    if (get32(record) != 7 || get32(record + 4) != key)
        abort();
    for (int i = 0; i < count; ++i)
        if (static_cast<int32_t>(get32(record + 8 + 8 * i)) != value)
            abort();
    for (size_t e = 0; e < index.size(); e += VLM_INDEX_ENTRY_SIZE) {
        const uint8_t *entry = reinterpret_cast<const uint8_t *>(index.data()) + e;
        if (get32(entry) == key) {
            if (get32(entry + 4) != last)
                abort();
            return 0;
        }
    }
    abort();  // the key has no entry
}
