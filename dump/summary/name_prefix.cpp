#include "dump/summary/name_prefix.h"

#include <cstring>

std::string dump_common_directory(const std::vector<const char *> &names)
{
    if (names.size() < 2)
        return std::string();
    // The prefix shared by all, then cut back to its last '/': a name's last
    // component is never part of it, since a slash ends the prefix.
    size_t length = strlen(names[0]);
    for (size_t n = 1; n < names.size(); ++n) {
        size_t same = 0;
        while (same < length && names[n][same] != '\0' && names[n][same] == names[0][same])
            ++same;
        length = same;
    }
    while (length > 0 && names[0][length - 1] != '/')
        --length;
    // A name that is the prefix itself ("src/" beside "src/a.c") would be
    // left empty: keep the prefix up to the slash before.
    for (bool cut = true; cut && length > 0;) {
        cut = false;
        for (const char *name : names) {
            if (name[length] == '\0') {
                do
                    --length;
                while (length > 0 && names[0][length - 1] != '/');
                cut = true;
                break;
            }
        }
    }
    return std::string(names[0], length);
}
