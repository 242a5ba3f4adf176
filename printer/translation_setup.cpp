#include "printer/translation_setup.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>
#include <fcntl.h>
#include <unistd.h>

#include "printer/console_output.h"
#include "report/translation_dir.h"

bool vlm_install_translation(QCoreApplication &app, const char *dir)
{
    // Never destroyed: once installed it serves every lookup of the run.
    static QTranslator *translator = new QTranslator();

    // Qt names files through its own encoding, which loses bytes that are
    // not UTF-8: such a directory is reached through a descriptor of it.
    const QByteArray dir_bytes(dir);
    QString search_dir = vlm_local_text(dir_bytes.constData(), dir_bytes.size());
    int dir_fd = -1;
    if (QFile::encodeName(QFile::decodeName(dir_bytes)) != dir_bytes) {
        dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd >= 0)
            search_dir = QStringLiteral("/proc/self/fd/%1").arg(dir_fd);
    }
    // The translator's own search applies: vlmadd_fr_FR, then vlmadd_fr, ...
    const bool loaded = translator->load(QLatin1String("vlmadd_") + QLocale::system().name(), search_dir);
    if (dir_fd >= 0)
        close(dir_fd);  // the translation is read in by now
    if (loaded)
        app.installTranslator(translator);
    return loaded;
}

void setup_translation(QCoreApplication &app)
{
    const char *dir = vlm_translation_dir();
    if (!vlm_install_translation(app, dir))
        vlm_warn_missing_translation(QLocale::system().name().toLatin1().constData());
}
