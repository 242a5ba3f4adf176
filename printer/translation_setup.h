// Message translation of vlm_add and vlm_dump through Qt's translator.
//
// The translation files are "vlmadd_<locale>.qm" in <KESTALDIR>/lib/locale
// (translation_dir.h).
#ifndef VLM_PRINTER_TRANSLATION_SETUP_H
#define VLM_PRINTER_TRANSLATION_SETUP_H

class QCoreApplication;

// Installs the translator for the system locale in app, or warns on the
// standard error stream that none was found and returns. Ends the process
// with status 1 when KESTALDIR is unset or empty, or when its translation
// directory is not a directory. The translator lives until the process ends.
void setup_translation(QCoreApplication &app);

// Loads the translation for the system locale from dir (bytes) with the
// translator's own search (vlmadd_fr_FR, then vlmadd_fr, ...) and installs
// it in app. Says nothing; true when one was installed.
bool vlm_install_translation(QCoreApplication &app, const char *dir);

#endif
