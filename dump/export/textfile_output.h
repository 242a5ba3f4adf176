// A text published whole into a directory that a collector reads at any
// moment (node_exporter's textfile collector reads every "*.prom" file of
// its directory at each scrape): the text is written to a temporary beside
// its name, whose name never ends in ".prom", and renamed over it
// (output_file.h), so that a reader sees the old text or the new one, never
// a part of either.
#ifndef VLM_DUMP_TEXTFILE_OUTPUT_H
#define VLM_DUMP_TEXTFILE_OUTPUT_H

#include <string>

#include "dump/text/dump_status.h"

// The name of a store's file in a textfile directory: "vlm_" followed by
// family (an OpenMetrics metric name, which is a plain file name), '_', the
// user with every byte outside [a-zA-Z0-9_-] written '_', and ".prom":
// build_time and "ci.bot" give "vlm_build_time_ci_bot.prom".
std::string dump_textfile_name(const std::string &family, const std::string &user);

// dir/name, with no second slash when dir ends in one ("" + name when dir
// is empty).
std::string dump_textfile_path(const std::string &dir, const std::string &name);

// Replaces dir/name with text, written as output_file.h writes a file at a
// name the user gives, with mode 0644 less the umask (DUMP_OUTPUT_PUBLISHED):
// a new temporary in dir (".NAME.PID.N.tmp", which never ends in ".prom"),
// the text written and flushed to the disk, then renamed over dir/name, and
// dir flushed; a link at dir/name is followed (the temporary is then
// beside its target), a device or FIFO there written through. On any failure the temporary is removed, dir/name is
// left as it was, the failure is reported (the file and the reason) and
// DUMP_FAILURE returned.
dump_status dump_replace_textfile(const std::string &dir, const std::string &name, const std::string &text);

#endif
