// Writes measure stores of a chosen size directly, word by word, so that a
// benchmark can start from 10,000 records or 1,000,000 keys without running
// vlm_add that many times.
//
// The files follow the on-disk layout of store/store_format.h and are
// consistent: every index entry points at its key's latest record, the
// database ends on a record boundary, and every running total is the sum of
// each key's latest value. vlm_add therefore never takes a repair path on them.
#ifndef VLM_BENCH_STORE_BUILDER_H
#define VLM_BENCH_STORE_BUILDER_H

#include <cstdint>
#include <string>

struct bench_store_layout {
    std::string index_name;  // full path of the .idx file to write
    std::string db_name;     // full path of the .vlm file to write
    int count = 1;           // sub-values per record
    long keys = 100;         // distinct file keys (index entries)
    long records = 10000;    // records; at least keys
    // File name whose key gets the last index entry and the last record, so
    // that looking it up scans the whole index. Every other key comes from a
    // name "src/file_<n>.c", skipping names whose key is already taken.
    std::string target_name = "src/target.c";
    int32_t first_time = 1700000000;  // time stamp of record 0, +1 per record
    // 0, or N: every Nth record after the first KEYS ones is a second
    // measure of the record before it, of the same key and in the same
    // second (the time stamps then advance only on the other records).
    long same_second_every = 0;
};

// Writes both files, replacing what was there. 0 on success; 1 with a short
// description of the failing step stored in *error.
int bench_write_store(const bench_store_layout &layout, std::string *error);

// The file key of the layout's target name (as vlm_add computes it), or 1 when
// it cannot be computed.
int bench_target_key(const bench_store_layout &layout, uint32_t *key);

#endif
