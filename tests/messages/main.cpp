// Test runner of the support library's process services: the message
// operations look their templates up through the application object, so one
// exists for the whole run, as in a program built on the library.
#include <QCoreApplication>

#include <gtest/gtest.h>

// Read by AddressSanitizer at start-up (unused otherwise): the out-of-memory
// tests ask for impossible sizes and need malloc to fail instead of aborting,
// and the crash test installs its own SIGSEGV handler.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:allow_user_segv_handler=1";
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    static int app_argc = 1;
    static char app_name[] = "test_messages";
    static char *app_argv[] = {app_name, nullptr};
    QCoreApplication app(app_argc, app_argv);
    return RUN_ALL_TESTS();
}
