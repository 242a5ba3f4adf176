// A French run: the shipped French translation, loaded into the application
// object, gives one message of each kind of the support library.
#include "common/messages/env.h"
#include "common/messages/log.h"
#include "common/messages/memory.h"
#include "common/messages/messages.h"
#include "tests/support/process.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs each message operation of the support library in a child process with the French
// translation file installed as the application's translator, and compares the child's standard
// error bytes and exit status with the expected text. The probe load in the parent stops the test
// at once when the file cannot be read, so a missing file gives one clear failure instead of a
// mismatch for every case. Expected statuses are 0 for error, warning, info and the failed log
// open, 7 for fatal, panic, no memory and the missing variable, and 9 for internal errors and the
// crash report.
const char french_file[] = VLM_STAGE_DIR "/lib/locale/vlmadd_fr.qm";
const std::string p = "Kestal <unnamed binary>";

TEST(FrenchTest, OneMessageOfEachKind)
{
    {
        // Scoped so the probe is destroyed before the cases run; it only proves the file loads.
        QTranslator probe;
        ASSERT_TRUE(probe.load(QString::fromLocal8Bit(french_file))) << "cannot load " << french_file;
    }
    const std::string missing_log = testing::TempDir() + "messages-no-such-dir/x.log";
    struct french_case {
        const char *name;
        std::function<void()> call;
        std::string written;
        int status;
    };
    const std::vector<french_case> cases = {
        {"error", [] { msg_error(QStringLiteral("M")); }, p + " - ERREUR : M\n", 0},
        {"warning", [] { msg_warning(QStringLiteral("M")); }, p + " - AVERTISSEMENT : M\n", 0},
        {"info", [] { msg_info(QStringLiteral("M")); }, p + " - INFO : M\n", 0},
        {"fatal", [] { msg_fatal(QStringLiteral("M")); }, p + " - ERREUR FATALE : M\n", 7},
        {"panic", [] { msg_panic(); },
         p + " : Impossible de poursuivre apr\xC3\xA8s les erreurs pr\xC3\xA9" "c\xC3\xA9" "dentes ...\n", 7},
        {"internal", [] { msg_internal(QStringLiteral("M"), "a.c", 3); }, p + " - ERREUR INTERNE : M\n[a.c:3]\n", 9},
        {"crash report",
         [] {
             // msg_init installs the crash handler and sets the names P and E, so the report after
             // the raised signal starts with them instead of the start-up prefix.
             msg_init(QStringLiteral("P"), QStringLiteral("E"), nullptr);
             raise(SIGSEGV);
         },
         "P E - ERREUR INTERNE : Veuillez contacter votre support\n\n", 9},
        {"no memory", [] { mem_alloc(SIZE_MAX / 2); },
         p + " - ERREUR FATALE : Plus de m\xC3\xA9moire disponible\n", 7},
        {"missing variable",
         [] {
             // Unset first so an inherited value cannot turn the required lookup into a normal
             // return.
             unsetenv("KESTAL_TEST_MISSING");
             env_get("KESTAL_TEST_MISSING", true);
         },
         p + " - ERREUR FATALE : Variable d'environnement non d\xC3\xA9" "finie : KESTAL_TEST_MISSING\n", 7},
        {"log file", [&] { log_open(missing_log.c_str()); },
         p + " - AVERTISSEMENT : Impossible d'\xC3\xA9" "crire \xC3\xA0 la suite du fichier journal Ardane : " +
             missing_log + " " + strerror(ENOENT) + "\n",
         0},
    };
    for (const french_case &c : cases) {
        SCOPED_TRACE(c.name);
        const process_result r = run_in_child([&] {
            keep_sanitizer_reports_off_stderr();
            // Static so the translator outlives the lambda while installed; exit status 100 marks
            // a child that could not load or install it, which no case expects.
            static QTranslator translator;
            if (!translator.load(QString::fromLocal8Bit(french_file)) ||
                !QCoreApplication::installTranslator(&translator))
                _exit(100);
            c.call();
        });
        EXPECT_EQ(r.err, c.written);
        EXPECT_EQ(r.exit_status, c.status);
    }
}

}  // namespace
