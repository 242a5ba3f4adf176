// Names of a store's value positions: --labels=compile_ms,obj_bytes on the
// command line, or stored once per store in "<metric>.<user>.<count>.labels"
// beside it (--set-labels), one label per line in UTF-8, each ending in a
// line feed. Labels given on the command line win over stored ones.
//
// A label is not empty, holds no control character and no comma; labels are
// distinct, and there are at most as many as values. The positions past the
// last label keep their default names ("value3", "total3"). A value's name
// is its label; its running total's name is the label followed by "_total".
#ifndef VLM_DUMP_VALUE_LABELS_H
#define VLM_DUMP_VALUE_LABELS_H

#include <QString>
#include <string>
#include <vector>

#include "dump/read/find_stores.h"
#include "dump/text/dump_status.h"

struct dump_value_labels {
    std::vector<std::string> labels;  // the first positions' labels; may be empty
};

// Splits text at commas into labels and checks them (not the count). False
// with a translated one-line description (no line break) of the first
// problem in *problem.
bool dump_split_labels(const char *text, dump_value_labels *out, QString *problem);

// The labels file of a store: its file names' stem with ".labels".
std::string dump_labels_file(const store_file_names &files);

// The labels of the store's values: given_text (--labels=; null when
// absent) or else the store's labels file. Given labels that are wrong or
// more than files.count are reported with DUMP_USAGE; a labels file that
// cannot be read or holds wrong labels gets a warning on the standard error
// stream and is left out (default names). A missing file means no labels.
dump_status dump_resolve_labels(const store_file_names &files, const char *given_text, dump_value_labels *out);

// --set-labels=text: checks the labels (DUMP_USAGE when wrong or more than
// files.count), then has the store write them (store/value_labels_file.h);
// an empty text removes the file. Says what it did on the standard output stream; reports
// failures (DUMP_FAILURE).
dump_status dump_store_labels(const store_file_names &files, const char *text);

// The name of value position i (from 0) and of its running total.
std::string dump_value_name(const dump_value_labels *labels, int i);
std::string dump_total_name(const dump_value_labels *labels, int i);

// Whether any position has a label (labels may be null).
bool dump_has_labels(const dump_value_labels *labels);

#endif
