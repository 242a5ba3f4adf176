// vlm_bench_floor: the start-up of vlm_add and nothing else.
//
// It constructs the application object and loads the translator from
// $KESTALDIR/lib/locale the way vlm_add does, then ends. Whatever vlm_add
// costs beyond this program is the price of its own work: the command line
// and the store.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    static QTranslator *translator = new QTranslator();

    const char *install_dir = getenv("KESTALDIR");
    if (install_dir == nullptr || *install_dir == '\0') {
        fputs("vlm_bench_floor: KESTALDIR is not set\n", stderr);
        return 1;
    }
    const QString locale_dir = QString::fromLocal8Bit(install_dir) + QDir::separator() + QLatin1String("lib") +
                               QDir::separator() + QLatin1String("locale");
    const QFileInfo locale_info(locale_dir);
    if (!locale_info.isDir()) {
        fputs("vlm_bench_floor: no lib/locale below KESTALDIR\n", stderr);
        return 1;
    }
    if (translator->load(QLatin1String("vlmadd_") + QLocale::system().name(), locale_info.filePath()))
        app.installTranslator(translator);
    else
        fputs("vlm_bench_floor: no translation file for this locale\n", stderr);
    return 0;
}
