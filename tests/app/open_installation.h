// A copy of the staged installation that any user id can run, for tests that
// switch to another user: the build tree may sit below a folder only its
// owner can enter (a checkout in a 0700 home folder).
#ifndef VLM_TESTS_OPEN_INSTALLATION_H
#define VLM_TESTS_OPEN_INSTALLATION_H

#include <string>

// Whether a user other than the owner can enter every directory from / down
// to path.
bool enterable_by_others(const std::string &path);

// Copies vlm_add and the staged translations to <dir>/bin and <dir>/lib of a
// fresh directory, mode 0755, below the first temporary folder that others
// can enter, and returns that directory (the caller removes it). Empty when
// no such folder takes the copy.
std::string installation_open_to_all();

#endif
