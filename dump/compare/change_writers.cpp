/*
 * Renders a finished dump_change_report as a table, CSV or JSON on the standard output through one
 * output_buffer. dump_show_changes settles the row count and the format, then hands the report,
 * that count, the names and the labels to one writer. Each writer walks report.rows in their
 * stored order and stops after that count, so the rows shown are always the report's first ones.
 * The shared helpers (hundredths, tenths_text, p_text, time_text) make the three formats spell a
 * median, a percentage or a p-value alike. A row's presence and flag index the two word tables, so
 * their order must follow the enums of change_report.h.
 */
#include "dump/compare/change_writers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dump/read/key_names.h"
#include "dump/records/record_formats.h"
#include "dump/summary/value_percentiles.h"
#include "dump/text/output_buffer.h"
#include "dump/text/time_text.h"
#include "printer/console_output.h"

namespace {

// Indexed by dump_presence; DUMP_PRESENT_BOTH maps to the empty word, which the table and the CSV
// show as nothing.
const char *const presence_words[] = {"", "new", "gone"};
// Indexed by dump_change_flag; DUMP_CHANGE_NONE maps to the empty word, and write_table then
// leaves the last cell out entirely.
const char *const flag_words[] = {"", "slower", "faster"};

// tenths as a decimal with one digit after the point, "-30.0".
// A median, percentile or change in hundredths as the summaries write
// their percentiles: three decimals ("1234.500").
std::string hundredths(int64_t value)
{
    char text[32];
    // dump_hundredths_text returns the length it wrote, so the string takes exactly that many
    // bytes of the buffer.
    return std::string(text, dump_hundredths_text(value, text));
}

std::string tenths_text(int64_t tenths)
{
    // The sign is taken off first so that the remainder digit is never negative: -305 gives
    // magnitude 305, then "-" + "30" + "." + "5" = "-30.5"; 600 gives "60.0".
    const int64_t magnitude = tenths < 0 ? -tenths : tenths;
    return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
           std::to_string(magnitude % 10);
}

// A p-value with six digits after the point, written without the C
// library's locale.
std::string p_text(double p)
{
    // Clamped to [0, 1] and rounded to millionths, then split into whole and fraction with the
    // fraction zero-padded to six digits: 0.0004567 gives micro 457 and "0.000457"; 1 gives
    // 1000000, digits "0" and "1.000000".
    const long long micro = std::llround(std::min(1.0, std::max(0.0, p)) * 1e6);
    std::string digits = std::to_string(micro % 1000000);
    return std::to_string(micro / 1000000) + "." + std::string(6 - digits.size(), '0') + digits;
}

std::string time_text(int64_t seconds)
{
    // The buffer is sized for the longer local form; only dump_shown_time_length() bytes are kept,
    // the same width the range table pads its time columns to.
    char text[DUMP_LOCAL_TIME_LENGTH];
    dump_format_shown_time(static_cast<int32_t>(seconds), text);
    return std::string(text, static_cast<size_t>(dump_shown_time_length()));
}

// The cells of a row after the file and value columns, in the table's
// order; "-" for what is absent.
std::vector<std::string> table_cells(const dump_change_row &row)
{
    // Nine cells per row, one for each of write_table's headers: count, median and p90 of before,
    // then of after, then change, change_% and flag.
    std::vector<std::string> cells;
    for (const dump_side_stats *side : {&row.before, &row.after}) {
        cells.push_back(std::to_string(side->count));
        cells.push_back(side->count > 0 ? hundredths(side->median) : "-");
        cells.push_back(side->count > 0 ? hundredths(side->p90) : "-");
    }
    const bool both = row.presence == DUMP_PRESENT_BOTH;
    // Only a positive change gets a "+", so a change of 0 shows no sign, while
    // dump_change_percent_text writes "+0.0%" for it.
    cells.push_back(both ? (row.change > 0 ? "+" : "") + hundredths(row.change) : "-");
    cells.push_back(both && row.has_percent ? dump_change_percent_text(row) : "-");
    // A row present on one side only shows "new" or "gone" in the flag column instead of a flag
    // word.
    cells.push_back(both ? flag_words[row.flag] : presence_words[row.presence]);
    return cells;
}

// The table of the two ranges: their builds, times, records and files.
void write_ranges_table(output_buffer *out, const dump_change_report &report)
{
    // The from and to cells of both range lines are padded to this width, a missing bound's "-"
    // included, so the columns line up.
    const int time_width = dump_shown_time_length();
    output_text(out, "range   build  ");
    output_padded(out, "from", 4, time_width);
    output_text(out, "  ");
    output_padded(out, "to", 2, time_width);
    output_text(out, "  ");
    dump_write_right_aligned(out, "records", DUMP_NUMBER_WIDTH);
    output_text(out, "  ");
    dump_write_right_aligned(out, "files", DUMP_NUMBER_WIDTH);
    output_char(out, '\n');
    for (const dump_change_side *side : {&report.before, &report.after}) {
        output_text(out, side == &report.before ? "before  " : "after   ");
        // A build of 0 means the range was given as times, so the five-wide build column shows
        // "-".
        dump_write_right_aligned(out, side->build > 0 ? std::to_string(side->build) : "-", 5);
        output_text(out, "  ");
        const std::string from = side->has_from ? time_text(side->from) : "-";
        const std::string to = side->has_to ? time_text(side->to) : "-";
        output_padded(out, from.c_str(), from.size(), time_width);
        output_text(out, "  ");
        output_padded(out, to.c_str(), to.size(), time_width);
        output_text(out, "  ");
        dump_write_right_aligned(out, std::to_string(side->records), DUMP_NUMBER_WIDTH);
        output_text(out, "  ");
        dump_write_right_aligned(out, std::to_string(side->files), DUMP_NUMBER_WIDTH);
        output_char(out, '\n');
    }
    output_char(out, '\n');
}

// The table of the ranges, then a line per changed file and value for the
// first rows rows, every column as wide as its widest cell.
void write_table(output_buffer *out, const dump_change_report &report, size_t rows, const vlm_names *names,
                 const dump_value_labels *labels)
{
    write_ranges_table(out, report);

    // The files: every column as wide as its widest cell.
    static const char *const headers[] = {"before_count", "before_median", "before_p90", "after_count",
                                          "after_median", "after_p90",     "change",     "change_%",
                                          "flag"};
    // The width loop and table_cells must agree on this count: a cell added there needs a header
    // added here.
    const size_t columns = sizeof headers / sizeof headers[0];
    std::vector<std::vector<std::string>> cells;
    std::vector<int> widths;
    for (const char *header : headers)
        widths.push_back(static_cast<int>(strlen(header)));
    // At least 5, the width of the "value" header; it grows only to the widest label among the
    // rows shown.
    int value_width = 5;
    for (size_t r = 0; r < rows; ++r) {
        cells.push_back(table_cells(report.rows[r]));
        for (size_t c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], static_cast<int>(cells.back()[c].size()));
        value_width = std::max(value_width, dump_label_width(dump_value_name(labels, report.rows[r].value)));
    }
    const int file_width = dump_file_column_width(names);
    // Without names the first column holds the key, so it is DUMP_KEY_WIDTH wide and headed "key"
    // instead of "file".
    const int first_width = file_width > 0 ? file_width : DUMP_KEY_WIDTH;
    output_padded(out, file_width > 0 ? "file" : "key", file_width > 0 ? 4 : 3, first_width);
    output_text(out, "  ");
    output_padded(out, "value", 5, value_width);
    for (size_t c = 0; c < columns; ++c) {
        output_text(out, "  ");
        // The flag column is left-aligned, like the text it holds.
        if (c + 1 == columns)
            output_text(out, headers[c]);
        else
            dump_write_right_aligned(out, headers[c], widths[c]);
    }
    output_char(out, '\n');
    for (size_t r = 0; r < rows; ++r) {
        const dump_change_row &row = report.rows[r];
        dump_write_file_column(out, names, row.key, first_width, true);
        output_text(out, "  ");
        const std::string value = dump_value_name(labels, row.value);
        output_text(out, value.c_str());
        // Padding is measured with dump_label_width, the same measure that found value_width, not
        // with the string's byte size.
        for (int pad = dump_label_width(value); pad < value_width; ++pad)
            output_char(out, ' ');
        for (size_t c = 0; c < columns; ++c) {
            // No blanks at the end of a line without a flag.
            if (c + 1 == columns && cells[r][c].empty())
                break;
            output_text(out, "  ");
            if (c + 1 == columns)
                output_text(out, cells[r][c].c_str());
            else
                dump_write_right_aligned(out, cells[r][c], widths[c]);
        }
        output_char(out, '\n');
    }
}

