// Summaries of a store's records: per UTC period (--every=1d) or per file
// key (--by=file), for each value position the count, lowest, mean,
// median, 90th and 99th percentiles, highest, last value and sum (and, per
// period, the last running total). The figures come from summary_groups.h
// (memory, exactness and the percentiles' definition are said there); this
// file writes them.
//
// The mean is written as a decimal with three digits after the point,
// rounded half away from zero from the exact quotient (dump_mean_text); the
// percentiles, exact in hundredths, with three digits too. The sum is the
// sum of the group's records; a period's total is the running total at the
// period's end (its last record's), not a sum over the period.
//
// Table columns (count 1, no labels; --spark adds value1_spark):
//   period  count  value1_min  value1_mean  value1_median  value1_p90  value1_p99  value1_max  value1_last  value1_sum  total1
//   file    count  value1_min  value1_mean  value1_median  value1_p90  value1_p99  value1_max  value1_last  value1_sum
// CSV: period,count,value1_min,value1_mean,value1_median,value1_p90,value1_p99,value1_max,value1_last,value1_sum,total1
//      key,name,count,value1_min,...,value1_sum
// JSON: {"period":"...","count":3,"values":[{"min":1,"mean":4.333,"median":5.000,"p90":6.600,"p99":6.960,
//        "max":7,"last":1,"sum":13,"total":4}]}
//       {"key":"0x...","name":"src/a.c","count":3,"values":[{"min":...,"sum":13}]}
// With labels the value names are the labels, and JSON's "values" is an
// object keyed by them.
//
// A per-file table whose named files all lie below one directory (two
// files or more; name_prefix.h) says it once in a line above the header
// ("Files in src/lib/:") and shows the names without it; CSV and JSON keep
// the full names, for the programs that read them.
#ifndef VLM_DUMP_RECORD_SUMMARY_H
#define VLM_DUMP_RECORD_SUMMARY_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dump/read/find_stores.h"
#include "dump/read/value_labels.h"
#include "dump/summary/period_buckets.h"
#include "dump/summary/summary_sort.h"
#include "dump/text/dump_format.h"
#include "dump/text/dump_status.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// How --by=file ranks the files: the statistic sort of the value at
// position (from 0; a store without values: by count).
struct dump_file_order {
    dump_sort_key sort;
    int position;
    // A statistic alone is of the first value.
    dump_file_order(dump_sort_key sort_key = DUMP_SORT_MAX, int value_position = 0)
        : sort(sort_key), position(value_position)
    {
    }
};

// One line per period that holds a selected record, oldest first; with
// spark (tables only), a column per value whose mark is the height of the
// period's mean among those of every period shown (sparkline.h), so that
// the column read downwards draws the value over the periods.
dump_status dump_show_periods(const store_file_names &files, const vlm_record_selection &selection,
                              const dump_period &period, dump_format format, const dump_value_labels *labels,
                              bool spark = false);

// For a chart of the periods: one record (store_format.h's words) per
// period that holds a selected record, oldest first, in *records: the
// period's first second (no earlier than the first 32-bit time) as its
// time, key 0, and for each value its mean (rounded to the nearest
// integer) and the period's last running total. DUMP_FAILURE after a
// reported read failure.
dump_status dump_period_records(const store_file_names &files, const vlm_record_selection &selection,
                                const dump_period &period, std::vector<int32_t> *records);

// One line per file key that has a selected record, heaviest first by
// order, ties in the order of the name shown (the key's name, else its key)
// and then of the key; only the first top lines when top is not 0. names
// (may be null) names the keys. With spark (tables only), a column per
// value: the file's values in store order in at most 16 cells, each the
// mean of its run of records, from the file's lowest cell to its highest.
dump_status dump_show_file_summary(const store_file_names &files, const vlm_record_selection &selection,
                                   const dump_file_order &order, uint64_t top, dump_format format,
                                   const vlm_names *names, const dump_value_labels *labels, bool spark = false);

// The keys of the files dump_show_file_summary lists, in its order, at most
// top of them (0: all), in *keys. DUMP_FAILURE after a reported read failure.
dump_status dump_heaviest_files(const store_file_names &files, const vlm_record_selection &selection,
                                const dump_file_order &order, uint64_t top, const vlm_names *names,
                                std::vector<uint32_t> *keys);

#endif
