// vlm_dump --builds: the builds of a store (build_runs.h), oldest first,
// on the standard output stream.
//
//   table: build  start  end  records  files   (times as the run shows them)
//   CSV:   build,start,end,records,files
//   JSON:  [{"build":1,"start":"...","end":"...","records":940,"files":470}]
#ifndef VLM_DUMP_BUILD_LISTING_H
#define VLM_DUMP_BUILD_LISTING_H

#include <vector>

#include "dump/compare/build_runs.h"
#include "dump/text/dump_format.h"
#include "dump/text/dump_status.h"

// Writes builds in format. DUMP_FAILURE after a reported write failure.
dump_status dump_show_builds(const std::vector<dump_build> &builds, dump_format format);

#endif