void write_csv(output_buffer *out, const dump_change_report &report, size_t rows, const vlm_names *names,
               const dump_value_labels *labels)
{
    // Every line writes the same fourteen fields as this header: an absent number becomes an empty
    // field, never a missing one.
    output_text(out, "key,name,value,presence,before_count,before_median,before_p90,after_count,after_median,"
                     "after_p90,change,change_percent,p_value,flag\n");
    for (size_t r = 0; r < rows; ++r) {
        const dump_change_row &row = report.rows[r];
        dump_write_key(out, row.key);
        output_char(out, ',');
        std::string joined;
        // joined gives dump_shown_name room to build the name it returns, so it must live until
        // the name is written; a null result leaves the name field empty.
        if (const char *name = dump_shown_name(names, row.key, &joined))
            dump_write_csv_bytes(out, name);
        output_char(out, ',');
        dump_write_csv_bytes(out, dump_value_name(labels, row.value).c_str());
        output_char(out, ',');
        output_text(out, presence_words[row.presence]);
        for (const dump_side_stats *side : {&row.before, &row.after}) {
            output_char(out, ',');
            output_int(out, static_cast<int64_t>(side->count));
            output_char(out, ',');
            if (side->count > 0)
                output_text(out, hundredths(side->median).c_str());
            output_char(out, ',');
            if (side->count > 0)
                output_text(out, hundredths(side->p90).c_str());
        }
        const bool both = row.presence == DUMP_PRESENT_BOTH;
        output_char(out, ',');
        if (both)
            output_text(out, hundredths(row.change).c_str());
        output_char(out, ',');
        if (both && row.has_percent)
            output_text(out, tenths_text(row.percent_tenths).c_str());
        output_char(out, ',');
        // Only tested rows get a p-value; an untested row's default of 1 would otherwise read as a
        // measured result.
        if (row.tested)
            output_text(out, p_text(row.p_value).c_str());
        output_char(out, ',');
        output_text(out, flag_words[row.flag]);
        output_char(out, '\n');
    }
}

