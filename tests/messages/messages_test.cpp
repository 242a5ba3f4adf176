// Message operations: exact bytes on the standard error stream, exit
// statuses, quiet flag and counters, identity, translation keys, and the
// crash report of a real segmentation fault.
#include "common/messages/identity.h"
#include "common/messages/log.h"
#include "common/messages/messages.h"
#include "tests/support/process.h"

#include <QCoreApplication>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Verifies the message operations byte for byte by running each in a child process and comparing
// standard error, standard output and the exit status. Each operation looks its template up
// through the application's translators and fills product name, executable name and text in one
// pass. Errors and warnings add to counters; the quiet flag hides warnings and info but not errors
// or endings. msg_init sets the identity and installs msg_crash_handler on SIGSEGV, and the crash
// report is composed ahead of time, at start-up and on identity changes unless the identity
// listener was replaced, so the handler only writes it and exits with status 9.
const std::string startup_prefix = "Kestal <unnamed binary>";

// One operation with its expected output; each case runs twice, with and without the quiet flag.
struct message_case {
    const char *name;
    std::function<void()> call;
    std::string written;   // standard error bytes with the quiet flag off
    int status;            // exit status of the child
    bool quiet_silences;   // nothing is written while the quiet flag is on
};

// Writes through a null pointer is not what we want (the compiler may treat
// it as undefined and the sanitizers intercept it): this touches a page that
// the process owns without access rights, so the processor really faults.
void cause_segmentation_fault()
{
    // An anonymous page with PROT_NONE, so the store below faults for real.
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Aborting ends the child by a signal, so a failed mapping shows as a mismatch rather than a
    // false pass.
    if (page == MAP_FAILED)
        abort();
    *static_cast<volatile char *>(page) = 1;
}

