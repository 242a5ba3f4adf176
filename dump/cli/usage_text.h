// The texts of vlm_dump --help and --version.
#ifndef VLM_DUMP_CLI_USAGE_TEXT_H
#define VLM_DUMP_CLI_USAGE_TEXT_H

#include <QString>

// The usage text printed by --help (translated).
QString dump_usage_text();

// The text printed by --version: the program's name and version.
QString dump_version_text();

#endif
