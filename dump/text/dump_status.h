// Exit statuses of vlm_dump.
//
//   0  done (for --check: the store is sound)
//   1  the store could not be read or written, is missing, is not a store
//      of the count given, or (--check, --repair) is not sound
//   2  the command line is wrong or incomplete: nothing was read
// and for --ship, whose runs a timer or a script repeats and tells apart
// (0 and 1 keep their meaning, so that a failure to read stays 1):
//   0  records were shipped, and the cursor moved past them
//   3  nothing new to ship: the cursor stands at the end of the store
//   4  the engine refused a batch: the cursor stays before it; sending it
//      again would get the same answer
//   5  the engine could not be reached (or answered 5xx or 429) on every
//      try: the cursor stays before the batch; a later run sends it again
//   6  records were shipped, and the engine refused some for good (too old
//      for it, of a field type it does not hold, ...): they are counted and
//      named on the standard error, and the cursor moved past them as past
//      the others; a timer takes it for a success, as 0 and 3
// --ship without a store combines its stores' statuses as
// ship_every_store.h says.
#ifndef VLM_DUMP_STATUS_H
#define VLM_DUMP_STATUS_H

enum dump_status {
    DUMP_OK = 0,
    DUMP_FAILURE = 1,
    DUMP_USAGE = 2,
    DUMP_NOTHING_NEW = 3,
    DUMP_ENGINE_REFUSED = 4,
    DUMP_ENGINE_UNREACHABLE = 5,
    DUMP_SHIPPED_SOME_REFUSED = 6,
};

#endif
