// Test support: a time stamp as ISO 8601 UTC, through the C library, to
// check vlm_dump's own calendar code against.
#ifndef VLM_TESTS_C_LIBRARY_TIME_H
#define VLM_TESTS_C_LIBRARY_TIME_H

#include <cstdint>
#include <ctime>
#include <string>

inline std::string iso(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm;
    gmtime_r(&t, &tm);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

#endif
