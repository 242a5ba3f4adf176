// The three standard descriptors of a tool, made safe before it opens files.
//
// A program started with descriptor 0, 1 or 2 closed would hand that number
// to the first file it opens, and every later message written to the
// standard error stream would land in that file (a store's index, say).
#ifndef VLM_REPORT_STANDARD_STREAMS_H
#define VLM_REPORT_STANDARD_STREAMS_H

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (for
// reading on 0, for writing on 1 and 2); open descriptors are left as they
// are. Call it first in main, before anything opens a file. Returns 0 when
// all three are open afterwards, 1 when one stays closed (no /dev/null);
// nothing is printed, since the standard error stream may be the one missing.
int vlm_open_standard_streams();

#endif
