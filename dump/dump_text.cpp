#include "dump/dump_text.h"

#include <cstring>

QString dump_local_text(const std::string &text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<int>(text.size()));
}

bool dump_ends_with(const std::string &text, const char *ending)
{
    const size_t length = strlen(ending);
    return text.size() > length && text.compare(text.size() - length, length, ending) == 0;
}
