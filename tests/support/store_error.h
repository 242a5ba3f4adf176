// Test support: the exact line the store error display writes for a message
// in the tests' set-up (product "Kestal", untranslated).
#ifndef VLM_TESTS_STORE_ERROR_H
#define VLM_TESTS_STORE_ERROR_H

#include <string>

inline std::string store_error(const std::string &message)
{
    return "Kestal - Velmora: " + message + "\n";
}

#endif
