#include "add/add_exit_status.h"

#include <cstdlib>
#include <cstring>

int vlm_add_exit_status(int store_status, bool stored)
{
    if (store_status == 0 || stored)
        return 0;
    // Only the one documented spelling turns strict mode on, so that a typo
    // or a stray "0" can never change the status of existing build steps.
    const char *strict = getenv("OBRAN_VLM_STRICT");
    return strict != nullptr && strcmp(strict, "1") == 0 ? VLM_EXIT_NOT_STORED : 0;
}
