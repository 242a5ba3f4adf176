// Linked into the in-process test programs: their store and front-end
// messages go through the Qt printer, as in vlm_dump.
#include "printer/qt_printer.h"

namespace {

const int qt_printer_set = (vlm_set_printer(&vlm_qt_printer), 0);

}  // namespace
