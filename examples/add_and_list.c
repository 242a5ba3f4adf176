/* Adds one measure to a Velmora store through libvelmora, reads the store
 * back and lists the stores of its root: a C99 program of the C interface.
 *
 *   add_and_list [-wait=MS] METRIC TIME VALUE...
 *
 * The store is the one vlm_add would use: root OBRAN_VLM_ROOT, user
 * OBRAN_VLM_USER or the login name. TIME is seconds since 1970 (0: now);
 * the measure is keyed by the file name "src/example.c". A store another
 * process is adding to is waited for at most MS milliseconds (default 5000).
 *
 * Prints one line per record of the store, oldest first,
 * "<time> <key> <name> <value>/<running total>...", then one line per store
 * of the root, "store <metric> <user> <count>". Exit status 0, 2 for a bad
 * command line, else the velmora_status of the call that failed, after its
 * name and velmora_error_text() on the standard error stream.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <velmora/velmora.h>

static int failed(const char *call, int32_t status)
{
    fprintf(stderr, "%s: status %d\n%s", call, (int)status, velmora_error_text());
    return (int)status;
}

static int32_t print_store(void *context, const char *metric, const char *user, int32_t count)
{
    (void)context;
    printf("store %s %s %d\n", metric, user, (int)count);
    return 0; /* go on with the next store */
}

int main(int argc, char **argv)
{
    int32_t wait_ms = 5000;
    int first = 1;
    if (argc > 1 && strncmp(argv[1], "-wait=", 6) == 0) {
        wait_ms = (int32_t)strtol(argv[1] + 6, NULL, 10);
        first = 2;
    }
    const int32_t count = (int32_t)(argc - first - 2);
    if (count < 1 || count > VELMORA_MAX_VALUES) {
        fprintf(stderr, "usage: add_and_list [-wait=MS] METRIC TIME VALUE...\n");
        return 2;
    }
    const char *metric = argv[first];
    const int64_t time = strtoll(argv[first + 1], NULL, 10);
    int32_t values[VELMORA_MAX_VALUES];
    for (int32_t i = 0; i < count; ++i)
        values[i] = (int32_t)strtol(argv[first + 2 + i], NULL, 10);

    /* Null root and user: OBRAN_VLM_ROOT, and OBRAN_VLM_USER or the login name. */
    int32_t status = velmora_add(NULL, metric, NULL, "src/example.c", time, count, values, wait_ms);
    if (status != VELMORA_OK)
        return failed("velmora_add", status);

    velmora_reader *reader = NULL;
    status = velmora_open(NULL, metric, NULL, count, &reader);
    if (status != VELMORA_OK)
        return failed("velmora_open", status);
    velmora_record record;
    while ((status = velmora_next(reader, &record)) == VELMORA_OK) {
        printf("%lld %08x %s", (long long)record.time, (unsigned)record.key,
               record.name != NULL ? record.name : "-");
        for (int32_t i = 0; i < record.count; ++i)
            printf(" %d/%d", (int)record.values[i], (int)record.totals[i]);
        printf("\n");
    }
    velmora_close(reader);
    if (status != VELMORA_END)
        return failed("velmora_next", status);

    status = velmora_list(NULL, print_store, NULL);
    if (status != VELMORA_OK)
        return failed("velmora_list", status);
    return 0;
}
