// For vlm_bench_add_static: vlm_add linked statically, which the benchmarks
// time beside vlm_add to show what a program that maps no shared library at
// all would cost. A static program cannot load the Qt printer library, so
// this one prints what the compiled translations cannot in the source text
// (vlm_add itself loads Qt for those): the benchmarks' runs print nothing, or
// messages of the shipped languages.
#include "add/lazy_printer.h"
#include "report/source_text.h"

const vlm_printer vlm_lazy_printer = {vlm_source_text_printer.report_message, vlm_source_text_printer.print_message};

void vlm_printer_defer(int *, char **, int) {}

int vlm_printer_start(int *, char **, int)
{
    return 1;
}
