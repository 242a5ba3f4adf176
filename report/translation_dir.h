// The installation's translation directory, checked without Qt.
//
// The translation files are "vlmadd_<locale>.qm" in <KESTALDIR>/lib/locale.
#ifndef VLM_REPORT_TRANSLATION_DIR_H
#define VLM_REPORT_TRANSLATION_DIR_H

// <KESTALDIR>/lib/locale as the bytes of KESTALDIR give it (a trailing
// separator in KESTALDIR gives a doubled one), kept for the rest of the
// process. Ends the process with status 1, after saying why on the standard
// error stream, when KESTALDIR is unset or empty or when that directory is
// not a directory. With KESTALDIR unset or empty, an installation found
// beside the executable (share/velmora) is named in one more line.
const char *vlm_translation_dir();

// Writes "warning: missing translation file for locale '<name>', using
// default messages\n" to the standard error stream in one write.
void vlm_warn_missing_translation(const char *locale_name);

#endif
