// The installation vlm_dump runs from, as the default of KESTALDIR.
//
// An installation holds bin/vlm_dump and lib/locale/*.qm (the staged one in
// the build tree has the same layout), so the directory above the
// executable's own is the installation that holds it.
#ifndef VLM_DUMP_INSTALLATION_DIR_H
#define VLM_DUMP_INSTALLATION_DIR_H

// When KESTALDIR is unset or empty, sets it to the installation that holds
// the running executable, if that directory has a lib/locale directory.
// Returns true when KESTALDIR is set (before or now), false when it is not
// and no installation was found beside the executable.
bool dump_default_installation();

#endif