void write_json_side(output_buffer *out, const dump_change_side &side)
{
    // A build of 0 marks a range of times, so JSON gets null rather than 0.
    output_text(out, "{\"build\":");
    if (side.build > 0)
        output_int(out, side.build);
    else
        output_text(out, "null");
    output_text(out, ",\"from\":");
    output_text(out, side.has_from ? ("\"" + time_text(side.from) + "\"").c_str() : "null");
    output_text(out, ",\"to\":");
    output_text(out, side.has_to ? ("\"" + time_text(side.to) + "\"").c_str() : "null");
    output_text(out, ",\"records\":");
    output_int(out, static_cast<int64_t>(side.records));
    output_text(out, ",\"files\":");
    output_int(out, static_cast<int64_t>(side.files));
    output_char(out, '}');
}

void write_json_stats(output_buffer *out, const dump_side_stats &side)
{
    // An absent side is a single null, not an object of zeros, so a reader tests for null instead
    // of count 0.
    if (side.count == 0) {
        output_text(out, "null");
        return;
    }
    output_text(out, "{\"count\":");
    output_int(out, static_cast<int64_t>(side.count));
    output_text(out, ",\"median\":");
    output_text(out, hundredths(side.median).c_str());
    output_text(out, ",\"p90\":");
    output_text(out, hundredths(side.p90).c_str());
    output_char(out, '}');
}

