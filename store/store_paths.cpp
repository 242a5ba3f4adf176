/*
 * Decides where the store lives and whose stores a run touches, and lets a caller override the
 * environment for both. vlm_store_root takes the root from vlm_set_store_root, or else from
 * OBRAN_VLM_ROOT. It checks on every call that the root exists and notes VLM_OUTCOME_NO_ROOT when
 * it does not. The user comes from vlm_set_user, then OBRAN_VLM_USER, then the login name.
 */
#include "store/store_paths.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "report/printer_seam.h"
#include "store/login_name.h"
#include "store/store_outcome.h"
#include "store/vlm_store.h"
#include "common/util/file_status.h"

namespace {

// user_override is this file's own copy, freed on each vlm_set_user. root_override is not copied,
// so the caller keeps it valid.
char *user_override = nullptr;
const char *root_override = nullptr;

}  // namespace

void vlm_set_user(const char *name)
{
    free(user_override);
    user_override = nullptr;
    // A null or empty name just clears the override, so the user again comes from the environment.
    if (name == nullptr || *name == '\0')
        return;
    user_override = strdup(name);
    // On allocation failure the override stays null, and vlm_resolve_user falls back to the
    // environment.
    if (user_override == nullptr) {
        vlm_note_outcome(VLM_OUTCOME_NO_MEMORY);
        vlm_report_message(vlm_msg(VLM_TR("Error", "Unable to allocate memory", "")));
    }
}

void vlm_set_store_root(const char *root)
{
    root_override = root;
}

const char *vlm_store_root()
{
    const char *root = root_override != nullptr ? root_override : getenv("OBRAN_VLM_ROOT");
    if (root == nullptr) {
        vlm_note_outcome(VLM_OUTCOME_NO_ROOT);
        vlm_report_message(
            vlm_msg(VLM_TR("Error", "OBRAN_VLM_ROOT is not set!", "OBRAN_VLM_ROOT is an environment variable name")));
        return nullptr;
    }
    if (!path_exists(root)) {
        vlm_note_outcome(VLM_OUTCOME_NO_ROOT);
        vlm_report_message(
            vlm_msg(VLM_TR("Error", "OBRAN_VLM_ROOT directory does not exist: %1", "%1 is a directory name"),
                    {vlm_bytes_arg(root)}));
        return nullptr;
    }
    return root;
}

const char *vlm_resolve_user()
{
    if (user_override != nullptr)
        return user_override;
    const char *user = getenv("OBRAN_VLM_USER");
    if (user != nullptr)
        return user;
    return vlm_login_name();
}
