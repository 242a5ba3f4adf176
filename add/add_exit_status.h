// The exit status of a vlm_add run that reached the store.
//
// By default a store failure is reported and the run still ends with 0, so
// that a build step never fails because of its measure. A CI job that wants
// to notice lost measures sets OBRAN_VLM_STRICT=1.
#ifndef VLM_ADD_ADD_EXIT_STATUS_H
#define VLM_ADD_ADD_EXIT_STATUS_H

enum {
    VLM_EXIT_NOT_STORED = 2,  // strict mode only: the measure was not stored
};

// 0 when store_status is 0, or when stored says that the measure is in the
// store all the same (only releasing the lock failed: a retry would store it
// twice); otherwise VLM_EXIT_NOT_STORED when the
// environment variable OBRAN_VLM_STRICT is exactly "1", else 0. Any other
// value ("0", "", "yes", " 1", "true") leaves strict mode off. The variable
// is read on each call.
int vlm_add_exit_status(int store_status, bool stored);

#endif
