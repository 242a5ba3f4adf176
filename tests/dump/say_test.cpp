// dump_say (dump/text/say.h): a text's markers filled at once from message
// arguments and from texts made elsewhere, with the same bytes as the
// message functions give for the same arguments.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "dump/text/say.h"
#include "printer/message_qt.h"

namespace {

// Without an application object, texts are their source texts.
const vlm_text two_markers = VLM_TR("Test", "%1 then %2", "");

TEST(DumpSay, MessageArgumentsGiveTheBytesOfTheMessageFunctions)
{
    struct row {
        const char *what;
        vlm_arg arg;
        QString shown;
    };
    const row rows[] = {
        {"plain bytes", vlm_bytes_arg("src/a.c"), QStringLiteral("src/a.c")},
        {"a control byte escaped, a tab kept", vlm_bytes_arg("a\x1b[0m\tb\n"), QStringLiteral("a\\x1b[0m\tb\\x0a")},
        {"null bytes as empty", vlm_bytes_arg(nullptr), QString()},
        {"a negative number", vlm_number_arg(-42), QStringLiteral("-42")},
        {"a key", vlm_key_arg(0x56505294u), QStringLiteral("0x56505294")},
        {"a system error", vlm_errno_arg(ENOENT), QString::fromLocal8Bit(strerror(ENOENT))},
        {"a text of its own", vlm_text_arg(VLM_TR("Test", "the standard input", "")),
         QStringLiteral("the standard input")},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const QString said = dump_say(two_markers, {r.arg, vlm_number_arg(7)});
        EXPECT_EQ(said, r.shown + QStringLiteral(" then 7"));
        EXPECT_EQ(said, vlm_message_text(vlm_msg(two_markers, {r.arg, vlm_number_arg(7)})));
    }
}

TEST(DumpSay, TextsAreUsedAsTheyAre)
{
    // A text made elsewhere (a described lock, an option as written) keeps
    // its line feed; the same bytes as an argument are escaped.
    EXPECT_EQ(dump_say(two_markers, {QStringLiteral("a\nb"), QStringLiteral("c")}), QStringLiteral("a\nb then c"));
    EXPECT_EQ(dump_say(two_markers, {vlm_bytes_arg("a\nb"), QStringLiteral("c")}), QStringLiteral("a\\x0ab then c"));
}

TEST(DumpSay, AMarkerInsideAValueIsNeverFilled)
{
    // Filled one value at a time, the %2 of the first value would take the
    // second value too.
    EXPECT_EQ(dump_say(two_markers, {QStringLiteral("dir%2/x"), QStringLiteral("y")}),
              QStringLiteral("dir%2/x then y"));
    EXPECT_EQ(dump_say(two_markers, {vlm_bytes_arg("dir%1%2"), vlm_bytes_arg("%1")}),
              QStringLiteral("dir%1%2 then %1"));
}

TEST(DumpSay, EveryValueFillsItsMarkerUpToNine)
{
    const QString values[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    EXPECT_EQ(dump_say(VLM_TR("Test", "%6.%5.%4.%3.%2.%1", ""),
                       {values[0], values[1], values[2], values[3], values[4], values[5]}),
              QStringLiteral("f.e.d.c.b.a"));
    EXPECT_EQ(dump_say(VLM_TR("Test", "%1%2%3%4%5%6%7%8%9", ""),
                       {values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                        values[8]}),
              QStringLiteral("abcdefghi"));
    // Six values, one of them a message argument, beyond what a message holds.
    EXPECT_EQ(dump_say(VLM_TR("Test", "%1 %2 %3 %4 %5 %6", ""),
                       {vlm_number_arg(1), values[1], values[2], values[3], values[4], vlm_key_arg(1)}),
              QStringLiteral("1 b c d e 0x00000001"));
}

TEST(DumpSay, NoValueLeavesTheTextWhole)
{
    EXPECT_EQ(dump_say(VLM_TR("Test", "100% of %1", ""), {}), QStringLiteral("100% of %1"));
    EXPECT_EQ(dump_say(VLM_TR("Test", "Records", ""), {}), vlm_translated(VLM_TR("Test", "Records", "")));
}

}  // namespace
