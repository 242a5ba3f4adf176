// Test support: the exact line the store error display writes for a message
// in the tests' set-up (product "Kestal", untranslated).
#ifndef VLM_TESTS_STORE_ERROR_H
#define VLM_TESTS_STORE_ERROR_H

#include <string>

inline std::string store_error(const std::string &message)
{
    return "Kestal - Velmora: " + message + "\n";
}

// What a run prints when it finds the lock file lock taken.
inline std::string in_use_message(const std::string &lock)
{
    return store_error(
        "File is currently in use.\n  Please break\n      or wait until previous task has finished\n"
        "      or remove file: " +
        lock);
}

#endif
