/*
 * Reads environment variables, picks the message language from one of them and gives the current
 * time; a required variable that is missing ends in a fatal message.
 */
#include "common/messages/env.h"

#include "common/messages/messages.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <ctime>

const char *env_get(const char *name, bool required)
{
    const char *value = getenv(name);
    // A variable set to the empty text is non-null, so it is returned even when required.
    if (value != nullptr || !required)
        return value;
    msg_fatal(QCoreApplication::translate("Assertion", "Environment variable not defined: %1", "%1 is the variable name")
                  .arg(QString::fromLatin1(name)));
}

int32_t env_language()
{
    static const char variable[] = "VAREDAZI_ZED";
    const char *value = env_get(variable, false);
    if (value == nullptr || strcmp(value, "GB") == 0)
        return 0;
    if (strcmp(value, "FR") == 0 || strcmp(value, "FA") == 0)
        return 1;
    // Unlike the fatal message above, this warning text is not passed through translation.
    msg_warning(QString::fromLatin1("%1 environment variable is badly defined,choice in GB (default), FR or FA")
                    .arg(QString::fromLatin1(variable)));
    return 0;
}

int64_t time_now()
{
    return static_cast<int64_t>(time(nullptr));
}
