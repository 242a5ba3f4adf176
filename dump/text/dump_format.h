// The shape vlm_dump prints records in, chosen by --csv and --json, for the
// writers that need only that of the options (dump_options.h).
#ifndef VLM_DUMP_DUMP_FORMAT_H
#define VLM_DUMP_DUMP_FORMAT_H

enum dump_format {
    DUMP_FORMAT_TABLE,  // aligned columns (default)
    DUMP_FORMAT_CSV,    // --csv
    DUMP_FORMAT_JSON,   // --json
};

#endif
