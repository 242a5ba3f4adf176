// What a --ship run is asked to do: the destination and the few choices
// that shape the run, taken from the command line by the caller
// (dump/cli/ship_request_of.h) so that the ship room needs nothing else of it.
// Texts are not owned: they point into the argument vector, byte for byte.
#ifndef VLM_DUMP_SHIP_REQUEST_H
#define VLM_DUMP_SHIP_REQUEST_H

#include <cstdint>

#include "dump/ship/engine_kind.h"

struct dump_ship_request {
    const char *url = nullptr;        // --ship=URL, as the user gave it (dump_ship_url checks it)
    dump_engine engine = DUMP_ENGINE_PROMETHEUS;  // --to=
    const char *metric = nullptr;     // -metric=; null: read back from the store's file names
    const char *user = nullptr;       // -user= with -metric; null: the user the store resolves
    const char *state_dir = nullptr;  // --state=DIR; null: .vlm-ship beside the store's files
    uint64_t batch_points = 0;        // --batch=N; 0: the engine's default (ship_batches.h)
    uint64_t timeout_seconds = 30;    // --timeout=N: the longest wait for one answer
    bool has_since = false;
    int64_t since = 0;                // --since=TIME: where a cursor without a position starts
    bool quiet = false;               // --quiet: nothing printed on success
};

#endif
