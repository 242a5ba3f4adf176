// The escapers of dump/text/escape.h, one table of hard cases for every
// target syntax: quotes, backslashes, control bytes, line breaks, bytes
// that are not UTF-8, the empty text, and the characters each syntax gives
// a meaning (CSV's comma, HTML's markup, InfluxDB's separators).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dump/text/escape.h"
#include "printer/console_output.h"

namespace {

// What a function writes into an output buffer whose back end is a string.
template <typename Write>
std::string written(Write write)
{
    std::string text;
    const std::unique_ptr<output_buffer> out = std::make_unique<output_buffer>();
    output_open_string(out.get(), &text);
    write(out.get());
    EXPECT_TRUE(output_flush(out.get()));
    return text;
}

// SVG text is the page's HTML text but for the apostrophe, which the charts
// keep as they always wrote it.
std::string svg_of(const QString &text)
{
    std::string html;
    dump_html_text(&html, text);
    for (size_t at = html.find("&#39;"); at != std::string::npos; at = html.find("&#39;", at + 1))
        html.replace(at, 5, "'");
    return html;
}

// The string back end that the helper above writes through keeps every
// byte in order: small writes gathered, a block larger than the buffer
// handed over whole between them, and a reserved stretch committed.
TEST(escape, string_back_end_keeps_every_byte_in_order)
{
    std::string block(DUMP_OUTPUT_BUFFER_SIZE + 10, 'x');
    for (size_t i = 0; i < block.size(); i += 97)
        block[i] = static_cast<char>('a' + i % 26);
    const std::string text = written([&](output_buffer *out) {
        output_text(out, "head ");
        output_bytes(out, block.data(), block.size());
        output_char(out, '|');
        for (int i = 0; i < 20000; ++i)
            output_int(out, i % 10);
        char *p = output_reserve(out, 3);
        p[0] = 'e', p[1] = 'n', p[2] = 'd';
        output_commit(out, p + 3);
    });
    std::string digits;
    for (int i = 0; i < 20000; ++i)
        digits += static_cast<char>('0' + i % 10);
    EXPECT_EQ(text, "head " + block + "|" + digits + "end");
}

// A row: the input and what each syntax makes of it; null where the syntax
// refuses the text.
struct escape_case {
    std::string input;
    std::string csv;
    std::string json;
    std::string html;
    const char *openmetrics_label;
    const char *influx_tag;
    const char *influx_measurement;
    std::string openmetrics_name;
    std::string table;  // a table's name column
};

const escape_case cases[] = {
    {"", "", "\"\"", "", "", nullptr, nullptr, "_", ""},
    {"src/a.c", "src/a.c", "\"src/a.c\"", "src/a.c", "src/a.c", "src/a.c", "src/a.c", "src_a_c", "src/a.c"},
    {"a\"b", "\"a\"\"b\"", "\"a\\\"b\"", "a&quot;b", "a\\\"b", "a\"b", "a\"b", "a_b", "a\"b"},
    {"it's", "it's", "\"it's\"", "it&#39;s", "it's", "it's", "it's", "it_s", "it's"},
    {"a\\b", "a\\b", "\"a\\\\b\"", "a\\b", "a\\\\b", nullptr, nullptr, "a_b", "a\\\\b"},
    {"ends\\", "ends\\", "\"ends\\\\\"", "ends\\", "ends\\\\", nullptr, nullptr, "ends_", "ends\\\\"},
    {"a,b c=d", "\"a,b c=d\"", "\"a,b c=d\"", "a,b c=d", "a,b c=d", "a\\,b\\ c\\=d", "a\\,b\\ c=d", "a_b_c_d",
     "a,b c=d"},
    {"line\nbreak", "\"line\nbreak\"", "\"line\\u000abreak\"", "line\\x0abreak", "line\\nbreak", nullptr, nullptr,
     "line_break", "line\\nbreak"},
    {"cr\r", "\"cr\r\"", "\"cr\\u000d\"", "cr\\x0d", "cr\r", nullptr, nullptr, "cr_", "cr\\x0d"},
    {"tab\there", "tab\there", "\"tab\\u0009here\"", "tab\\x09here", "tab\there", nullptr, nullptr, "tab_here",
     "tab\\there"},
    {"\x1b[31mred", "\x1b[31mred", "\"\\u001b[31mred\"", "\\x1b[31mred", "\x1b[31mred", nullptr, nullptr,
     "__31mred", "\\x1b[31mred"},
    {"del\x7f", "del\x7f", "\"del\x7f\"", "del\\x7f", "del\x7f", nullptr, nullptr, "del_", "del\\x7f"},
    {"<b>&amp;</b>", "<b>&amp;</b>", "\"<b>&amp;</b>\"", "&lt;b&gt;&amp;amp;&lt;/b&gt;", "<b>&amp;</b>",
     "<b>&amp;</b>", "<b>&amp;</b>", "_b__amp___b_", "<b>&amp;</b>"},
    {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac\"",
     "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\xc3\xa9t\xc3\xa9\\ \xe2\x82\xac",
     "\xc3\xa9t\xc3\xa9\\ \xe2\x82\xac", "__t______", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
    // Not UTF-8: CSV and HTML keep the bytes; JSON takes the text road,
    // where each such byte is a character of its own that UTF-8 writes "?".
    {"\xff.c", "\xff.c", "\"?.c\"", "\xff.c", nullptr, nullptr, nullptr, "__c", "\xff.c"},
    {"\xc3(", "\xc3(", "\"?(\"", "\xc3(", nullptr, nullptr, nullptr, "__", "\xc3("},
    {"9lives", "9lives", "\"9lives\"", "9lives", "9lives", "9lives", "9lives", "_9lives", "9lives"},
    {"#comment", "#comment", "\"#comment\"", "#comment", "#comment", "#comment", nullptr, "_comment", "#comment"},
};

TEST(escape, every_syntax_of_the_table)
{
    for (const escape_case &c : cases) {
        const std::string &in = c.input;
        SCOPED_TRACE(testing::PrintToString(in));
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_csv_bytes(out, in.c_str()); }), c.csv);
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_json_name(out, in.c_str()); }), c.json);
        std::string html = "<";  // appended to what is there
        dump_html_text(&html, in);
        EXPECT_EQ(html, "<" + c.html);
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_svg_text(out, QString::fromUtf8(in)); }),
                  svg_of(QString::fromUtf8(in)));

        std::string label = "kept";
        EXPECT_EQ(dump_openmetrics_label_value(in, &label), c.openmetrics_label != nullptr);
        EXPECT_EQ(label, c.openmetrics_label != nullptr ? c.openmetrics_label : "kept");
        std::string tag = "kept";
        EXPECT_EQ(dump_influx_tag_value(in, &tag), c.influx_tag != nullptr);
        EXPECT_EQ(tag, c.influx_tag != nullptr ? c.influx_tag : "kept");
        std::string field = "kept";
        EXPECT_EQ(dump_influx_field_key(in, &field), c.influx_tag != nullptr);
        EXPECT_EQ(field, c.influx_tag != nullptr ? c.influx_tag : "kept");
        std::string measurement = "kept";
        EXPECT_EQ(dump_influx_measurement(in, &measurement), c.influx_measurement != nullptr);
        EXPECT_EQ(measurement, c.influx_measurement != nullptr ? c.influx_measurement : "kept");
        EXPECT_EQ(dump_openmetrics_metric_name(in), c.openmetrics_name);
        // A table counts a character per byte that begins one.
        int width = 0;
        for (const char b : c.table)
            width += (static_cast<unsigned char>(b) & 0xC0) != 0x80 ? 1 : 0;
        int written_width = -1;
        EXPECT_EQ(written([&](output_buffer *out) { written_width = dump_write_table_name(out, in.c_str()); }),
                  c.table);
        EXPECT_EQ(written_width, width);
        EXPECT_EQ(dump_table_width(in.c_str()), width);
    }
}

