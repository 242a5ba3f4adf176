// vlm_add's Qt-free printer next to the Qt printer in one process: for
// every compiled text of every shipped translation, with values of every
// kind, the bytes each writes to the standard error stream must be the
// same; and the marker fill next to QString::arg itself.
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTranslator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "add/compiled_translation.h"
#include "add/direct_printer.h"
#include "add/marker_fill.h"
#include "add/translation_choice.h"
#include "printer/console_output.h"
#include "printer/qt_printer.h"

namespace {

// What QString::arg makes of text and values, or "<warned>" when Qt warns
// that a value has no marker.
bool qt_warned = false;
void note_warning(QtMsgType, const QMessageLogContext &, const QString &)
{
    qt_warned = true;
}

std::string qt_fill(const char *text, const std::vector<std::string> &values)
{
    const QString t = QString::fromUtf8(text);
    QString v[3];
    for (size_t i = 0; i < values.size(); ++i)
        v[i] = QString::fromUtf8(values[i].c_str());
    qt_warned = false;
    const QtMessageHandler previous = qInstallMessageHandler(note_warning);
    QString filled;
    switch (values.size()) {
    case 1:
        filled = t.arg(v[0]);
        break;
    case 2:
        filled = t.arg(v[0], v[1]);
        break;
    default:
        filled = t.arg(v[0], v[1], v[2]);
        break;
    }
    qInstallMessageHandler(previous);
    return qt_warned ? "<warned>" : filled.toUtf8().toStdString();
}

struct fill_case {
    const char *text;
    int count;
    bool exact;  // false: the fill must leave it to Qt
};

TEST(DirectPrinter, marker_fill_matches_qstring_arg)
{
    const fill_case cases[] = {
        {"%1", 1, true},
        {"a%1b%1c", 1, true},
        {"%2 then %1", 1, true},          // one value: the lowest number only
        {"%2 then %1", 2, true},
        {"%1%2", 2, true},
        {"%L1 and %2", 2, true},
        {"%L1 and %L1", 1, true},
        {"%10 and %2", 2, true},          // two digits: ten is a number of its own
        {"%3 %1 %3", 2, true},
        {"%0 and %1", 1, true},           // zero is the lowest number
        {"%0 and %1", 2, true},
        {"%%1 %", 1, true},
        {"100% of %1", 1, true},
        {"%1%", 1, true},
        {"%L%1", 1, true},
        {"%123 %1", 2, true},             // several values: up to three digits
        {"%123 %1", 1, true},             // one value: a third digit is text
        {"%1234 %1 %2", 2, true},         // above 999: no marker
        {"%999 %1", 2, true},
        {"%0001 %2", 2, true},
        {"%99 %1 %5", 3, true},
        {"%1 %1 %2 %3", 3, true},
        {"%5 %4 %3", 3, true},
        {"%1 - Velmora: %2\n", 2, true},
        {"%2", 1, true},
        {"%1 %3", 2, true},
        {"no marker", 1, false},          // Qt warns
        {"only %1", 2, false},            // Qt warns
        {"%1 %1", 2, false},              // Qt warns
        {"%1\xC2\xB2 %2", 2, false},      // '%1' then superscript two: left to Qt
        {"%\xD9\xA1 %1", 1, false},       // an Arabic-Indic digit after '%'
    };
    const std::vector<std::string> values = {"<%2>", "x%1\xC3\xA9", "%L3"};
    for (const fill_case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.count));
        const std::vector<std::string> used(values.begin(), values.begin() + c.count);
        const char *pointers[3] = {values[0].c_str(), values[1].c_str(), values[2].c_str()};
        vlm_text_out out;
        vlm_text_append(&out, "", 0);
        const int status = vlm_fill_markers(c.text, pointers, c.count, &out);
        if (c.exact) {
            ASSERT_EQ(status, 0);
            EXPECT_EQ(std::string(out.bytes, out.size), qt_fill(c.text, used));
        } else {
            EXPECT_EQ(status, 1);
        }
        vlm_text_free(&out);
    }
    // The cases Qt warns about are the ones the fill leaves to it.
    EXPECT_EQ(qt_fill("no marker", {"a"}), "<warned>");
    EXPECT_EQ(qt_fill("%1 %1", {"a", "b"}), "<warned>");
}

// Captures what the standard error stream receives while a printer runs.
std::string captured_stderr(void (*print)(const vlm_message &), const vlm_message &message)
{
    fflush(stderr);
    FILE *capture = tmpfile();
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    print(message);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string bytes;
    rewind(capture);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, capture)) > 0)
        bytes.append(buffer, n);
    fclose(capture);
    return bytes;
}

// The distinct marker numbers of a text: how many values the code gives it.
int marker_count(const char *text)
{
    std::set<int> numbers;
    for (const char *p = text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9')
            numbers.insert(p[1] - '0');
    }
    return static_cast<int>(numbers.size());
}

vlm_message message_with(const vlm_text &text, const std::vector<vlm_arg> &kinds, int count)
{
    vlm_message message = vlm_msg(text);
    message.arg_count = count;
    for (int i = 0; i < count; ++i)
        message.args[i] = kinds[static_cast<size_t>(i) % kinds.size()];
    return message;
}

