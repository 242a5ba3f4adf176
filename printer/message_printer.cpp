// The Qt printer library: the only part of vlm_add linked to Qt, loaded by
// its printer program the first time a message needs Qt.
#include "printer/message_printer.h"

#include <QCoreApplication>

#include "printer/qt_printer.h"
#include "printer/translation_setup.h"
#include "report/translation_dir.h"

namespace {

// Never destroyed: it serves every message until the process ends, exits
// included.
QCoreApplication *application = nullptr;

int start(int *argc, char **argv, int translation)
{
    if (application != nullptr)
        return 0;
    try {
        application = new QCoreApplication(*argc, argv);
        if (translation == VLM_PRINTER_SET_UP)
            setup_translation(*application);
        else if (translation == VLM_PRINTER_LOAD)
            vlm_install_translation(*application, vlm_translation_dir());
    } catch (...) {
        return 1;
    }
    return 0;
}

int report_error(const vlm_message *message)
{
    try {
        vlm_qt_printer.report_message(*message);
    } catch (...) {
        return 1;
    }
    return 0;
}

int print(const vlm_message *message)
{
    try {
        vlm_qt_printer.print_message(*message);
    } catch (...) {
        return 1;
    }
    return 0;
}

const vlm_printer_table table = {VLM_PRINTER_INTERFACE, start, report_error, print};

}  // namespace

extern "C" __attribute__((visibility("default"))) const vlm_printer_table *vlm_printer_functions(void)
{
    return &table;
}
