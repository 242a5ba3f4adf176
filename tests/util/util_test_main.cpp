// Main of the util test binaries: the library's messages are looked up
// through an application object, so one exists for the whole run. A first
// argument naming a child entry runs that entry instead of the tests.
#include <QCoreApplication>
#include <gtest/gtest.h>

bool run_child_entry(int argc, char **argv, int *status);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int status = 0;
    if (run_child_entry(argc, argv, &status))
        return status;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
