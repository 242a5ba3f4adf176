// Summaries of a store's records: per UTC period (--every=1d) or per file
// key (--by=file), for each value position the count, lowest, mean,
// highest and last value (and, per period, the last running total).
//
// The selected records (time filters, --file, --last apply first) are read
// once, as a stream; memory grows with the number of periods or keys, never
// with the number of records. Sums are kept in 64 bits: a store's 32-bit
// offsets bound it to fewer than 2^28 records, so no sum can overflow.
//
// The mean is written as a decimal with three digits after the point,
// rounded half away from zero from the exact quotient (dump_mean_text); CSV
// and JSON also give the exact sum, so that the mean can be had exactly.
//
// Table columns (count 1, no labels):
//   period                      count   value1_min     value1_mean   value1_max  value1_last       total1
//   file or key                 count   value1_min     value1_mean   value1_max  value1_last
// CSV: period,count,value1_min,value1_mean,value1_max,value1_last,value1_sum,total1
//      key,name,count,value1_min,value1_mean,value1_max,value1_last,value1_sum
// JSON: {"period":"...","count":3,"values":[{"min":1,"mean":4.333,"max":7,"last":1,"sum":13,"total":4}]}
//       {"key":"0x...","name":"src/a.c","count":3,"values":[{"min":...,"sum":13}]}
// With labels the value names are the labels, and JSON's "values" is an
// object keyed by them.
#ifndef VLM_DUMP_RECORD_SUMMARY_H
#define VLM_DUMP_RECORD_SUMMARY_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dump/dump_format.h"

struct dump_options;
#include "dump/dump_status.h"
#include "dump/period_buckets.h"
#include "dump/store_selection.h"
#include "dump/summary_sort.h"
#include "dump/value_labels.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"

// One line per period that holds a selected record, oldest first.
dump_status dump_show_periods(const store_file_names &files, const vlm_record_selection &selection,
                              const dump_period &period, dump_format format, const dump_value_labels *labels);

// For a chart of the periods: one record (store_format.h's words) per
// period that holds a selected record, oldest first, in *records: the
// period's first second (no earlier than the first 32-bit time) as its
// time, key 0, and for each value its mean (rounded to the nearest
// integer) and the period's last running total. DUMP_FAILURE after a
// reported read failure.
dump_status dump_period_records(const store_file_names &files, const vlm_record_selection &selection,
                                const dump_period &period, std::vector<int32_t> *records);

// One line per file key that has a selected record, heaviest first by sort
// on the first value (a store without values: by count), ties in the order
// of the name shown (the key's name, else its key) and then of the key;
// only the first top lines when top is not 0. names (may be null) names the
// keys.
dump_status dump_show_file_summary(const store_file_names &files, const vlm_record_selection &selection,
                                   dump_sort_key sort, uint64_t top, dump_format format, const vlm_names *names,
                                   const dump_value_labels *labels);

// The keys of the files dump_show_file_summary lists, in its order, at most
// top of them (0: all), in *keys. DUMP_FAILURE after a reported read failure.
dump_status dump_heaviest_files(const store_file_names &files, const vlm_record_selection &selection, dump_sort_key sort,
                                uint64_t top, const vlm_names *names, std::vector<uint32_t> *keys);

#endif