// The text roads (a QString: a message's text, a chart's title) give the
// bytes of the byte roads for every row.
TEST(escape, text_roads_agree_with_byte_roads)
{
    for (const escape_case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        const QString text = vlm_local_text(c.input.c_str());
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_csv_field(out, text); }), c.csv);
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_json_string(out, text); }), c.json);
        // HTML from a text: UTF-8 as the byte road writes it (no row but
        // those not UTF-8 differs, and those are written as UTF-8).
        std::string from_text;
        dump_html_text(&from_text, text);
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_svg_text(out, text); }), svg_of(text));
        const QByteArray bytes = vlm_local_bytes(text);
        if (bytes == QByteArray::fromStdString(c.input) && text.toUtf8() == bytes) {
            EXPECT_EQ(from_text, c.html);
            std::string json;
            dump_append_json_string(&json, c.input);
            EXPECT_EQ(json, c.json);
        }
    }
}

// Longer than the fast path's window, and larger than the output buffer:
// every byte escaped all the same.
TEST(escape, long_texts_escape_every_byte)
{
    for (const size_t length : {size_t(255), size_t(256), size_t(257), size_t(DUMP_OUTPUT_BUFFER_SIZE + 3)}) {
        SCOPED_TRACE(length);
        const std::string quotes(length, '"');
        std::string csv = "\"", json = "\"", html;
        for (size_t i = 0; i < length; ++i) {
            csv += "\"\"";
            json += "\\\"";
            html += "&quot;";
        }
        csv += '"';
        json += '"';
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_csv_bytes(out, quotes.c_str()); }), csv);
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_json_name(out, quotes.c_str()); }), json);
        std::string appended;
        dump_append_json_string(&appended, quotes);
        EXPECT_EQ(appended, json);
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_svg_text(out, QString::fromStdString(quotes)); }),
                  html);
        std::string page;
        dump_html_text(&page, quotes);
        EXPECT_EQ(page, html);
        const std::string controls(length, '\x01');
        std::string shown = "\"";
        for (size_t i = 0; i < length; ++i)
            shown += "\\u0001";
        shown += '"';
        EXPECT_EQ(written([&](output_buffer *out) { dump_write_json_name(out, controls.c_str()); }), shown);
    }
}

// The page and the charts differ in the apostrophe alone; both show a
// control byte as its escape.
TEST(escape, svg_keeps_the_apostrophe_that_the_page_escapes)
{
    const QString title = QString::fromUtf8("<b>\"R&D\" 'build'</b>\x1b[0m\t");
    EXPECT_EQ(written([&](output_buffer *out) { dump_write_svg_text(out, title); }),
              "&lt;b&gt;&quot;R&amp;D&quot; 'build'&lt;/b&gt;\\x1b[0m\\x09");
    std::string page;
    dump_html_text(&page, title);
    EXPECT_EQ(page, "&lt;b&gt;&quot;R&amp;D&quot; &#39;build&#39;&lt;/b&gt;\\x1b[0m\\x09");
}

// A field key is a tag value, except "time", which InfluxDB keeps for the
// point's time stamp.
TEST(escape, influx_field_key_time_is_refused)
{
    std::string out;
    EXPECT_FALSE(dump_influx_field_key("time", &out));
    EXPECT_TRUE(dump_influx_tag_value("time", &out));
    EXPECT_EQ(out, "time");
    EXPECT_TRUE(dump_influx_field_key("times", &out));
    EXPECT_EQ(out, "times");
}

}  // namespace
