/*
 * Fills KESTALDIR from the executable's location only when the environment leaves it unset or
 * empty; a given value is kept.
 */
#include "dump/cli/default_kestaldir.h"

#include <cstdlib>
#include <string>

#include "report/installation_dir.h"

bool dump_default_installation()
{
    const char *given = getenv("KESTALDIR");
    if (given != nullptr && *given != '\0')
        return true;
    std::string dir;
    // A nonzero result means no installation was found, and KESTALDIR is left unset.
    if (vlm_installation_beside_executable(true, &dir) != 0)
        return false;
    return setenv("KESTALDIR", dir.c_str(), 1) == 0;
}
