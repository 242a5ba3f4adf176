// What the last add of this process came to, kept for
// vlm_last_measure_stored (vlm_store.h). Every entry point records "not
// stored" as it starts, so that an add that fails before its transaction
// (a name too long for a key, no memory for the values) never reports the
// previous add's measure as its own.
#ifndef VLM_STORE_ADD_OUTCOME_H
#define VLM_STORE_ADD_OUTCOME_H

// Records whether the add under way has stored its measure.
void vlm_note_measure_stored(bool stored);

#endif
