// The login name from the system's user database (login_name.h). Alone in
// its file, so that a program defining vlm_login_name itself links none of
// it.
#include "store/login_name.h"

#include <pwd.h>
#include <unistd.h>

const char *vlm_login_name()
{
    const struct passwd *entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : nullptr;
}
