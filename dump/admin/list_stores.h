// --list: every store under the store root, one line each.
#ifndef VLM_DUMP_STORE_LISTING_H
#define VLM_DUMP_STORE_LISTING_H

#include "dump/text/dump_format.h"
#include "dump/text/dump_status.h"

// Writes, in format, the metric, user, count, whole records, index entries,
// first and last time stamps and both file sizes of every store directly in
// OBRAN_VLM_ROOT, on the standard output stream. A store name is split into
// metric and user at its last dot before the count (login names hold no
// dot; metric identifiers may). Reports failures; DUMP_OK or DUMP_FAILURE.
dump_status dump_list_stores(dump_format format);

#endif
