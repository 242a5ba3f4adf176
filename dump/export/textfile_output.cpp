/*
 * Names a store's file in a collector's textfile directory, joins it to the directory and replaces
 * the file whole. dump_replace_textfile hands the text to dump_output_write in published mode; a
 * nonzero reason is reported with the target path and turned into DUMP_FAILURE.
 */
#include "dump/export/textfile_output.h"

#include "dump/text/output_file.h"
#include "dump/text/say.h"
#include "printer/console_output.h"

namespace {

void report_failure(const std::string &target, int reason)
{
    vlm_report_error(dump_say(VLM_TR("Dump", "Unable to write %1: %2 (the file there, if any, is left as it was)",
                                     "%1 is a file name; %2 a system message"),
                              {vlm_bytes_arg(target.c_str()), dump_output_reason(reason)}));
}

}  // namespace

std::string dump_textfile_name(const std::string &family, const std::string &user)
{
    std::string name = "vlm_" + family + "_";
    // The test runs byte by byte, so each byte of a multibyte UTF-8 character becomes its own '_':
    // a two-byte "é" gives "__".
    for (const char c : user) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-';
        name += kept ? c : '_';
    }
    return name + ".prom";
}

std::string dump_textfile_path(const std::string &dir, const std::string &name)
{
    return (dir.empty() || dir.back() == '/' ? dir : dir + "/") + name;
}

dump_status dump_replace_textfile(const std::string &dir, const std::string &name, const std::string &text)
{
    const std::string target = dump_textfile_path(dir, name);
    // Zero means the file was replaced; any other value is a reason that dump_output_reason turns
    // into the system message.
    const int reason = dump_output_write(target, text, DUMP_OUTPUT_PUBLISHED);
    if (reason != 0) {
        report_failure(target, reason);
        return DUMP_FAILURE;
    }
    return DUMP_OK;
}
