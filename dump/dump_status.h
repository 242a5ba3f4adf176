// Exit statuses of vlm_dump.
//
//   0  done (for --check: the store is sound)
//   1  the store could not be read or written, is missing, is not a store
//      of the count given, or (--check, --repair) is not sound
//   2  the command line is wrong or incomplete: nothing was read
#ifndef VLM_DUMP_STATUS_H
#define VLM_DUMP_STATUS_H

enum dump_status {
    DUMP_OK = 0,
    DUMP_FAILURE = 1,
    DUMP_USAGE = 2,
};

#endif
