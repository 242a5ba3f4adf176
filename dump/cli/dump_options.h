// Command line of vlm_dump, read by Qt's command line parser.
//
//   vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] [what] [format] [filters] [--local]
//   vlm_dump -metric=METRIC_ID --every=PERIOD | --by=file [--top=N] [--sort=STAT[:VALUE]] [--spark] [format] [filters]
//   vlm_dump -metric=METRIC_ID --openmetrics | --influx [--precision=UNIT] [filters]
//   vlm_dump -metric=METRIC_ID --latest --openmetrics [--textfile=DIR] [--file=NAME]
//   vlm_dump -metric=METRIC_ID --set-labels=A,B,...
//   vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] --import=FILE.csv
//   vlm_dump -metric=METRIC_ID ... | PATH.vlm --ship=URL --to=prometheus|influxdb [--state=DIR] [--batch=N] [--timeout=N] [--quiet]
//   vlm_dump --ship=URL --to=prometheus|influxdb [--state=DIR] [--batch=N] [--timeout=N] [--quiet]   (every store of the root)
//   vlm_dump PATH.vlm|PATH.idx [what] [format] [filters] [--local]
//   vlm_dump --list [format] [--local]
//   vlm_dump [-metric=METRIC_ID ... | PATH.vlm|PATH.idx] --key-of=NAME
//   vlm_dump --help | --version
//
// Every option may be written with one dash or two. An option with a value
// takes it after '=' in the same argument (-metric=m) or as the next
// argument (-metric m); a later one replaces an earlier one. An argument
// that does not begin with '-', a lone "-", and every argument after "--"
// name a store file. Values point into the argument vector, byte for byte.
// --since and --until take the times of time_text.h (dump_parse_time_bound),
// relative times counted from the clock at parse time, dates and times
// without a zone local with --local; --since after --until is refused.
// --before and --after take the ranges of time_range.h.
#ifndef VLM_DUMP_OPTIONS_H
#define VLM_DUMP_OPTIONS_H

#include <QString>
#include <cstdint>
#include <vector>

#include "dump/chart/chart_limits.h"
#include "dump/export/export_request.h"
#include "dump/export/influx_points.h"
#include "dump/ship/engine_kind.h"
#include "dump/summary/period_buckets.h"
#include "dump/summary/summary_sort.h"
#include "dump/text/dump_format.h"
#include "dump/text/time_range.h"

enum dump_mode {
    DUMP_MODE_RECORDS,  // the records, oldest first (default)
    DUMP_MODE_LATEST,   // --latest: each key's latest record, from the index
    DUMP_MODE_LIST,     // --list: every store under the root
    DUMP_MODE_CHECK,    // --check
    DUMP_MODE_REPAIR,   // --repair
    DUMP_MODE_SVG,      // --svg=FILE
    DUMP_MODE_HELP,     // --help
    DUMP_MODE_VERSION,  // --version
    DUMP_MODE_SET_LABELS,  // --set-labels=LABELS: store the value labels
    DUMP_MODE_IMPORT,   // --import=FILE: a new store from a CSV file of vlm_dump's own
    DUMP_MODE_KEY_OF,   // --key-of=NAME: the key of a file name (and, with a store, who shares it)
    DUMP_MODE_SHIP,     // --ship=URL: the records not yet shipped, to a time-series engine
    DUMP_MODE_BUILDS,   // --builds: the runs of records separated by a quiet gap
    DUMP_MODE_HTML,     // --html=FILE: a report of one store, or of every store of the root
};

struct dump_options {
    dump_mode mode = DUMP_MODE_RECORDS;
    dump_format format = DUMP_FORMAT_TABLE;
    dump_export export_format = DUMP_EXPORT_NONE;  // --openmetrics, --influx (not with --csv or --json)
    const char *metric = nullptr;      // -metric=; null when absent
    const char *user = nullptr;        // -user=; null: resolved as the store does
    int count = -1;                    // -count=; -1 when absent
    const char *store_path = nullptr;  // a .vlm or .idx path; null when absent
    const char *file_name = nullptr;   // --file=; null when absent
    const char *names_list = nullptr;  // --names=FILE ("-": standard input); null when absent
    const char *svg_name = nullptr;    // --svg= ("-": the standard output)
    const char *html_name = nullptr;   // --html= ("-": the standard output)
    const char *chart_title = nullptr; // --title=TEXT; null when absent
    int chart_width = DUMP_CHART_DEFAULT_WIDTH;  // --size=WxH, 200x150 to 10000x10000
    int chart_height = DUMP_CHART_DEFAULT_HEIGHT;
    std::vector<int> chart_values;     // --values=1,3: 1-based positions, in order; empty when absent
    bool has_last = false;
    uint64_t last = 0;                 // --last=K
    bool has_since = false;
    int64_t since = 0;                 // --since=TIME, inclusive
    bool has_until = false;
    int64_t until = 0;                 // --until=TIME, inclusive (a date alone: to its last second)
    bool wait = false;                 // --wait: --repair waits for a live lock
    bool recompute_totals = false;     // --recompute-totals: --repair rewrites wrong totals
    bool break_lock = false;           // --break-lock: --repair breaks a lock that cannot be judged
    bool local_times = false;          // --local: times shown in the local time zone
    const char *labels = nullptr;      // --labels=; null when absent
    const char *set_labels = nullptr;  // --set-labels= ("": remove the stored labels)
    bool has_every = false;
    dump_period every;                 // --every=PERIOD: a summary per period
    bool by_file = false;              // --by=file: a summary per file
    bool has_top = false;
    uint64_t top = 0;                  // --top=N, with --by=file
    dump_sort_key sort = DUMP_SORT_MAX;  // --sort=STAT[:VALUE], with --by=file: STAT
    const char *sort_value = nullptr;    // --sort's VALUE (a position from 1 or a name); null: the first value
    bool spark = false;                  // --spark: a sparkline column in --every and --by=file tables
    const char *import_name = nullptr;   // --import=FILE ("-": the standard input)
    const char *key_of = nullptr;        // --key-of=NAME
    dump_influx_precision influx_precision = DUMP_INFLUX_SECONDS;  // --precision=UNIT, with --influx
    const char *textfile_dir = nullptr;  // --textfile=DIR, with --latest --openmetrics; null when absent
    const char *ship_url = nullptr;      // --ship=URL
    dump_engine ship_engine = DUMP_ENGINE_PROMETHEUS;  // --to=prometheus|influxdb, with --ship
    const char *state_dir = nullptr;     // --state=DIR, with --ship; null: .vlm-ship beside the store
    uint64_t batch_points = 0;           // --batch=N, with --ship; 0: the engine's default
    bool quiet = false;                  // --quiet, with --ship: nothing printed on success
    uint64_t timeout_seconds = 30;       // --timeout=N[s], with --ship: the longest wait for one answer
    // Builds and the comparison of two ranges of records.
    int64_t build_gap = 600;             // --gap=DURATION: a quiet time longer than this ends a build
    bool has_before = false;
    dump_time_range before;              // --before=RANGE: the records of reference
    bool has_after = false;
    dump_time_range after;               // --after=RANGE: the records compared with them
};

#endif
