// The time-series engines --ship sends to (--to=prometheus|influxdb), on
// their own so that the command line names one without the senders. The
// values are stored in the cursor (ship_cursor.h): never renumber them.
#ifndef VLM_DUMP_ENGINE_KIND_H
#define VLM_DUMP_ENGINE_KIND_H

enum dump_engine {
    DUMP_ENGINE_PROMETHEUS,
    DUMP_ENGINE_INFLUXDB,
};

#endif
