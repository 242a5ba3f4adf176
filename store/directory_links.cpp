/*
 * Checks that no directory between the store root and a store's files is a symbolic link. It joins
 * root, metric and user into one path, then walks each slash after the root's own. At each slash
 * it cuts the path there for a moment and lstats the prefix. The first link found is reported with
 * its path, and the check fails.
 */
#include "store/directory_links.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "report/printer_seam.h"
#include "store/store_outcome.h"

int vlm_check_store_directories(const char *root, const char *metric, const char *user)
{
    // Without a slash in either name, the store sits directly in root, so there is nothing to look
    // at and nothing is allocated.
    if (strchr(metric, '/') == nullptr && strchr(user, '/') == nullptr)
        return 0;
    // "<root>/<metric>.<user>": every slash after the root's own closes a
    // directory of the store's name.
    const size_t root_length = strlen(root), metric_length = strlen(metric), user_length = strlen(user);
    // The three extra bytes hold the '/', the '.' and the terminating NUL.
    char *path = static_cast<char *>(malloc(root_length + metric_length + user_length + 3));
    if (path == nullptr) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
        return 1;
    }
    char *p = path;
    memcpy(p, root, root_length);
    p += root_length;
    *p++ = '/';
    // Scanning starts here so that slashes inside root itself are never checked.
    char *const relative = p;
    memcpy(p, metric, metric_length);
    p += metric_length;
    *p++ = '.';
    memcpy(p, user, user_length);
    p[user_length] = '\0';

    int status = 0;
    // With root "/r", metric "a/b" and user "u", the path is "/r/a/b.u" and only "/r/a" is looked
    // at. The loop ends at the first link.
    for (char *slash = strchr(relative, '/'); slash != nullptr && status == 0; slash = strchr(slash + 1, '/')) {
        // An empty component (two slashes) names the directory before it
        // again; lstat of a name that ends in a slash would follow a link.
        if (slash[-1] == '/')
            continue;
        *slash = '\0';
        struct stat st;
        // A failed lstat, such as on a missing directory, is not treated as an error here.
        if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
            vlm_report_message(vlm_msg(VLM_TR("Error",
                                            "The store of metric %1 and user %2 would be reached through the "
                                            "symbolic link %3: the directories of a store below OBRAN_VLM_ROOT "
                                            "may not be links",
                                            "%1 is a metric, %2 a user name, %3 a file name; OBRAN_VLM_ROOT is "
                                            "an environment variable name"),
                                     {vlm_bytes_arg(metric), vlm_bytes_arg(user), vlm_bytes_arg(path)}));
            status = 1;
        }
        *slash = '/';
    }
    free(path);
    return status;
}
