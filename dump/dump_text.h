// Small text helpers shared by vlm_dump's commands.
#ifndef VLM_DUMP_DUMP_TEXT_H
#define VLM_DUMP_DUMP_TEXT_H

#include <QString>
#include <string>

// text (a file or store name in the local 8-bit encoding) as a QString, for
// filling a message.
QString dump_local_text(const std::string &text);

// True when text is longer than ending and ends with it: a name made of the
// ending alone does not count.
bool dump_ends_with(const std::string &text, const char *ending);

#endif
