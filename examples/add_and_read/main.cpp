// Adds a measure with a time stamp of its own to a Velmora store, in-process
// through the store's library, then reads the store's records back.
//
//   add_and_read METRIC TIME VALUE...
//
// The store is the one vlm_add would use: OBRAN_VLM_ROOT, and OBRAN_VLM_USER
// or the login name. Prints one line per record of the store:
// "<time> <key> <value>/<running total> ...". Exit status 0, or 1 after a
// failure the store has reported on the standard error stream.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "store/record_reader.h"
#include "store/store_format.h"
#include "store/store_names.h"
#include "store/store_paths.h"
#include "store/vlm_store.h"

namespace {

struct listing {
    int count;
};

void print_record(void *context, const int32_t *record)
{
    const listing *l = static_cast<const listing *>(context);
    printf("%d %08x", vlm_record_time(record), vlm_record_key(record));
    for (int i = 0; i < l->count; ++i)
        printf(" %d/%d", vlm_record_value(record, i), vlm_record_total(record, i));
    printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: add_and_read METRIC TIME VALUE...\n");
        return 2;
    }
    const char *metric = argv[1];
    const int32_t time = static_cast<int32_t>(strtol(argv[2], nullptr, 10));
    std::vector<int32_t> values;
    for (int i = 3; i < argc; ++i)
        values.push_back(static_cast<int32_t>(strtol(argv[i], nullptr, 10)));
    const int count = static_cast<int>(values.size());

    // The measure, stamped with the caller's own time rather than now.
    if (vlm_add_file_array(metric, "src/example.c", time, count, values.data()) != 0)
        return 1;

    // Its store's records, oldest first.
    const char *root = vlm_store_root();
    const char *user = vlm_resolve_user();
    if (root == nullptr || user == nullptr)
        return 1;
    char *db_name = vlm_store_file_name(root, metric, user, count, VLM_DB_ENDING);
    if (db_name == nullptr)
        return 1;
    listing l = {count};
    const int status = vlm_for_each_record(db_name, count, vlm_record_selection(), print_record, &l);
    free(db_name);
    return status;
}
