// Whether vlm_add's translation would load, decided without Qt.
//
// Qt's translator loads "vlmadd_<name>" from the translation directory,
// where name is QLocale::system().name(), searching vlmadd_<name>.qm,
// vlmadd_<name>, then the same with the name cut at its last '_', and so on.
// A successful add prints nothing, so vlm_add only needs to know, at start,
// whether the missing-translation warning is due. It decides that here when
// the answer is certain: the locale variables have a plain form whose Qt name
// the build recorded (locale_facts), and the file the search reaches is one
// of the translations the build made and saw load (or there is none). In
// every other case it answers VLM_TRANSLATION_UNSURE, and vlm_add asks Qt.
#ifndef VLM_ADD_TRANSLATION_CHOICE_H
#define VLM_ADD_TRANSLATION_CHOICE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/content_hash.h"

enum vlm_translation_choice {
    VLM_TRANSLATION_LOADS,    // Qt's search reaches a translation the build saw load
    VLM_TRANSLATION_MISSING,  // Qt's search reaches no file: the warning is due
    VLM_TRANSLATION_UNSURE,   // only Qt can tell
};

// The longest locale name the choice reports, with its NUL.
enum { VLM_LOCALE_NAME_SIZE = 32 };

// Decides for the translation directory dir (bytes) and the environment of
// the process (LC_ALL, LC_MESSAGES, LC_NUMERIC, LANG, LANGUAGE). name
// (VLM_LOCALE_NAME_SIZE bytes) receives the locale name Qt derives, for
// LOADS and MISSING. For LOADS, qm_size and qm_hash (may be null) receive
// the size and content hash of the file the search reaches.
vlm_translation_choice vlm_choose_translation(const char *dir, char *name, uint64_t *qm_size = nullptr,
                                              uint64_t *qm_hash = nullptr);

// For a run that cannot ask Qt (its printer library did not load) after
// vlm_choose_translation answered VLM_TRANSLATION_UNSURE: whether the
// missing-translation warning is due, and the locale name it names. Qt's
// name may not be known, but its language is: the one of a first LANGUAGE
// entry the build recorded that says more than the locale value or another
// language; else the value's, with "C" when the value or the entry is a
// name the build did not record (Qt may read those as the C locale). The
// warning is due when dir holds no file that Qt's search for any of these
// languages could reach ("vlmadd", "vlmadd.qm", "vlmadd_<language>" and
// every name that continues it with '.' or '_'). name (VLM_LOCALE_NAME_SIZE
// bytes) receives the name Qt most likely derives; it is filled either way.
bool vlm_translation_missing_without_qt(const char *dir, char *name);

#endif
