// The login name of the effective user: the user part of store names when
// neither the caller nor OBRAN_VLM_USER names one (store_paths.h).
#ifndef VLM_STORE_LOGIN_NAME_H
#define VLM_STORE_LOGIN_NAME_H

#include <cstddef>
#include <sys/types.h>

// The effective user's login name as the system's user database gives it
// (static storage, valid until the next call), or null when it knows none.
//
// A seam: declared here once, defined once per program, and chosen in one
// place, store/CMakeLists.txt. Every program links the system's definition
// (login_name_system.cpp, library vlm_login_name_system), which asks
// getpwuid; a program whose target sets the property VLM_OWN_LOGIN_NAME
// links its own instead. vlm_add does: linked statically, it must not call
// getpwuid, which would load the system's shared libraries for the
// sources other than files (login_name.cpp in add/).
const char *vlm_login_name();

// The name of user uid as /etc/passwd gives it, where the system's user
// database reads that file first: nsswitch names the switch file
// ("/etc/nsswitch.conf"), passwd the user file ("/etc/passwd"). The name
// is written into name (size bytes, NUL-terminated). 0 when found there,
// which is then getpwuid's answer too; 1 when only the user database can
// tell (no such line in either file, a first source other than files,
// a file unreadable, a name longer than the buffer).
int vlm_login_name_from_files(uid_t uid, const char *nsswitch, const char *passwd, char *name, size_t size);

#endif
