// The login name from the system's user database (login_name.h): the
// definition of every program but those that bring their own
// (store/CMakeLists.txt chooses).
#include "store/login_name.h"

#include <pwd.h>
#include <unistd.h>

const char *vlm_login_name()
{
    const struct passwd *entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : nullptr;
}
