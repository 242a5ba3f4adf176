/*
 * Turns a std::string in the local 8-bit encoding into a QString.
 */
#include "dump/dump_text.h"

#include "app/console_output.h"

QString dump_local_text(const std::string &text)
{
    return vlm_local_text(text.data(), static_cast<qsizetype>(text.size()));
}
