// Names written into CSV fields and JSON strings from their bytes
// (dump/name_fields.h) against the text road that vlm_dump took before for
// every name: vlm_local_text, then dump_write_json_string or
// dump_write_csv_field. Both must give the same bytes for every input,
// whether it is valid UTF-8 or not, short or longer than the output buffer,
// under a UTF-8 locale or the plain C one; and the record writer must put
// them in its CSV and JSON lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dump/records/csv_records.h"
#include "dump/records/record_formats.h"
#include "dump/text/name_fields.h"
#include "printer/console_output.h"
#include "store/names_catalogue.h"
#include "store/store_format.h"
#include "store/vlm_store.h"

namespace {

// An output buffer whose stream gathers the bytes in memory.
struct captured_output {
    char *bytes = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&bytes, &size);
    std::unique_ptr<output_buffer> out = std::make_unique<output_buffer>();

    captured_output() { output_open(out.get(), stream); }
    ~captured_output()
    {
        if (stream != nullptr)
            fclose(stream);
        free(bytes);
    }
    // Everything written so far (flushed).
    std::string text()
    {
        EXPECT_TRUE(output_flush(out.get()));
        return std::string(bytes, size);
    }
};

std::string json_by_bytes(const std::string &name)
{
    captured_output o;
    dump_write_json_name(o.out.get(), name.c_str());
    return o.text();
}

std::string json_by_text(const std::string &name)
{
    captured_output o;
    dump_write_json_string(o.out.get(), vlm_local_text(name.c_str()));
    return o.text();
}

std::string csv_by_bytes(const std::string &name)
{
    captured_output o;
    dump_write_csv_bytes(o.out.get(), name.c_str());
    return o.text();
}

std::string csv_by_text(const std::string &name)
{
    captured_output o;
    dump_write_csv_field(o.out.get(), vlm_local_text(name.c_str()));
    return o.text();
}

// Shows a name's bytes, escaped, in a failure's trace.
std::string shown(const std::string &name)
{
    std::string text;
    for (unsigned char c : name.substr(0, 80)) {
        char hex[8];
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    return text + (name.size() > 80 ? "... (" + std::to_string(name.size()) + " bytes)" : "");
}

// Names that each take another turn of the byte road: plain, multi-byte
// sequences, each kind of invalid sequence, escapes, and lengths around the
// one-pass window (256 bytes) and beyond the output buffer.
std::vector<std::string> tricky_names()
{
    std::vector<std::string> names = {
        "",
        "src/a.c",
        "dir with space/file.c",
        "caf\xc3\xa9.c",                        // 2-byte sequence
        "\xe6\x97\xa5\xe6\x9c\xac.txt",         // 3-byte sequences
        "emoji \xf0\x9f\x98\x80.md",            // 4-byte sequence
        "\xf4\x8f\xbf\xbf",                     // U+10FFFF, the last scalar value
        "\xef\xbf\xbe\xef\xbf\xbf",             // the noncharacters U+FFFE and U+FFFF
        "\xed\x9f\xbf",                         // U+D7FF, just below the surrogates
        "\xee\x80\x80",                         // U+E000, just above them
        "quote\"d",
        "back\\slash\\",
        "\"",
        "\\",
        "tab\there",
        "line\nfeed",
        "carriage\rreturn",
        "\x01\x1f\x1b[2J",
        "del\x7f",
        "a,b",
        "a\"b,c",
        ",",
        "caf\xe9.c",                            // Latin-1, not UTF-8
        "\xff",
        "\x80",                                 // a lone continuation byte
        "end\xc3",                              // a sequence cut by the end
        "end\xe2\x82",
        "end\xf0\x9f\x98",
        "\xc3(",                                // a lead byte without continuation
        "\xc0\xaf",                             // overlong '/'
        "\xe0\x80\xaf",
        "\xf0\x80\x80\xaf",
        "\xed\xa0\x80",                         // an encoded surrogate
        "\xed\xbf\xbf",
        "\xf4\x90\x80\x80",                     // above U+10FFFF
        "\xf5\x80\x80\x80",
        "\xf8\x88\x80\x80\x80",
        "ok \xc3\xa4 then \xff \"and\" \\ \n,",  // valid, invalid and escapes together
        "\xc3\xa4\xff\xc3\xa4",
    };
    // Around the window, with a sequence or an escape on its edge.
    for (size_t length : {254, 255, 256, 257, 300}) {
        const std::string plain(length, 'a');
        names.push_back(plain);
        names.push_back(plain + "\xc3\xa4");
        names.push_back(plain.substr(1) + "\xf0\x9f\x98\x80" + "b");
        names.push_back(plain + "\"");
        names.push_back(plain + ",");
        names.push_back(plain + "\x01");
        names.push_back(plain + "\xff");
        names.push_back(plain + "\xe2\x82");
        names.push_back("\xff" + plain);
        names.push_back("," + plain);
    }
    // Longer than the output buffer, every byte escaped.
    names.push_back(std::string(DUMP_OUTPUT_BUFFER_SIZE + 10, '"'));
    names.push_back(std::string(DUMP_OUTPUT_BUFFER_SIZE / 2, '\x02'));
    std::string long_mixed;
    while (long_mixed.size() < DUMP_OUTPUT_BUFFER_SIZE + 100)
        long_mixed += "d\xc3\xa9j\xc3\xa0,\"\\\t/";
    names.push_back(long_mixed);
    names.push_back(long_mixed + "\xfe");
    return names;
}

// Every name alone, by both roads.
void expect_same_for_each(const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        SCOPED_TRACE(shown(name));
        EXPECT_EQ(json_by_bytes(name), json_by_text(name));
        EXPECT_EQ(csv_by_bytes(name), csv_by_text(name));
    }
}

