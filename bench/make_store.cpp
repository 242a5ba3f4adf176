// vlm_bench_make_store: writes a consistent measure store of a given size for
// the whole-process runs.
// Usage: vlm_bench_make_store BASE COUNT KEYS RECORDS TARGET_NAME
//                             [FIRST_TIME [SAME_SECOND_EVERY]]
//   writes BASE.idx and BASE.vlm (BASE is "<root>/<metric>.<user>.<COUNT>")
//   with KEYS index entries and RECORDS records; TARGET_NAME's key owns the
//   last index entry and the last record. The first record is stamped
//   FIRST_TIME (default 1700000000), each next one a second later, but
//   every SAME_SECOND_EVERY-th (default 0: none) repeats the key and second
//   of the one before it (bench/store_builder.h). Exit status 0, or 2 with a
//   message.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/store_builder.h"

int main(int argc, char **argv)
{
    if (argc < 6 || argc > 8) {
        fputs("usage: vlm_bench_make_store BASE COUNT KEYS RECORDS TARGET_NAME [FIRST_TIME [SAME_SECOND_EVERY]]\n",
              stderr);
        return 2;
    }
    bench_store_layout layout;
    const std::string base = argv[1];
    layout.index_name = base + ".idx";
    layout.db_name = base + ".vlm";
    layout.count = atoi(argv[2]);
    layout.keys = atol(argv[3]);
    layout.records = atol(argv[4]);
    layout.target_name = argv[5];
    if (argc > 6)
        layout.first_time = static_cast<int32_t>(atol(argv[6]));
    if (argc > 7)
        layout.same_second_every = atol(argv[7]);
    std::string error;
    if (bench_write_store(layout, &error) != 0) {
        fputs("vlm_bench_make_store: ", stderr);
        fputs(error.c_str(), stderr);
        fputc('\n', stderr);
        return 2;
    }
    return 0;
}
