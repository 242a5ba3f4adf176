// The Qt printer library's interface, as vlm_add's printer program loads it
// with dlopen (add/printer_program_main.cpp).
//
// Plain C on both sides: the program may carry a C++ runtime of its own,
// so nothing but C data and function pointers crosses, and no exception: the
// library catches whatever Qt throws and says so by its status.
#ifndef VLM_PRINTER_MESSAGE_PRINTER_H
#define VLM_PRINTER_MESSAGE_PRINTER_H

#include "report/message_text.h"

// The file name of the library, and the one symbol vlm_add looks up in it.
#define VLM_PRINTER_LIBRARY "libvlm_printer.so"
#define VLM_PRINTER_SYMBOL "vlm_printer_functions"

// Raised whenever the table or the message types change, so that an
// executable never calls a library of another build.
enum { VLM_PRINTER_INTERFACE = 2 };

// What start does about translation, as vlm_add decided it at its start.
enum vlm_printer_translation {
    VLM_PRINTER_SET_UP = 0,  // load the translation, warning when none loads (Qt decides)
    VLM_PRINTER_LOAD = 1,    // load the translation silently (vlm_add knows it loads)
    VLM_PRINTER_NONE = 2,    // no translation (vlm_add has warned already)
};

struct vlm_printer_table {
    int interface;
    // Constructs the application object from *argc and argv, which must live
    // until the process ends (Qt keeps them and may take its own arguments
    // out of them), and sets up translation; does nothing once it has
    // succeeded. KESTALDIR must have been checked (translation_dir.h) unless
    // translation is VLM_PRINTER_SET_UP. 0, or 1 when Qt failed (no memory).
    int (*start)(int *argc, char **argv, int translation);
    // As vlm_report_error and vlm_print_message; start must have succeeded.
    // 0, or 1 when nothing was printed because Qt failed (no memory).
    int (*report_error)(const vlm_message *message);
    int (*print)(const vlm_message *message);
};

extern "C" const vlm_printer_table *vlm_printer_functions(void);

#endif
