// The installation that holds the running executable, found without Qt.
//
// An installed prefix holds bin/<program> and its KESTALDIR below
// share/velmora (with lib/locale/*.qm); the staged installation of a build
// tree holds bin/ and lib/locale beside each other, and is its own
// KESTALDIR. Either way the directory above the executable's own is the
// prefix that holds it.
#ifndef VLM_REPORT_INSTALLATION_DIR_H
#define VLM_REPORT_INSTALLATION_DIR_H

#include <cstddef>
#include <string>

// Sets dir to <prefix>/share/velmora when it has a lib/locale directory;
// with build_tree_too, else to <prefix> itself when it has one. Returns 0
// when one was found, 1 otherwise (dir is then left as it was).
int vlm_installation_beside_executable(bool build_tree_too, std::string *dir);

// Writes <directory of the running executable>/relative (relative itself
// when it is an absolute path) into path, of size bytes, NUL-terminated:
// how vlm_add finds its printer program and that program its library.
// 0, or 1 when the executable's path cannot be read or the result does not
// fit (path is then unspecified).
int vlm_path_beside_executable(const char *relative, char *path, size_t size);

#endif
