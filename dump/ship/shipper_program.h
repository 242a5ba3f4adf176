// vlm_dump --ship runs in a program of its own, vlm_ship, installed beside
// the printer library (lib/velmora): only it links libcurl, protobuf and
// snappy, so that every other run of vlm_dump starts without loading them.
//
// vlm_dump reads its command line as usual (errors, --help and translation
// are its own); a --ship run then replaces itself by vlm_ship with the same
// arguments and environment (KESTALDIR set by then, see default_kestaldir.h),
// which reads them again and ships. The process stays the same: its id,
// its standard streams and its exit status are the shipper's.
#ifndef VLM_DUMP_SHIPPER_PROGRAM_H
#define VLM_DUMP_SHIPPER_PROGRAM_H

#include "dump/text/dump_status.h"

// Replaces the process by vlm_ship with argv (null-terminated, as main got
// it before Qt read it). Returns only when that failed, after reporting
// why: DUMP_FAILURE.
dump_status dump_run_shipper(char **argv);

#endif
