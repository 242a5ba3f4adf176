// Test program: the translation choice vlm_add makes without Qt, next to
// what Qt's translator does in the same process and environment.
//
//   locale_probe DIR
//
// Prints "<choice> <choice name> <Qt's locale name> <loaded>": choice is
// loads, missing or unsure (choice name "-" when unsure), loaded 1 when the
// translator loaded a file from DIR the way vlm_add's printer loads one.
#include <QCoreApplication>
#include <QLocale>
#include <cstdio>

#include "add/translation_choice.h"
#include "printer/translation_setup.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    // The choice first, as vlm_add makes it: before Qt has touched the
    // process's locale.
    char name[VLM_LOCALE_NAME_SIZE] = "-";
    const vlm_translation_choice choice = vlm_choose_translation(argv[1], name);
    const char *choice_text = choice == VLM_TRANSLATION_LOADS     ? "loads"
                              : choice == VLM_TRANSLATION_MISSING ? "missing"
                                                                  : "unsure";
    int qt_argc = 1;
    QCoreApplication app(qt_argc, argv);
    const bool loaded = vlm_install_translation(app, argv[1]);
    printf("%s %s %s %d\n", choice_text, choice == VLM_TRANSLATION_UNSURE ? "-" : name,
           QLocale::system().name().toLatin1().constData(), loaded ? 1 : 0);
    return 0;
}
