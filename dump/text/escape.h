// Every text vlm_dump writes into another syntax, escaped as that syntax
// wants it: a function per target, so that each rule is written once.
//   - A table's name column (a terminal's line): backslash, line feed and
//     tab as "\\", "\n" and "\t", every other control byte (below 0x20,
//     0x7f) as its escape ("\x1b"), so that a name stays on its line and
//     carries no escape sequence.
//   - CSV (RFC 4180): a field with a comma, double quote, carriage return or
//     line feed is quoted, a quote inside doubled; anything else is kept.
//   - JSON: a string literal with its quotes, quote and backslash escaped,
//     bytes below 0x20 as "\u00XX" (lower-case hexadecimal).
//   - HTML and XML (the report's page, the charts' SVG), in an element or a
//     double-quoted attribute alike: &, <, > and " as entities, and each
//     control byte (below 0x20, 0x7f) as the escape the messages show
//     ("\x1b"): XML 1.0 allows none, and a page or chart shown on a
//     terminal must carry no escape sequence. The page writes ' as "&#39;"
//     too; the charts keep it, as they always wrote it (it ends no text
//     there).
//   - OpenMetrics: metric names keep [a-zA-Z0-9_:] and a leading non-digit;
//     label values escape backslash, quote and line feed, and must be UTF-8.
//   - InfluxDB line protocol: the measurement escapes comma and space, tag
//     values and field keys comma, equals sign and space. Line protocol has
//     no escape for a line break, and a backslash before those characters
//     or at the end would change the text: a text with a control byte or a
//     backslash, one not UTF-8 or empty cannot be written (nor a
//     measurement beginning with '#', a comment, nor a field named "time").
// Bytes are taken as they are given (names as their catalogue holds them,
// texts as UTF-8); nothing is reported.
#ifndef VLM_DUMP_TEXT_ESCAPE_H
#define VLM_DUMP_TEXT_ESCAPE_H

#include <QString>
#include <string>
#include <string_view>

#include "dump/text/output_buffer.h"

// Table: writes the NUL-terminated bytes text (a name) escaped as described
// above; returns the characters written (an escape counts its bytes, a
// UTF-8 sequence counts once), dump_table_width(text).
int dump_write_table_name(output_buffer *out, const char *text);
// Table: the characters text takes once escaped as above.
int dump_table_width(const char *text);

// CSV: a field of the NUL-terminated bytes text (a name), quoted when it
// must be; the bytes written as they are.
void dump_write_csv_bytes(output_buffer *out, const char *text);
// CSV: a field of text, its bytes as vlm_local_bytes gives them (UTF-8, a
// byte that was not UTF-8 in a name given back as it was), quoted when it
// must be.
void dump_write_csv_field(output_buffer *out, const QString &text);

// JSON: the string literal of the NUL-terminated bytes text (a name): the
// bytes themselves when they are valid UTF-8, escaped; other bytes go the
// way of dump_write_json_string(vlm_local_text(text)), whose output this
// always is, byte for byte.
void dump_write_json_name(output_buffer *out, const char *text);
// JSON: the string literal of text, in UTF-8.
void dump_write_json_string(output_buffer *out, const QString &text);
// JSON: appends the string literal of utf8 (taken as UTF-8) to *out.
void dump_append_json_string(std::string *out, std::string_view utf8);

// HTML: appends text (UTF-8) to *out, escaped as described above.
void dump_html_text(std::string *out, std::string_view text);
void dump_html_text(std::string *out, const QString &text);
// SVG (XML): writes text (as UTF-8) to out, escaped as described above.
void dump_write_svg_text(output_buffer *out, const QString &text);

// OpenMetrics: the metric name of a store's metric: every byte outside
// [a-zA-Z0-9_:] written '_', and a '_' before a leading digit (or as the
// whole of an empty metric).
std::string dump_openmetrics_metric_name(const std::string &metric);
// OpenMetrics: text as a label value between its quotes, escaped, into
// *out; false when text is not UTF-8 (*out unchanged then).
bool dump_openmetrics_label_value(const std::string &text, std::string *out);

// InfluxDB: the escaped measurement of metric into *out; false when it
// cannot be one (*out unchanged then).
bool dump_influx_measurement(const std::string &metric, std::string *out);
// InfluxDB: the escaped tag value or field key of text into *out; false
// when it cannot be one (field keys: "time" neither; *out unchanged then).
bool dump_influx_tag_value(const std::string &text, std::string *out);
bool dump_influx_field_key(const std::string &text, std::string *out);

#endif
