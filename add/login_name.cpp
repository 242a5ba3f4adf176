// vlm_add's login name (store/login_name.h): from /etc/passwd where the
// user database reads it first, as the C library itself would answer;
// otherwise from the printer program, a dynamically linked program that
// asks the system's user database with every source it is set up with.
// vlm_add is linked statically: its own getpwuid would load those sources'
// shared libraries, and a second C library with them, which works only with
// the very C library vlm_add was built with, not after an update of it.
#include "store/login_name.h"
#include "add/lazy_printer.h"

#include <unistd.h>

const char *vlm_login_name()
{
    static char name[1024];
    if (vlm_login_name_from_files(geteuid(), "/etc/nsswitch.conf", "/etc/passwd", name, sizeof name) == 0)
        return name;
    return vlm_printer_login_name();
}
