#include "dump/dump_text.h"

QString dump_local_text(const std::string &text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<int>(text.size()));
}
