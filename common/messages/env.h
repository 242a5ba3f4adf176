// Environment lookup, message-language choice and current time for the
// programs built on the support library.
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_MESSAGES_ENV_H
#define KESTAL_MESSAGES_ENV_H

#include <cstdint>

// The value of variable name as the environment holds it (not a copy: do not
// change or release it); a variable set to the empty text is returned as
// such. Not set: null, or, when required, the fatal message "Environment
// variable not defined" and exit status 7.
const char *env_get(const char *name, bool required);
// Message language from VAREDAZI_ZED, read on every call: unset or "GB" give
// 0, "FR" or "FA" give 1 (exact, case-sensitive). Any other value warns
// through msg_warning and gives 0.
int32_t env_language();
// Current calendar time in seconds since the epoch, as time() gives it.
int64_t time_now();

#endif