TEST(MessagesTest, EachOperationWritesItsTemplateAndEndsWithItsStatus)
{
    // A null file gives an empty location line, and the largest 32-bit line number and a marker in
    // the file name print unchanged.
    const std::vector<message_case> cases = {
        {"error", [] { msg_error(QStringLiteral("disk full")); },
         startup_prefix + " - ERROR: disk full\n", 0, false},
        {"warning", [] { msg_warning(QStringLiteral("low space")); },
         startup_prefix + " - WARNING: low space\n", 0, true},
        {"info", [] { msg_info(QStringLiteral("42 files")); },
         startup_prefix + " - INFO: 42 files\n", 0, true},
        {"fatal", [] { msg_fatal(QStringLiteral("no way on")); },
         startup_prefix + " - FATAL ERROR: no way on\n", 7, false},
        {"panic", [] { msg_panic(); },
         startup_prefix + ": Cannot recover from earlier errors ...\n", 7, false},
        {"internal with location", [] { msg_internal(QStringLiteral("bad state"), "a.c", 12); },
         startup_prefix + " - INTERNAL ERROR: bad state\n[a.c:12]\n", 9, false},
        {"internal without location", [] { msg_internal(QStringLiteral("bad state"), nullptr, 12); },
         startup_prefix + " - INTERNAL ERROR: bad state\n\n", 9, false},
        {"internal at the largest line", [] { msg_internal(QStringLiteral("x"), "dir/%2.c", 4294967295u); },
         startup_prefix + " - INTERNAL ERROR: x\n[dir/%2.c:4294967295]\n", 9, false},
        {"text with newlines", [] { msg_error(QStringLiteral("first\nsecond")); },
         startup_prefix + " - ERROR: first\nsecond\n", 0, false},
        // One pass over the template: markers inside the names or the text
        // are printed as they stand.
        {"markers in the data",
         [] {
             msg_set_identity(QStringLiteral("P%3"), QStringLiteral("E%1"), nullptr);
             msg_warning(QStringLiteral("100% of %2 %s"));
         },
         "P%3 E%1 - WARNING: 100% of %2 %s\n", 0, true},
        {"panic with a set identity",
         [] {
             msg_set_identity(QStringLiteral("Prod"), QStringLiteral("exe%2"), nullptr);
             msg_panic();
         },
         "Prod exe%2: Cannot recover from earlier errors ...\n", 7, false},
        {"non-Latin-1 text",
         [] { msg_error(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC")); },
         startup_prefix + " - ERROR: caf\xC3\xA9 \xE2\x82\xAC\n", 0, false},
    };
    for (const message_case &c : cases) {
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (quiet ? ", quiet" : ""));
            const process_result r = run_in_child([&] {
                if (quiet)
                    msg_set_quiet();
                c.call();
            });
            EXPECT_EQ(r.err, quiet && c.quiet_silences ? std::string() : c.written);
            EXPECT_EQ(r.exit_status, c.status);
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST(MessagesTest, QuietFlagAndCounters)
{
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        const process_result r = run_in_child([&] {
            // Started at -1 so a call that left them unset would show; both counters must start at
            // 0 with the flag off.
            int32_t errors = -1, warnings = -1;
            msg_get_counts(&errors, &warnings);
            printf("start: %d %d %d\n", errors, warnings, msg_is_quiet());
            if (quiet)
                msg_set_quiet();
            msg_error(QStringLiteral("e1"));
            msg_warning(QStringLiteral("w1"));
            msg_info(QStringLiteral("i1"));
            msg_error(QStringLiteral("e2"));
            msg_warning(QStringLiteral("w2"));
            msg_error(QStringLiteral("e3"));
            msg_get_counts(&errors, &warnings);
            // Three errors and two warnings whether quiet or not: the flag silences output, not
            // counting, and info is not counted.
            printf("end: %d %d %d\n", errors, warnings, msg_is_quiet());
        });
        const std::string e = startup_prefix + " - ERROR: ";
        const std::string w = startup_prefix + " - WARNING: ";
        const std::string i = startup_prefix + " - INFO: ";
        EXPECT_EQ(r.err, quiet ? e + "e1\n" + e + "e2\n" + e + "e3\n"
                               : e + "e1\n" + w + "w1\n" + i + "i1\n" + e + "e2\n" + w + "w2\n" + e + "e3\n");
        EXPECT_EQ(r.out, std::string("start: 0 0 0\nend: 3 2 ") + (quiet ? "1" : "0") + "\n");
        EXPECT_EQ(r.exit_status, 0);
    }
}

TEST(MessagesTest, PrintAndPrefixWriteTextsAsData)
{
    const process_result r = run_in_child([] {
        msg_set_identity(QString::fromUtf8("K\xC3\xA9stal"), QStringLiteral("tool%s"), nullptr);
        // Returns the bytes written, here the UTF-8 length of both names plus the space, colon and
        // trailing space.
        const int count = msg_print_prefix();
        // msg_print adds no prefix or newline, and %d and %1 are written as they stand.
        msg_print(QStringLiteral("50% %d %1"));
        printf("%d", count);
    });
    const std::string prefix = "K\xC3\xA9stal tool%s: ";
    EXPECT_EQ(r.err, prefix + "50% %d %1");
    EXPECT_EQ(r.out, std::to_string(prefix.size()));
}

void other_segv_handler(int) {}

// Reads the current SIGSEGV disposition without changing it, to tell the library's handler from
// the default and from a foreign one.
std::string describe_segv_handler()
{
    struct sigaction current;
    sigaction(SIGSEGV, nullptr, &current);
    if (current.sa_handler == SIG_DFL)
        return "default";
    if (current.sa_handler == msg_crash_handler)
        return "crash handler";
    if (current.sa_handler == other_segv_handler)
        return "other";
    return "unknown";
}

TEST(MessagesTest, InitSetsIdentityEachTimeAndInstallsTheHandlerOnce)
{
    const process_result r = run_in_child([] {
        static int context_value;
        // Default first, so the first msg_init is seen installing its handler.
        signal(SIGSEGV, SIG_DFL);
        msg_init(QStringLiteral("P1"), QStringLiteral("E1"), &context_value);
        printf("%s|%s|%s|%d\n", describe_segv_handler().c_str(), qPrintable(msg_product_name()),
               qPrintable(msg_executable_name()), msg_identity_context() == &context_value);
        // A foreign handler before the second msg_init must stay in place, while the names and the
        // context still change.
        signal(SIGSEGV, other_segv_handler);
        msg_init(QStringLiteral("P2"), QStringLiteral("E2"), nullptr);
        printf("%s|%s|%s|%d\n", describe_segv_handler().c_str(), qPrintable(msg_product_name()),
               qPrintable(msg_executable_name()), msg_identity_context() == nullptr);
        msg_error(QStringLiteral("m"));
    });
    EXPECT_EQ(r.out, "crash handler|P1|E1|1\nother|P2|E2|1\n");
    EXPECT_EQ(r.err, "P2 E2 - ERROR: m\n");
}

TEST(MessagesTest, SegmentationFaultGivesTheInternalErrorReportAndStatus9)
{
    // One log path for all cases; only the open-log case writes it, and it is checked after the
    // loop.
    const std::string log_path = testing::TempDir() + "messages_crash.log";
    remove(log_path.c_str());
    struct crash_case {
        const char *name;
        std::function<void()> setup;
        std::string written;
    };
    // Every expected report is the internal error template with an empty location line, filled
    // with the names current at the fault, including markers such as %3 kept as they stand.
    const std::vector<crash_case> cases = {
        {"after one init", [] { msg_init(QStringLiteral("P"), QStringLiteral("E"), nullptr); },
         "P E - INTERNAL ERROR: Please, contact your support\n\n"},
        {"after a second init",
         [] {
             msg_init(QStringLiteral("P"), QStringLiteral("E"), nullptr);
             msg_init(QStringLiteral("Q%3"), QStringLiteral("F"), nullptr);
         },
         "Q%3 F - INTERNAL ERROR: Please, contact your support\n\n"},
        // The handler ends with _exit and no exit handler runs: the log
        // entry is in the file only because it went out as it was made.
        {"with an open log",
         [&] {
             msg_init(QStringLiteral("P"), QStringLiteral("E"), nullptr);
             log_open(log_path.c_str());
             log_write("written", "line");
         },
         "P E - INTERNAL ERROR: Please, contact your support\n\n"},
        // Installed by hand, without msg_init: the report composed at
        // start-up, or at the last identity change, is there all the same.
        {"installed without init", [] { signal(SIGSEGV, msg_crash_handler); },
         startup_prefix + " - INTERNAL ERROR: Please, contact your support\n\n"},
        {"installed without init after an identity change",
         [] {
             msg_set_identity(QStringLiteral("P"), QStringLiteral("E%1"), nullptr);
             signal(SIGSEGV, msg_crash_handler);
         },
         "P E%1 - INTERNAL ERROR: Please, contact your support\n\n"},
        {"identity changed after init",
         [] {
             msg_init(QStringLiteral("P"), QStringLiteral("E"), nullptr);
             msg_set_identity(QStringLiteral("Q"), QStringLiteral("F"), nullptr);
         },
         "Q F - INTERNAL ERROR: Please, contact your support\n\n"},
    };
    for (const crash_case &c : cases) {
        SCOPED_TRACE(c.name);
        const process_result r = run_in_child([&] {
            c.setup();
            cause_segmentation_fault();
        });
        EXPECT_EQ(r.err, c.written);
        EXPECT_EQ(r.exit_status, 9);
        // Signal 0 with status 9 shows the handler ended the process itself instead of letting the
        // fault kill it.
        EXPECT_EQ(r.term_signal, 0);
    }
    FILE *log = fopen(log_path.c_str(), "rb");
    ASSERT_NE(log, nullptr);
    char line[64] = {0};
    // Reads at most 63 bytes so the buffer stays terminated; the count proves the file holds that
    // one line and nothing more.
    EXPECT_EQ(fread(line, 1, sizeof line - 1, log), strlen("written line\n"));
    EXPECT_STREQ(line, "written line\n");
    fclose(log);
    remove(log_path.c_str());
}

// Writes the key of every lookup to the standard output stream and answers
// only the error template, with the markers in reverse order.
struct recording_translator : QTranslator {
    // A null QString makes the lookup fall back to the source text, so only the error template
    // changes.
    QString translate(const char *context, const char *source, const char *comment, int) const override
    {
        printf("[%s|%s|%s]", context, source, comment != nullptr ? comment : "(none)");
        // Reversed markers show filling goes by number, not position: text, then executable, then
        // product.
        if (strcmp(context, "Display Message") == 0 && strcmp(source, "%1 %2 - ERROR: %3\n") == 0)
            return QStringLiteral("%3 <- %2 <- %1\n");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

TEST(MessagesTest, TemplatesAreLookedUpUnderTheirContextAndComment)
{
    struct key_case {
        const char *name;
        std::function<void()> call;
        std::string keys;
        std::string written;
        int status;
    };
    const std::string p = startup_prefix;
    // Keys are context, English source and translator comment, compared byte for byte. The error
    // case shows the reversed template filled with M, executable and product. msg_init and
    // msg_set_identity each look up the crash text under its own context with no comment, then the
    // internal error template, and write nothing to standard error.
    const std::vector<key_case> cases = {
        {"error", [] { msg_error(QStringLiteral("M")); },
         "[Display Message|%1 %2 - ERROR: %3\n|Used for user errors messages\n%1: product name\n"
         "%2: executable name\n%3: message to display]",
         "M <- <unnamed binary> <- Kestal\n", 0},
        {"fatal", [] { msg_fatal(QStringLiteral("M")); },
         "[Display Message|%1 %2 - FATAL ERROR: %3\n|Used for fatal error message\n%1: product name\n"
         "%2: executable name\n%3: message to display]",
         p + " - FATAL ERROR: M\n", 7},
        {"panic", [] { msg_panic(); },
         "[Display Message|%1 %2: Cannot recover from earlier errors ...\n|Used to display Panic Error messages\n"
         "%1: product name\n%2: executable name]",
         p + ": Cannot recover from earlier errors ...\n", 7},
        {"info", [] { msg_info(QStringLiteral("M")); },
         "[Display Message|%1 %2 - INFO: %3\n|Used for information messages%1:product name\n"
         "%2: executable name\n%3: message to print]",
         p + " - INFO: M\n", 0},
        {"warning", [] { msg_warning(QStringLiteral("M")); },
         "[Display Message|%1 %2 - WARNING: %3\n|Used for warning messages\n%1: product name\n"
         "%2: executable name\n%3: message]",
         p + " - WARNING: M\n", 0},
        {"internal", [] { msg_internal(QStringLiteral("M"), nullptr, 0); },
         "[Display Message|%1 %2 - INTERNAL ERROR: %3\n|Used for internal error message\n%1: product name\n"
         "%2: executable name\n%3: message to display]",
         p + " - INTERNAL ERROR: M\n\n", 9},
        {"crash report prepared by init", [] { msg_init(QStringLiteral("P"), QStringLiteral("E"), nullptr); },
         "[Internal Error|Please, contact your support|(none)]"
         "[Display Message|%1 %2 - INTERNAL ERROR: %3\n|Used for internal error message\n%1: product name\n"
         "%2: executable name\n%3: message to display]",
         "", 0},
        {"crash report prepared on an identity change",
         [] { msg_set_identity(QStringLiteral("P"), QStringLiteral("E"), nullptr); },
         "[Internal Error|Please, contact your support|(none)]"
         "[Display Message|%1 %2 - INTERNAL ERROR: %3\n|Used for internal error message\n%1: product name\n"
         "%2: executable name\n%3: message to display]",
         "", 0},
    };
    for (const key_case &c : cases) {
        SCOPED_TRACE(c.name);
        const process_result r = run_in_child([&] {
            // Static so the installed translator outlives the lambda; installed only in the child,
            // so the runner's application object keeps none.
            static recording_translator translator;
            QCoreApplication::installTranslator(&translator);
            c.call();
        });
        EXPECT_EQ(r.out, c.keys);
        EXPECT_EQ(r.err, c.written);
        EXPECT_EQ(r.exit_status, c.status);
    }
}


// The identity's listener sees the new names; the crash report follows each
// change through it, and without a listener it keeps the names it was
// composed with.
TEST(Identity, ListenerFollowsEveryChangeAndCarriesTheCrashReport)
{
    // The listener runs after the names change, so it reads the new ones; removing it with nullptr
    // stops both the recording and the report update, leaving B b for the fault.
    const process_result r = run_in_child([] {
        static std::string heard;
        msg_set_identity_listener([] {
            heard += msg_product_name().toStdString() + "/" + msg_executable_name().toStdString() + ";";
            msg_prepare_crash_report();
        });
        msg_set_identity(QStringLiteral("A"), QStringLiteral("a"), nullptr);
        msg_set_identity(QStringLiteral("B"), QStringLiteral("b"), nullptr);
        msg_set_identity_listener(nullptr);
        msg_set_identity(QStringLiteral("C"), QStringLiteral("c"), nullptr);
        fputs(heard.c_str(), stdout);
        // Flushed before the signal, since the handler's _exit drops buffered output.
        fflush(stdout);
        signal(SIGSEGV, msg_crash_handler);
        raise(SIGSEGV);
    });
    EXPECT_EQ(r.out, "A/a;B/b;");
    EXPECT_EQ(r.err, "B b - INTERNAL ERROR: Please, contact your support\n\n");
    EXPECT_EQ(r.exit_status, 9);
}

}  // namespace
