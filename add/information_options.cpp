#include "add/information_options.h"

#include <cstdio>
#include <cstring>

bool vlm_print_information(int argc, char **argv, int *status)
{
    if (argc != 2)
        return false;
    const char *text = nullptr;
    if (strcmp(argv[1], "--help") == 0)
        text = "Usage: vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn\n";
    else if (strcmp(argv[1], "--version") == 0)
        text = "vlm_add " VLM_VERSION "\n";
    else
        return false;
    // A full disk or a closed pipe is a failed run, as for any other output.
    const size_t size = strlen(text);
    *status = (fwrite(text, 1, size, stdout) == size && fflush(stdout) == 0) ? 0 : 1;
    return true;
}