void write_json(output_buffer *out, const dump_change_report &report, size_t rows, const vlm_names *names,
                const dump_value_labels *labels)
{
    output_text(out, "{\"before\":");
    write_json_side(out, report.before);
    output_text(out, ",\n\"after\":");
    write_json_side(out, report.after);
    output_text(out, ",\n\"changes\":[");
    for (size_t r = 0; r < rows; ++r) {
        const dump_change_row &row = report.rows[r];
        // Every row after the first opens with ",\n", giving one row per line with no comma after
        // the last.
        output_text(out, r == 0 ? "\n{\"key\":\"" : ",\n{\"key\":\"");
        dump_write_key(out, row.key);
        output_text(out, "\",\"name\":");
        // The name is the catalogue's entry for the key, or null when there is no catalogue or no
        // entry for it.
        if (const char *first = names != nullptr ? vlm_names_find(names, row.key) : nullptr)
            dump_write_json_name(out, first);
        else
            output_text(out, "null");
        dump_write_json_names(out, names, row.key);
        output_text(out, ",\"value\":");
        dump_write_json_name(out, dump_value_name(labels, row.value).c_str());
        output_text(out, ",\"presence\":\"");
        // JSON spells the both-ranges case "both", where the word table has an empty string.
        output_text(out, row.presence == DUMP_PRESENT_BOTH ? "both" : presence_words[row.presence]);
        output_text(out, "\",\"before\":");
        write_json_stats(out, row.before);
        output_text(out, ",\"after\":");
        write_json_stats(out, row.after);
        const bool both = row.presence == DUMP_PRESENT_BOTH;
        output_text(out, ",\"change\":");
        if (both)
            output_text(out, hundredths(row.change).c_str());
        else
            output_text(out, "null");
        output_text(out, ",\"change_percent\":");
        output_text(out, both && row.has_percent ? tenths_text(row.percent_tenths).c_str() : "null");
        output_text(out, ",\"p_value\":");
        output_text(out, row.tested ? p_text(row.p_value).c_str() : "null");
        output_text(out, ",\"flag\":");
        // The flag is spelled here rather than taken from flag_words, so DUMP_CHANGE_NONE becomes
        // null instead of an empty string.
        output_text(out, row.flag == DUMP_CHANGE_NONE ? "null"
                                                      : row.flag == DUMP_CHANGE_SLOWER ? "\"slower\"" : "\"faster\"");
        output_char(out, '}');
    }
    // With no rows the array closes right after its "[" as "[]"; otherwise the "]" goes on its own
    // line after the last row.
    output_text(out, rows > 0 ? "\n]}\n" : "]}\n");
}

}  // namespace

std::string dump_change_percent_text(const dump_change_row &row)
{
    if (!row.has_percent)
        return std::string();
    // Zero and positive tenths both get "+": 0 gives "+0.0%", 600 gives "+60.0%", and -300 gives
    // "-30.0%" through tenths_text's own sign.
    return (row.percent_tenths >= 0 ? "+" : "") + tenths_text(row.percent_tenths) + "%";
}

dump_status dump_show_changes(const dump_change_report &report, uint64_t top, dump_format format,
                              const vlm_names *names, const dump_value_labels *labels)
{
    // A catalogue with no entries counts as none, so the table shows the key column rather than an
    // empty file column.
    const vlm_names *known = names != nullptr && names->used > 0 ? names : nullptr;
    // A top of 0, or one at least the row count, shows every row; otherwise only the report's
    // first top rows are written.
    const size_t rows = top != 0 && top < report.rows.size() ? static_cast<size_t>(top) : report.rows.size();
    output_buffer *const out = output_open_standard();
    switch (format) {
    case DUMP_FORMAT_TABLE: write_table(out, report, rows, known, labels); break;
    case DUMP_FORMAT_CSV: write_csv(out, report, rows, known, labels); break;
    case DUMP_FORMAT_JSON: write_json(out, report, rows, known, labels); break;
    }
    // The writers do not check each write; output_finish gives DUMP_FAILURE after a reported write
    // failure, DUMP_OK otherwise.
    return output_finish(out, DUMP_OK);
}
