// Looks up the latest record of a file in a Velmora store and checks the
// store, through libvelmora's C interface from C++.
//
//   latest_and_check METRIC COUNT FILE
//
// The store is the one vlm_add would use for METRIC and COUNT values: root
// OBRAN_VLM_ROOT, user OBRAN_VLM_USER or the login name. Prints
// "<key> <time> <value>/<running total>..." for FILE's latest record (or
// "<key> none" when the store has none), then "faults <n>" from a check of
// the whole store. Exit status 0, 2 for a bad command line, else the
// velmora_status of the call that failed, after velmora_error_text().
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <velmora/velmora.h>

namespace {

// The reader is closed whichever way the function returns.
struct reader_closer {
    void operator()(velmora_reader *reader) const { velmora_close(reader); }
};
using reader_handle = std::unique_ptr<velmora_reader, reader_closer>;

int failed(const char *call, int32_t status)
{
    std::fprintf(stderr, "%s: status %d\n%s", call, static_cast<int>(status), velmora_error_text());
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: latest_and_check METRIC COUNT FILE\n");
        return 2;
    }
    const char *metric = argv[1];
    const auto count = static_cast<int32_t>(std::strtol(argv[2], nullptr, 10));

    uint32_t key = 0;
    int32_t status = velmora_file_key(argv[3], &key);
    if (status != VELMORA_OK)
        return failed("velmora_file_key", status);

    velmora_reader *opened = nullptr;
    status = velmora_open(nullptr, metric, nullptr, count, &opened);
    if (status != VELMORA_OK)
        return failed("velmora_open", status);
    const reader_handle reader(opened);

    velmora_record record{};
    status = velmora_latest(reader.get(), key, &record);
    if (status == VELMORA_END) {
        std::printf("%08x none\n", static_cast<unsigned>(key));
    } else if (status == VELMORA_OK) {
        std::printf("%08x %lld", static_cast<unsigned>(key), static_cast<long long>(record.time));
        for (int32_t i = 0; i < record.count; ++i)
            std::printf(" %d/%d", static_cast<int>(record.values[i]), static_cast<int>(record.totals[i]));
        std::printf("\n");
    } else {
        return failed("velmora_latest", status);
    }

    uint64_t faults = 0;
    status = velmora_check(nullptr, metric, nullptr, count, &faults);
    if (status != VELMORA_OK)
        return failed("velmora_check", status);
    std::printf("faults %llu\n", static_cast<unsigned long long>(faults));
    return 0;
}
