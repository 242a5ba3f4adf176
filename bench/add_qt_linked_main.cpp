// vlm_bench_add_qt_linked: vlm_add as it started before its Qt was loaded
// on demand, kept for the benchmarks' comparison.
//
// It links Qt Core and the Qt printer (vlm_console), constructs the
// application object first and installs the translator at start, then reads
// the same command line and adds to the store as vlm_add does, printing the
// same messages through the printer linked in. What vlm_add gains by loading
// Qt only for a message, and what that later load costs, is measured against
// this program.
#include <QCoreApplication>

#include "add/add_command.h"
#include "report/standard_streams.h"
#include "printer/translation_setup.h"
#include "printer/qt_printer.h"

int main(int argc, char **argv)
{
    // Before anything opens a file: a closed descriptor 2 would make the
    // store's index the standard error stream.
    if (vlm_open_standard_streams() != 0)
        return 1;
    QCoreApplication app(argc, argv);
    vlm_set_printer(&vlm_qt_printer);
    setup_translation(app);

    return vlm_run_add(argc, argv);
}
