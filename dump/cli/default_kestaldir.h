// The installation vlm_dump runs from, as the default of KESTALDIR.
//
// An installed prefix holds bin/vlm_dump and its KESTALDIR below
// share/velmora (with lib/locale/*.qm); the staged installation of a build
// tree holds bin/ and lib/locale beside each other, and is its own
// KESTALDIR. Either way the directory above the executable's own is the
// prefix that holds it.
#ifndef VLM_DUMP_DEFAULT_KESTALDIR_H
#define VLM_DUMP_DEFAULT_KESTALDIR_H

// When KESTALDIR is unset or empty, sets it to the installation that holds
// the running executable: <prefix>/share/velmora, or else <prefix> itself,
// whichever has a lib/locale directory.
// Returns true when KESTALDIR is set (before or now), false when it is not
// and no installation was found beside the executable.
bool dump_default_installation();

#endif
