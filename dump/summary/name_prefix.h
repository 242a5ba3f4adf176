// The directory that every file name of a listing lies below, so that a
// table can say it once and show each name without it.
#ifndef VLM_DUMP_NAME_PREFIX_H
#define VLM_DUMP_NAME_PREFIX_H

#include <cstddef>
#include <string>
#include <vector>

// The longest prefix of whole path components, ending in '/', that every
// name of names begins with and that leaves something after it in each
// ("src/lib/" for src/lib/a.c and src/lib/io/b.c; "" for src/a.c and
// srcx/b.c, or when names holds fewer than two names). A leading "/" or
// "./" is a component like any other.
std::string dump_common_directory(const std::vector<const char *> &names);

#endif