uint64_t file_hash(const QByteArray &bytes)
{
    return vlm_content_hash(reinterpret_cast<const unsigned char *>(bytes.constData()),
                            static_cast<size_t>(bytes.size()));
}

class DirectPrinterShipped : public ::testing::TestWithParam<const char *> {};

TEST_P(DirectPrinterShipped, every_text_prints_as_the_qt_printer_prints_it)
{
    const QString path = QStringLiteral(VLM_STAGE_DIR "/lib/locale/vlmadd_%1.qm").arg(QLatin1String(GetParam()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray qm = file.readAll();
    const vlm_translation_table *table = vlm_find_translation_table(static_cast<uint64_t>(qm.size()), file_hash(qm));
    ASSERT_NE(table, nullptr) << "no compiled table for " << path.toStdString();
    QTranslator translator;
    ASSERT_TRUE(translator.load(path));
    QCoreApplication::installTranslator(&translator);

    // Every text of every compiled table, so that a text one language lacks
    // is printed in its source text by both.
    size_t table_count = 0;
    const vlm_translation_table *tables = vlm_translation_tables_all(&table_count);
    std::set<std::tuple<std::string, std::string, std::string>> keys;
    for (size_t t = 0; t < table_count; ++t) {
        for (size_t i = 0; i < tables[t].count; ++i) {
            const vlm_translation_entry &e = tables[t].entries[i];
            keys.insert({vlm_table_string(&tables[t], e.context), vlm_table_string(&tables[t], e.source),
                         vlm_table_string(&tables[t], e.comment)});
        }
    }
    ASSERT_GT(keys.size(), 100u);

    // Values that the printer can print exactly: names with control bytes,
    // bytes that are not UTF-8 and a marker of their own, local text,
    // numbers, keys, system errors, nested texts.
    const std::vector<vlm_arg> exact_values = {
        vlm_bytes_arg("dir\x1b[31m/\xff\xfe%1 caf\xC3\xA9\tx"),
        vlm_local8bit_arg("/tmp/\xE2\x82\xAC %2\x07"),
        vlm_number_arg(-2147483648LL),
        vlm_errno_arg(EACCES),
        vlm_key_arg(0xdeadbeefu),
        vlm_text_arg(VLM_TR("Error Display", "%1 - Velmora: %2\n", "%1 is the product name; %2 the error message")),
        vlm_bytes_arg(nullptr),
        vlm_errno_arg(ENOSPC),
    };
    // Values only Qt can print: local text that is not UTF-8 or begins with
    // a byte order mark.
    const std::vector<vlm_arg> qt_values = {vlm_local8bit_arg("caf\xE9"), vlm_local8bit_arg("\xEF\xBB\xBFname")};

    int compared = 0;
    for (const auto &key : keys) {
        const vlm_text text{std::get<0>(key).c_str(), std::get<1>(key).c_str(), std::get<2>(key).c_str()};
        const int count = std::min(marker_count(text.source), static_cast<int>(VLM_MAX_ARGS));
        for (size_t rotate = 0; rotate < exact_values.size(); ++rotate) {
            std::vector<vlm_arg> kinds(exact_values.begin() + static_cast<long>(rotate), exact_values.end());
            kinds.insert(kinds.end(), exact_values.begin(), exact_values.begin() + static_cast<long>(rotate));
            const vlm_message message = message_with(text, kinds, count);
            for (const bool framed : {false, true}) {
                SCOPED_TRACE(std::string(text.context) + " / " + text.source + (framed ? " (framed)" : ""));
                vlm_text_out out;
                ASSERT_EQ(vlm_direct_text_of(table, message, framed, &out), 0);
                const std::string direct(out.bytes != nullptr ? out.bytes : "", out.size);
                vlm_text_free(&out);
                const std::string qt = captured_stderr(
                    framed ? vlm_qt_printer.report_message : vlm_qt_printer.print_message, message);
                ASSERT_EQ(direct, qt);
                ++compared;
            }
            if (count == 0)
                break;  // no value to vary
        }
        if (count > 0) {
            vlm_text_out out;
            EXPECT_EQ(vlm_direct_text_of(table, message_with(text, qt_values, count), false, &out), 1)
                << text.source;
            vlm_text_free(&out);
        }
    }
    EXPECT_GE(compared, static_cast<int>(2 * keys.size()));
    QCoreApplication::removeTranslator(&translator);
}

INSTANTIATE_TEST_SUITE_P(Languages, DirectPrinterShipped, ::testing::Values("en", "fr", "C"));

// A .qm file that is not one the build made has no table.
TEST(DirectPrinter, an_edited_translation_has_no_table)
{
    QFile file(QStringLiteral(VLM_STAGE_DIR "/lib/locale/vlmadd_fr.qm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray qm = file.readAll();
    ASSERT_NE(vlm_find_translation_table(static_cast<uint64_t>(qm.size()), file_hash(qm)), nullptr);
    qm[qm.size() / 2] = static_cast<char>(qm[qm.size() / 2] ^ 0x20);
    EXPECT_EQ(vlm_find_translation_table(static_cast<uint64_t>(qm.size()), file_hash(qm)), nullptr);
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    int qt_argc = 1;
    QCoreApplication app(qt_argc, argv);
    return RUN_ALL_TESTS();
}
