/*
 * Keeps one process-wide outcome: the first kind noted after a clear wins, and a failure that
 * noted none reads as a store error.
 */
#include "store/store_outcome.h"

namespace {

vlm_outcome noted = VLM_OUTCOME_OK;

}  // namespace

void vlm_clear_outcome()
{
    noted = VLM_OUTCOME_OK;
}

void vlm_note_outcome(vlm_outcome outcome)
{
    if (noted == VLM_OUTCOME_OK)
        noted = outcome;
}

vlm_outcome vlm_failure_outcome()
{
    return noted != VLM_OUTCOME_OK ? noted : VLM_OUTCOME_STORE_ERROR;
}