// Under each locale given, then the one there was.
class Locales : public ::testing::TestWithParam<const char *> {
protected:
    std::string saved;
    void SetUp() override
    {
        saved = setlocale(LC_ALL, nullptr);
        if (setlocale(LC_ALL, GetParam()) == nullptr)
            GTEST_SKIP() << GetParam() << " is not installed";
    }
    void TearDown() override { setlocale(LC_ALL, saved.c_str()); }
};

TEST_P(Locales, TrickyNamesAsTheTextRoadWritesThem)
{
    expect_same_for_each(tricky_names());
}

// Every name of one or two bytes, and a few thousand of three to six bytes
// drawn from the bytes that matter (sequence leads and continuations, the
// escaped characters, plain letters).
TEST_P(Locales, EveryShortNameAsTheTextRoadWritesIt)
{
    std::vector<std::string> names;
    for (int a = 1; a < 256; ++a) {
        names.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 1; b < 256; ++b)
            names.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    const unsigned char pool[] = {'a', '"', '\\', ',', '\n', '\r', '\t', 0x01, 0x7f, 0x80, 0x8f, 0x90, 0x9f,
                                  0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
    std::mt19937 random(26);
    std::uniform_int_distribution<size_t> pick(0, sizeof pool - 1), length(3, 6);
    for (int i = 0; i < 20000; ++i) {
        std::string name(length(random), ' ');
        for (char &c : name)
            c = static_cast<char>(pool[pick(random)]);
        names.push_back(name);
    }
    expect_same_for_each(names);
}

// "C" has an ASCII codeset: nothing of the byte road may depend on the
// locale's.
INSTANTIATE_TEST_SUITE_P(Dump, Locales, ::testing::Values("C", "C.UTF-8"));

// Many names one after the other into one buffer, so that the buffer is
// handed to its stream in the middle of names and of their escapes.
TEST(NameFields, NamesInARowAcrossBufferDrains)
{
    const std::vector<std::string> names = tricky_names();
    captured_output json_bytes, json_text, csv_bytes, csv_text;
    for (int round = 0; round < 10; ++round) {
        for (const std::string &name : names) {
            dump_write_json_name(json_bytes.out.get(), name.c_str());
            dump_write_json_string(json_text.out.get(), vlm_local_text(name.c_str()));
            dump_write_csv_bytes(csv_bytes.out.get(), name.c_str());
            dump_write_csv_field(csv_text.out.get(), vlm_local_text(name.c_str()));
        }
    }
    const std::string json = json_bytes.text(), csv = csv_bytes.text();
    EXPECT_GT(json.size(), 4u * DUMP_OUTPUT_BUFFER_SIZE);
    EXPECT_TRUE(json == json_text.text()) << "the JSON strings differ";
    EXPECT_TRUE(csv == csv_text.text()) << "the CSV fields differ";
}

// What the roads must agree on, written out: RFC 4180 quoting and JSON's
// escapes, the UTF-8 kept as it is.
TEST(NameFields, QuotingAndEscapes)
{
    const struct {
        std::string name, csv, json;
    } cases[] = {
        {"src/a.c", "src/a.c", "\"src/a.c\""},
        {"a,b", "\"a,b\"", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
        {"two\nlines", "\"two\nlines\"", "\"two\\u000alines\""},
        {"cr\r", "\"cr\r\"", "\"cr\\u000d\""},
        {"back\\slash", "back\\slash", "\"back\\\\slash\""},
        {"\x1b\x7f", "\x1b\x7f", "\"\\u001b\x7f\""},
        {"caf\xc3\xa9", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"caf\xe9", "caf\xe9", "\"caf?\""},
        {"", "", "\"\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.name));
        EXPECT_EQ(csv_by_bytes(c.name), c.csv);
        EXPECT_EQ(json_by_bytes(c.name), c.json);
    }
}

// A record line of the writer in format, for key and the names (null: the
// writer has none).
std::string record_line(dump_format format, const vlm_names *names, uint32_t key)
{
    captured_output o;
    record_writer writer;
    dump_begin_records(&writer, o.out.get(), format, 1, names);
    const int32_t record[] = {1781200000, static_cast<int32_t>(key), 5, 7};
    dump_write_record(&writer, record);
    dump_end_records(&writer);
    return o.text();
}

void replace_once(std::string *text, const std::string &from, const std::string &to)
{
    const size_t at = text->find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << *text;
    text->replace(at, from.size(), to);
}

// The record writer's CSV and JSON lines with a name are its lines without
// names, the name put where they leave it out, as the text road writes it;
// a shared key's names are joined in the CSV and listed in the JSON.
TEST(NameFields, RecordLinesCarryTheNames)
{
    const std::vector<std::string> names = tricky_names();
    vlm_names table;
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(vlm_names_add(&table, static_cast<uint32_t>(2 * i + 2), names[i].data(), names[i].size()), 0);
    const uint32_t shared = 2;  // the key of the first name, "" (added first), shared with two more
    ASSERT_EQ(vlm_names_add_another(&table, shared, "a,\xff", 3), 0);
    ASSERT_EQ(vlm_names_add_another(&table, shared, "q\"\xc3\xa4", 4), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        const uint32_t key = static_cast<uint32_t>(2 * i + 2);
        SCOPED_TRACE(shown(names[i]));
        std::string csv = record_line(DUMP_FORMAT_CSV, nullptr, key);
        std::string json = record_line(DUMP_FORMAT_JSON, nullptr, key);
        if (key == shared) {
            replace_once(&csv, ",,", "," + csv_by_text(names[i] + " | a,\xff | q\"\xc3\xa4") + ",");
            replace_once(&json, "\"name\":null",
                         "\"name\":" + json_by_text(names[i]) + ",\"names\":[" + json_by_text(names[i]) + "," +
                             json_by_text("a,\xff") + "," + json_by_text("q\"\xc3\xa4") + "]");
        } else {
            replace_once(&csv, ",,", "," + csv_by_text(names[i]) + ",");
            replace_once(&json, "\"name\":null", "\"name\":" + json_by_text(names[i]));
        }
        EXPECT_EQ(record_line(DUMP_FORMAT_CSV, &table, key), csv);
        EXPECT_EQ(record_line(DUMP_FORMAT_JSON, &table, key), json);
    }
    vlm_names_free(&table);
}


// What a writer without names writes for record in format, with the name
// put where it leaves it out as the text road writes it: the line alone,
// without the CSV header or the JSON brackets.
std::string expected_line(dump_format format, const vlm_names *names, const int32_t *record)
{
    captured_output o;
    record_writer writer;
    dump_begin_records(&writer, o.out.get(), format, 1);
    dump_write_record(&writer, record);
    dump_end_records(&writer);
    std::string text = o.text();
    const uint32_t key = vlm_record_key(record);
    const char *first = vlm_names_find(names, key);
    if (format == DUMP_FORMAT_CSV) {
        text.erase(0, text.find('\n') + 1);
        // One name as it is (the empty name quoted); several joined with
        // " | ", each bar and backslash after a backslash.
        std::string shown_names;
        for (const char *name = first; name != nullptr; name = vlm_names_next(names, name)) {
            shown_names += name == first ? "" : " | ";
            for (const char *p = name; *p != '\0'; ++p)
                shown_names += (vlm_names_next(names, first) != nullptr && (*p == '|' || *p == '\\') ? "\\" : "") +
                               std::string(1, *p);
        }
        if (first != nullptr)
            replace_once(&text, ",,", "," + (shown_names.empty() ? "\"\"" : csv_by_text(shown_names)) + ",");
        return text;
    }
    text = text.substr(1, text.size() - 4);  // "\n{...}" of "[\n{...}\n]\n"
    if (first == nullptr)
        return text;
    std::string json = "\"name\":" + json_by_text(first);
    if (vlm_names_next(names, first) != nullptr) {
        json += ",\"names\":[";
        for (const char *name = first; name != nullptr; name = vlm_names_next(names, name))
            json += (name == first ? "" : ",") + json_by_text(name);
        json += "]";
    }
    replace_once(&text, "\"name\":null", json);
    return text;
}

// One writer over many records of keys met again and again (the second
// meeting of a key finds the field its first one prepared, and the table
// grows between meetings), in CSV and JSON: every line as the writer
// without names writes it with the name put in by the text road. The
// names: the tricky ones (empty, invalid UTF-8, escapes, longer than the
// output buffer), two keys of one name, shared keys, keys without a name,
// fields of about the length copied in one piece, and names around the
// length above which a field is written for each record instead.
// The writer's whole output text in format holds exactly lines, one a
// record (the record of key order[r] on line r), after the CSV header or
// inside the JSON array.
void expect_record_lines(dump_format format, const std::string &text, const std::vector<std::string> &lines,
                         const std::vector<uint32_t> &order)
{
    size_t at = format == DUMP_FORMAT_CSV ? text.find('\n') + 1 : 1;
    for (size_t r = 0; r < lines.size(); ++r) {
        if (format == DUMP_FORMAT_JSON && r > 0) {
            ASSERT_EQ(text.compare(at++, 1, ","), 0) << "record " << r;
        }
        ASSERT_EQ(text.compare(at, lines[r].size(), lines[r]), 0)
            << "record " << r << " of key " << order[r] << ": " << shown(text.substr(at, 200))
            << "\nexpected: " << shown(lines[r]);
        at += lines[r].size();
    }
    EXPECT_EQ(text.substr(at), format == DUMP_FORMAT_CSV ? "" : "\n]\n");
}

TEST(NameFields, RecordsOfKeysMetAgainCarryTheirNames)
{
    std::vector<std::string> names = tricky_names();
    for (size_t length = 60; length <= 68; ++length) {
        names.push_back(std::string(length, 'b'));
        names.push_back("," + std::string(length - 3, 'c'));
        names.push_back("\"" + std::string(length - 4, 'd'));
        names.push_back("\x01" + std::string(length - 7, 'e'));
    }
    for (size_t length = 2720; length <= 2730; ++length)
        names.push_back(std::string(length, '\x01'));
    for (size_t length = 16370; length <= 16390; ++length) {
        names.push_back(std::string(length, 'f'));
        names.push_back(std::string(length, ','));
    }
    names.push_back("src/twice.c");
    names.push_back("src/twice.c");
    names.push_back("");
    vlm_names table;
    std::vector<uint32_t> keys;
    for (size_t i = 0; i < names.size(); ++i) {
        const uint32_t key = static_cast<uint32_t>(4 * i + 4);
        ASSERT_EQ(vlm_names_add(&table, key, names[i].data(), names[i].size()), 0);
        keys.push_back(key);
        keys.push_back(key + 1);  // a key without a name
    }
    // Keys spread over all 32 bits, so that lookups walk past other keys'
    // slots, each beside a key one apart without a name.
    std::mt19937 spread(1326);
    for (int i = 0; i < 3000; ++i) {
        const uint32_t key = static_cast<uint32_t>(spread()) & ~uint32_t{1};
        if (vlm_names_find(&table, key) != nullptr || vlm_names_find(&table, key + 1) != nullptr)
            continue;
        const std::string name = "src/n" + std::to_string(i) + (i % 3 == 0 ? ",c" : ".c");
        ASSERT_EQ(vlm_names_add(&table, key, name.data(), name.size()), 0);
        keys.push_back(key);
        keys.push_back(key + 1);
    }
    // Shared keys: a short name's, a long name's, the empty name's.
    ASSERT_EQ(vlm_names_add_another(&table, 4 * 1 + 4, "a,\xff", 3), 0);
    ASSERT_EQ(vlm_names_add_another(&table, 4 * 1 + 4, "", 0), 0);
    ASSERT_EQ(vlm_names_add_another(&table, static_cast<uint32_t>(4 * (names.size() - 4) + 4), "q\"\xc3\xa4", 4), 0);
    ASSERT_EQ(vlm_names_add_another(&table, static_cast<uint32_t>(4 * (names.size() - 1) + 4), "z", 1), 0);
    // Every key in order, then backwards, then drawn at random.
    std::vector<uint32_t> order = keys;
    order.insert(order.end(), keys.rbegin(), keys.rend());
    std::mt19937 draw(26);
    for (size_t i = 0; i < 2 * keys.size(); ++i)
        order.push_back(keys[draw() % keys.size()]);
    for (dump_format format : {DUMP_FORMAT_CSV, DUMP_FORMAT_JSON}) {
        SCOPED_TRACE(format == DUMP_FORMAT_CSV ? "csv" : "json");
        captured_output o;
        record_writer writer;
        dump_begin_records(&writer, o.out.get(), format, 1, &table);
        std::vector<std::string> lines;
        for (size_t r = 0; r < order.size(); ++r) {
            const int32_t record[] = {1781200000 + static_cast<int32_t>(r), static_cast<int32_t>(order[r]),
                                      static_cast<int32_t>(r % 7) - 3, static_cast<int32_t>(r)};
            dump_write_record(&writer, record);
            lines.push_back(expected_line(format, &table, record));
        }
        dump_end_records(&writer);
        expect_record_lines(format, o.text(), lines, order);
    }
    vlm_names_free(&table);
}

// The writer's lines for records of the keys of order in format, written
// through dump_write_records in blocks of the sizes of blocks taken in turn:
// every line as the writer without names writes it with the name put in by
// the text road.
void expect_block_lines(dump_format format, const vlm_names *table, const std::vector<uint32_t> &order,
                        const std::vector<size_t> &blocks)
{
    SCOPED_TRACE(format == DUMP_FORMAT_CSV ? "csv" : "json");
    std::vector<int32_t> words;
    std::vector<std::string> lines;
    for (size_t r = 0; r < order.size(); ++r) {
        const int32_t record[] = {1781200000 + static_cast<int32_t>(r), static_cast<int32_t>(order[r]),
                                  static_cast<int32_t>(r % 5) - 2, static_cast<int32_t>(r)};
        words.insert(words.end(), record, record + 4);
        lines.push_back(expected_line(format, table, record));
    }
    captured_output o;
    record_writer writer;
    dump_begin_records(&writer, o.out.get(), format, 1, table);
    for (size_t r = 0, b = 0; r < order.size(); ++b) {
        const size_t n = std::min(blocks[b % blocks.size()], order.size() - r);
        dump_write_records(&writer, &words[4 * r], n);
        r += n;
    }
    dump_end_records(&writer);
    expect_record_lines(format, o.text(), lines, order);
}

// Keys crowded into one home bucket of the name field table, in every size
// it takes here (up to 64 buckets), the last one, so that most of them are
// kept in the buckets after it, wrapping to the first, where keys of the
// first bucket crowd as well; each beside a key one apart, named or not;
// and enough other keys that the table grows while they are met. Written
// in blocks of several sizes, in CSV and JSON, each key met again and
// again: every line carries its own key's name.
TEST(NameFields, KeysCrowdedIntoOneBucketKeepTheirOwnNames)
{
    vlm_names table;
    std::vector<uint32_t> keys;
    const auto home = [](uint32_t key) { return dump_name_field_home(key, 64); };
    int crowded = 0, first_bucket = 0;
    for (uint32_t key = 2; crowded < 24 || first_bucket < 12; key += 2) {
        const bool last = home(key) == 63;
        if (!(last && crowded < 24) && !(home(key) == 0 && first_bucket < 12))
            continue;
        ++(last ? crowded : first_bucket);
        std::string name = "src/c" + std::to_string(key) + (key % 3 == 0 ? ",q.c" : ".c");
        ASSERT_EQ(vlm_names_add(&table, key, name.data(), name.size()), 0);
        name += "x";
        if (key % 4 == 0) {
            ASSERT_EQ(vlm_names_add(&table, key + 1, name.data(), name.size()), 0);
        }
        keys.insert(keys.end(), {key, key + 1});
    }
    std::mt19937 spread(2612);
    for (int i = 0; i < 250; ++i) {
        const uint32_t key = static_cast<uint32_t>(spread()) | 1u;
        if (vlm_names_find(&table, key) != nullptr)
            continue;
        const std::string name = "lib/r" + std::to_string(i) + ".h";
        ASSERT_EQ(vlm_names_add(&table, key, name.data(), name.size()), 0);
        keys.push_back(key);
    }
    std::vector<uint32_t> order = keys;
    order.insert(order.end(), keys.rbegin(), keys.rend());
    std::mt19937 draw(64);
    for (size_t i = 0; i < 3 * keys.size(); ++i)
        order.push_back(keys[draw() % keys.size()]);
    for (dump_format format : {DUMP_FORMAT_CSV, DUMP_FORMAT_JSON})
        expect_block_lines(format, &table, order, {1, 7, 64, 3, 1000});
    vlm_names_free(&table);
}

}  // namespace

namespace {

uint32_t file_key(const std::string &name)
{
    uint32_t key = 0;
    EXPECT_EQ(vlm_file_key(name.c_str(), &key), 0);
    return key;
}

// The names that the CSV reader finds in field, the name field of a record
// of key.
std::vector<std::string> names_read_back(const std::string &field, uint32_t key)
{
    char key_text[16];
    snprintf(key_text, sizeof key_text, "0x%08x", key);
    const std::string text = "time,key,name,value1,total1\n2026-12-12T13:34:19Z," + std::string(key_text) + "," +
                             field + ",1,1\n";
    dump_csv_records records;
    QString problem;
    EXPECT_TRUE(dump_read_csv_records(text.data(), text.size(), &records, &problem)) << problem.toStdString();
    if (records.record_names.size() != 1)
        return {"(no record)"};
    return records.name_lists[records.record_names[0]];
}

std::string csv_names(uint32_t key, const std::vector<std::string> &names)
{
    std::vector<const char *> pointers;
    for (const std::string &name : names)
        pointers.push_back(name.c_str());
    captured_output o;
    dump_write_csv_names(o.out.get(), key, pointers.data(), pointers.size());
    return o.text();
}

}  // namespace

// The name field of a key's names read back by the CSV reader gives those
// names: one name as dump_write_csv_bytes writes it, the empty name quoted,
// several with every separator, quote, line break, control character and
// non-UTF-8 byte inside them, and a join that the key function would give
// the key itself (written with one byte more escaped).
TEST(NameFields, TheNamesOfAKeyReadBackAsWritten)
{
    // Names sharing the last 128 bytes at the same place modulo 4 share a key.
    const std::string tail = "/t\"a,i\nl/" + std::string(119, 't');
    ASSERT_EQ(tail.size(), 128u);
    const uint32_t key = file_key("a|b " + tail), empty_key = file_key("");
    struct names_case {
        const char *what;
        uint32_t key;
        std::vector<std::string> names;
    };
    const names_case cases[] = {
        {"one name with bars and backslashes", key, {"a|b " + tail}},
        {"one name that reads as a join", file_key("x | y"), {"x | y"}},
        {"the empty name", empty_key, {""}},
        {"the empty name first", empty_key, {"", "\x80"}},
        {"the empty name second", empty_key, {"\x80", ""}},
        {"odd names of one key",
         key,
         {"a|b " + tail, "c\\d " + tail, "q\",u" + tail, "\n\t\r\x01" + tail, "\x1b%2|" + tail, "\xff\xfe |" + tail,
          "| | " + tail, "%1%2" + tail, "\\| \\" + tail, " |  " + tail, "|\\|\\" + tail}},
    };
    for (const names_case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string &name : c.names)
            ASSERT_EQ(file_key(name), c.key) << shown(name);
        const std::string field = csv_names(c.key, c.names);
        EXPECT_EQ(names_read_back(field, c.key), c.names) << field;
        if (c.names.size() == 1) {
            EXPECT_EQ(field, c.names[0].empty() ? "\"\"" : csv_by_bytes(c.names[0]));
        }
    }

    // A join keyed to the key itself: the first name's length leaves the
    // second one's words where they stand alone.
    const std::string first = "plain" + tail, second = "other" + tail;
    ASSERT_EQ(file_key(first + " | " + second), file_key(first));
    const std::string field = csv_names(file_key(first), {first, second});
    EXPECT_NE(field, csv_by_bytes(first + " | " + second));
    EXPECT_EQ(names_read_back(field, file_key(first)), (std::vector<std::string>{first, second})) << field;

    // An empty field names nothing; quoted, the empty name of its own key alone.
    EXPECT_EQ(names_read_back("", empty_key), std::vector<std::string>{});
    EXPECT_EQ(names_read_back("\"\"", key), std::vector<std::string>{});
    // An older export's join of names as they are; a join whose names have
    // other keys is one name.
    EXPECT_EQ(names_read_back(csv_by_bytes("a|b " + tail + " | " + "c\\d " + tail), key),
              (std::vector<std::string>{"a|b " + tail, "c\\d " + tail}));
    EXPECT_EQ(names_read_back("a.c | b.c", file_key("a.c")), std::vector<std::string>{"a.c | b.c"});
}
