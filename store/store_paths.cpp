#include "store/store_paths.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "app/console_output.h"
#include "store/vlm_store.h"
#include "common/util/file_status.h"

namespace {

char *user_override = nullptr;

}  // namespace

void vlm_set_user(const char *name)
{
    free(user_override);
    user_override = nullptr;
    if (name == nullptr || *name == '\0')
        return;
    user_override = strdup(name);
    if (user_override == nullptr)
        vlm_report_error(QCoreApplication::translate("Error", "Unable to allocate memory"));
}

const char *vlm_store_root()
{
    const char *root = getenv("OBRAN_VLM_ROOT");
    if (root == nullptr) {
        vlm_report_error(QCoreApplication::translate("Error", "OBRAN_VLM_ROOT is not set!",
                                                     "OBRAN_VLM_ROOT is an environment variable name"));
        return nullptr;
    }
    if (!path_exists(root)) {
        vlm_report_error(QCoreApplication::translate("Error", "OBRAN_VLM_ROOT directory does not exist: %1",
                                                     "%1 is a directory name")
                             .arg(QString::fromLocal8Bit(root)));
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
    const struct passwd *entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : nullptr;
}

char *vlm_store_file_name(const char *root, const char *metric, const char *user, int count, const char *ending)
{
    char count_text[16];
    snprintf(count_text, sizeof count_text, "%d", count);
    // The slash, the two dots, the ending and the terminating NUL.
    const size_t size = strlen(root) + strlen(metric) + strlen(user) + strlen(count_text) + strlen(ending) + 4;
    char *name = static_cast<char *>(malloc(size));
    if (name == nullptr)
        return nullptr;
    char *p = name;
    for (const char *part : {root, "/", metric, ".", user, ".", static_cast<const char *>(count_text), ending}) {
        const size_t length = strlen(part);
        memcpy(p, part, length);
        p += length;
    }
    *p = '\0';
    return name;
}
