/*
 * Prints a list of builds on the standard output stream as an aligned table, as CSV or as a JSON
 * array. Each row carries the build number, its start and end times in the run's shown form, its
 * record count and its distinct file count. Every format writes through one output buffer, which
 * is finished once at the end, so a write failure comes back as the returned status.
 */
#include "dump/compare/build_listing.h"

#include <climits>

#include "dump/records/record_formats.h"
#include "dump/text/output_buffer.h"
#include "dump/text/time_text.h"

namespace {

// Five is the length of the header word "build", so the numbers line up under it in the table.
const int build_width = 5;

// The buffer holds DUMP_LOCAL_TIME_LENGTH bytes, but only dump_shown_time_length() of them are
// written, so every time takes the same width.
void write_time(output_buffer *out, int64_t seconds)
{
    char text[DUMP_LOCAL_TIME_LENGTH];
    dump_format_shown_time(static_cast<int32_t>(seconds), text);
    output_bytes(out, text, static_cast<size_t>(dump_shown_time_length()));
}

// Writes the decimal form of value right-aligned in width columns, so a table column keeps a
// single edge.
void write_number(output_buffer *out, int64_t value, int width)
{
    dump_write_right_aligned(out, std::to_string(value), width);
}

}  // namespace

dump_status dump_show_builds(const std::vector<dump_build> &builds, dump_format format)
{
    output_buffer *const out = output_open_standard();
    // The header pads "start" and "end" to this width so that each one sits over its time column.
    const int time_width = dump_shown_time_length();
    switch (format) {
    case DUMP_FORMAT_TABLE:
        // "build" plus two spaces fills build_width and then the same two-space gap that the rows
        // use.
        output_text(out, "build  ");
        output_padded(out, "start", 5, time_width);
        output_text(out, "  ");
        output_padded(out, "end", 3, time_width);
        output_text(out, "  ");
        dump_write_right_aligned(out, "records", DUMP_NUMBER_WIDTH);
        output_text(out, "  ");
        dump_write_right_aligned(out, "files", DUMP_NUMBER_WIDTH);
        output_char(out, '\n');
        for (const dump_build &build : builds) {
            write_number(out, build.number, build_width);
            output_text(out, "  ");
            write_time(out, build.start);
            output_text(out, "  ");
            write_time(out, build.end);
            output_text(out, "  ");
            write_number(out, static_cast<int64_t>(build.records), DUMP_NUMBER_WIDTH);
            output_text(out, "  ");
            write_number(out, static_cast<int64_t>(build.files), DUMP_NUMBER_WIDTH);
            output_char(out, '\n');
        }
        break;
    case DUMP_FORMAT_CSV:
        output_text(out, "build,start,end,records,files\n");
        for (const dump_build &build : builds) {
            output_int(out, build.number);
            output_char(out, ',');
            write_time(out, build.start);
            output_char(out, ',');
            write_time(out, build.end);
            output_char(out, ',');
            output_int(out, static_cast<int64_t>(build.records));
            output_char(out, ',');
            output_int(out, static_cast<int64_t>(build.files));
            output_char(out, '\n');
        }
        break;
    case DUMP_FORMAT_JSON:
        // Each object goes on its own line, with a comma before every object but the first. Two
        // builds print as "[\n{...},\n{...}\n]\n", and no builds print as "[]\n".
        output_char(out, '[');
        for (size_t i = 0; i < builds.size(); ++i) {
            const dump_build &build = builds[i];
            output_text(out, i == 0 ? "\n{\"build\":" : ",\n{\"build\":");
            output_int(out, build.number);
            output_text(out, ",\"start\":\"");
            write_time(out, build.start);
            output_text(out, "\",\"end\":\"");
            write_time(out, build.end);
            output_text(out, "\",\"records\":");
            output_int(out, static_cast<int64_t>(build.records));
            output_text(out, ",\"files\":");
            output_int(out, static_cast<int64_t>(build.files));
            output_char(out, '}');
        }
        output_text(out, builds.empty() ? "]\n" : "\n]\n");
        break;
    }
    // DUMP_OK is what is returned unless finishing the buffer reports a write failure.
    return output_finish(out, DUMP_OK);
}
