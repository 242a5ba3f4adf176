// Test driver: adds measures through the store's entry point and exits with
// the store's own status (vlm_add always exits with 0 once it called the
// store).
//
//   store_driver METRIC FILE VALUE [REPEAT [KEYS]]
//
// Adds REPEAT measures (default 1) of one value each: VALUE, VALUE + 1, ...
// FILE "-" means no file name; with KEYS, measure i uses the file name
// FILE followed by i % KEYS. Stops at the first failure, exit status 1.
#include <QCoreApplication>
#include <cstdlib>
#include <string>

#include "store/vlm_store.h"
#include "printer/qt_printer.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vlm_set_printer(&vlm_qt_printer);
    if (argc < 4)
        return 2;
    const char *metric = argv[1];
    const std::string file = argv[2];
    const long value = strtol(argv[3], nullptr, 10);
    const long repeat = argc > 4 ? strtol(argv[4], nullptr, 10) : 1;
    const long keys = argc > 5 ? strtol(argv[5], nullptr, 10) : 0;
    for (long i = 0; i < repeat; ++i) {
        const std::string name = keys > 0 ? file + std::to_string(i % keys) : file;
        const int32_t v = static_cast<int32_t>(value + i);
        if (vlm_add_file_array(metric, file == "-" ? nullptr : name.c_str(), 0, 1, &v) != 0)
            return 1;
    }
    return 0;
}
