// Small text helpers shared by vlm_dump's commands.
#ifndef VLM_DUMP_DUMP_TEXT_H
#define VLM_DUMP_DUMP_TEXT_H

#include <QString>
#include <string>

// text (a file or store name in the local 8-bit encoding) as a QString, for
// filling a message.
QString dump_local_text(const std::string &text);

#endif
