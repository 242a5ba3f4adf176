#include "app/translation_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>

#include "app/console_output.h"

namespace {
// Never destroyed: once installed it serves every lookup of the run.
QTranslator *translator = nullptr;
}  // namespace

void setup_translation(QCoreApplication &app)
{
    translator = new QTranslator();

    const char *install_dir = getenv("KESTALDIR");
    if (install_dir == nullptr || *install_dir == '\0') {
        print_to_stream(QString::fromLatin1("Fatal Error: please setup KESTALDIR environment variable.\n"),
                        stderr);
        exit(1);
    }

    // Joined as is: a trailing separator in KESTALDIR gives a doubled one.
    const QString locale_dir = QString::fromLocal8Bit(install_dir) + QDir::separator() +
                               QLatin1String("lib") + QDir::separator() + QLatin1String("locale");
    const QFileInfo locale_info(locale_dir);
    if (!locale_info.isDir()) {
        print_to_stream(QString::fromLatin1("Fatal Error: directory doesn't exist '%1'\n")
                            .arg(locale_info.filePath()),
                        stderr);
        exit(1);
    }

    const QString locale_name = QLocale::system().name();
    // The translator's own search applies: vlmadd_fr_FR, then vlmadd_fr, ...
    if (translator->load(QLatin1String("vlmadd_") + locale_name, locale_info.filePath())) {
        app.installTranslator(translator);
        return;
    }
    print_to_stream(
        QString::fromLatin1("warning: missing translation file for locale '%1', using default messages\n")
            .arg(locale_name),
        stderr);
}
