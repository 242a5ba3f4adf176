#include "app/translation_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The directory is looked up with the very bytes of KESTALDIR, and
    // named in messages without loss, whatever their encoding.
    const QByteArray dir_bytes = QByteArray(install_dir) + "/lib/locale";
    const QString locale_dir = vlm_local_text(dir_bytes.constData(), dir_bytes.size());
    struct stat st;
    if (stat(dir_bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        print_to_stream(QString::fromLatin1("Fatal Error: directory doesn't exist '%1'\n").arg(locale_dir), stderr);
        exit(1);
    }

    // Qt names files through its own encoding, which loses bytes that are
    // not UTF-8: such a directory is reached through a descriptor of it.
    QString search_dir = locale_dir;
    int dir_fd = -1;
    if (QFile::encodeName(QFile::decodeName(dir_bytes)) != dir_bytes) {
        dir_fd = open(dir_bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd >= 0)
            search_dir = QStringLiteral("/proc/self/fd/%1").arg(dir_fd);
    }

    const QString locale_name = QLocale::system().name();
    // The translator's own search applies: vlmadd_fr_FR, then vlmadd_fr, ...
    const bool loaded = translator->load(QLatin1String("vlmadd_") + locale_name, search_dir);
    if (dir_fd >= 0)
        close(dir_fd);  // the translation is read in by now
    if (loaded) {
        app.installTranslator(translator);
        return;
    }
    print_to_stream(
        QString::fromLatin1("warning: missing translation file for locale '%1', using default messages\n")
            .arg(locale_name),
        stderr);
}
