// What the store's last failure was, as a value beside the message that
// reported it, so that a caller (the C library) learns what happened
// without reading the message's words.
//
// The store keeps one outcome per process (the store is single-threaded;
// the C library calls it under one mutex). A caller clears it before it
// calls the store; each place that reports a failure of a kind named below
// notes that kind as it reports it. The first kind noted since the clear
// stays: a later message of the same call is a consequence, not the cause.
// A failure that the store reports without noting a kind is a store error.
// Nothing here prints, and the store's 0/1 returns and messages are as they
// were.
#ifndef VLM_STORE_STORE_OUTCOME_H
#define VLM_STORE_STORE_OUTCOME_H

enum vlm_outcome {
    VLM_OUTCOME_OK = 0,       // nothing noted
    VLM_OUTCOME_NO_ROOT,      // OBRAN_VLM_ROOT (or the root given) not set or not there
    VLM_OUTCOME_NOT_FOUND,    // a store file to read is missing
    VLM_OUTCOME_NOT_REGULAR,  // a store file is a FIFO, socket or device
    VLM_OUTCOME_BUSY,         // gave up waiting for another run's lock
    VLM_OUTCOME_NO_MEMORY,    // an allocation failed
    VLM_OUTCOME_STORE_ERROR,  // any other failure of the store
};

// Forgets the noted outcome; a caller does this before each call whose
// failure it wants to tell apart.
void vlm_clear_outcome();

// Notes outcome (not VLM_OUTCOME_OK) unless a kind is noted already since
// the last clear.
void vlm_note_outcome(vlm_outcome outcome);

// What a call that failed came to: the noted outcome, or
// VLM_OUTCOME_STORE_ERROR when the failure noted no kind of its own.
vlm_outcome vlm_failure_outcome();

#endif
