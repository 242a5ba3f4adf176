/* The Velmora C interface: add measures to a store, read its records back,
 * list the stores under a root, key a file name and check a store, from C99
 * or C++, through libvelmora (no Qt).
 *
 * A store is the files "<root>/<metric>.<user>.<count>.idx" and ".vlm" (and
 * the optional names catalogue ".names") that vlm_add writes; a root given as
 * null is OBRAN_VLM_ROOT, a user given as null is OBRAN_VLM_USER, else the
 * login name, as vlm_add takes them.
 *
 * Every call returns a velmora_status. Nothing is ever printed: the text
 * that vlm_add would have printed for a failure (untranslated, each line
 * framed "Kestal - Velmora: ...") is kept per thread and read back with
 * velmora_error_text(); the program prints it or not. Calls from several
 * threads are run one at a time. vlm_add's own C++ entry points, which
 * print their messages, are not part of this interface and not installed.
 */
#ifndef VELMORA_VELMORA_H
#define VELMORA_VELMORA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The most sub-values a measure holds. */
#define VELMORA_MAX_VALUES 10

/* What a call came to. */
enum velmora_status {
    VELMORA_OK = 0,
    VELMORA_END = 1,           /* velmora_next: no further record; velmora_latest: the key has none */
    VELMORA_E_ARGUMENT = 2,    /* a null pointer, a count outside 1..VELMORA_MAX_VALUES, a bad time */
    VELMORA_E_NO_ROOT = 3,     /* the root is not set or does not exist */
    VELMORA_E_NOT_FOUND = 4,   /* the store has no database file */
    VELMORA_E_NOT_REGULAR = 5, /* a store file is not a regular file (a FIFO, socket or device) */
    VELMORA_E_BUSY = 6,        /* another process held the store's lock for the whole allowed wait */
    VELMORA_E_NO_MEMORY = 7,
    VELMORA_E_STORE = 8        /* any other failure of the store: velmora_error_text() says which */
};

/* The wait of velmora_add for a store another process is adding to. */
#define VELMORA_WAIT_FOREVER (-1)

/* Adds one measure of count sub-values (1..VELMORA_MAX_VALUES) to the store
 * of metric and user under root, keyed by file_name (null: key 0) exactly as
 * passed. time is seconds since 1970 (0: now; it must fit in 32 signed bits).
 * wait_ms bounds the wait for a busy store (0: none, VELMORA_WAIT_FOREVER: no
 * bound); after it, VELMORA_E_BUSY and nothing stored. */
int32_t velmora_add(const char *root, const char *metric, const char *user, const char *file_name, int64_t time,
                    int32_t count, const int32_t *values, int32_t wait_ms);

/* One record of a store. name is the file name the store's names catalogue
 * gives for key (its first name), or null; it belongs to the reader and
 * stays valid until the reader is closed. */
typedef struct velmora_record {
    int64_t time;
    uint32_t key;
    int32_t count;
    int32_t values[VELMORA_MAX_VALUES];
    int32_t totals[VELMORA_MAX_VALUES]; /* each sub-value summed over every key's latest record */
    const char *name;
} velmora_record;

/* A store open for reading, owned by the caller until velmora_close. */
typedef struct velmora_reader velmora_reader;

/* Opens the store of metric, user and count under root for reading, without
 * its lock: the records present now are read, later ones are not. Fills
 * *reader (null after a failure). */
int32_t velmora_open(const char *root, const char *metric, const char *user, int32_t count,
                     velmora_reader **reader);

/* The next record, oldest first, into *record: VELMORA_OK, or VELMORA_END
 * after the last one. */
int32_t velmora_next(velmora_reader *reader, velmora_record *record);

/* The latest record of key into *record, in the store as it is at the call
 * (records added since the open included), as vlm_dump --latest finds it:
 * VELMORA_OK, or VELMORA_END when the store has none. An index entry of key
 * out of step with the records, or an index that cannot be read:
 * VELMORA_E_STORE, *record unchanged. Does not move velmora_next's place. */
int32_t velmora_latest(velmora_reader *reader, uint32_t key, velmora_record *record);

/* Closes reader (null: nothing done). */
void velmora_close(velmora_reader *reader);

/* Called by velmora_list for each store; a non-zero return ends the list. */
typedef int32_t (*velmora_store_visitor)(void *context, const char *metric, const char *user, int32_t count);

/* Calls visit for each store whose database or index file lies directly in
 * root (null: OBRAN_VLM_ROOT), in name order with the counts of one metric
 * and user as numbers (".9" before ".10"), each store once. A FIFO, socket,
 * device or directory at a store's name is no store. */
int32_t velmora_list(const char *root, velmora_store_visitor visit, void *context);

/* The 32-bit key that vlm_add stores for file_name, through *key. */
int32_t velmora_file_key(const char *file_name, uint32_t *key);

/* Checks the store's index and records without its lock; the number of
 * faults found through *faults (0: sound). */
int32_t velmora_check(const char *root, const char *metric, const char *user, int32_t count, uint64_t *faults);

/* What the last call of this thread would have printed, as vlm_add prints
 * it, notices of a call that succeeded included ("" when nothing); after
 * VELMORA_E_ARGUMENT, the call and the argument it refused ("Kestal -
 * Velmora: velmora_add: metric or values is null"). Valid until the
 * thread's next call. */
const char *velmora_error_text(void);

#ifdef __cplusplus
}
#endif

#endif
