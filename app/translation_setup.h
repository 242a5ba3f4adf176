// Message translation of vlm_add.
//
// The translation files are "vlmadd_<locale>.qm" in <KESTALDIR>/lib/locale.
#ifndef VLM_APP_TRANSLATION_SETUP_H
#define VLM_APP_TRANSLATION_SETUP_H

class QCoreApplication;

// Installs the translator for the system locale in app, or warns on the
// standard error stream that none was found and returns. Ends the process
// with status 1 when KESTALDIR is unset or empty, or when its translation
// directory is not a directory. The translator lives until the process ends.
void setup_translation(QCoreApplication &app);

#endif
