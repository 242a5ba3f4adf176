// vlm_add: appends one measure to a Velmora store.
//
// No Qt is loaded on the road of a successful add: messages are data
// (message_text.h). In the shipped languages with a UTF-8 codeset they are
// translated and printed from the translations compiled in; otherwise the
// printer program (it loads Qt), started the first time one needs it,
// translates and prints them. The checks of the installation and the translation choice
// happen first, in the order and with the output of a run that constructed
// its application object at start.
#include "add/add_command.h"
#include "add/command_line.h"
#include "add/information_options.h"
#include "add/lazy_printer.h"
#include "add/translation_choice.h"
#include "printer/message_printer.h"
#include "report/standard_streams.h"
#include "report/translation_dir.h"

#ifndef VLM_QT_FREE_MESSAGES
#define VLM_QT_FREE_MESSAGES 0
#endif
#if VLM_QT_FREE_MESSAGES
#include "add/compiled_translation.h"
#include "add/direct_printer.h"
#endif

namespace {

// Qt's application object keeps a reference to the argument count.
int argument_count = 0;

// For a run whose printer could not be started: the missing-translation
// warning as Qt's set-up would have printed it, decided without Qt (every
// message is then printed in its source text).
void warn_without_qt(const char *dir)
{
    char locale_name[VLM_LOCALE_NAME_SIZE];
    switch (vlm_choose_translation(dir, locale_name)) {
    case VLM_TRANSLATION_LOADS:
        break;
    case VLM_TRANSLATION_MISSING:
        vlm_warn_missing_translation(locale_name);
        break;
    case VLM_TRANSLATION_UNSURE:
        if (vlm_translation_missing_without_qt(dir, locale_name))
            vlm_warn_missing_translation(locale_name);
        break;
    }
}

// Starts the printer now or defers it, after the installation checks; the
// missing-translation warning is printed here when it is due.
void set_up_messages(char **argv)
{
    // Arguments that Qt takes out of the vector: the Qt road, so that the
    // command line is read as Qt leaves it. Without the printer they are
    // taken out here, as Qt would have.
    if (vlm_has_qt_arguments(argument_count, argv)) {
        if (vlm_printer_start(&argument_count, argv, VLM_PRINTER_SET_UP) != 0) {
            warn_without_qt(vlm_translation_dir());
            vlm_take_out_qt_arguments(&argument_count, argv);
        }
        return;
    }
    const char *dir = vlm_translation_dir();
    char locale_name[VLM_LOCALE_NAME_SIZE];
    uint64_t qm_size = 0;
    uint64_t qm_hash = 0;
    switch (vlm_choose_translation(dir, locale_name, &qm_size, &qm_hash)) {
    case VLM_TRANSLATION_LOADS: {
        vlm_printer_defer(&argument_count, argv, VLM_PRINTER_LOAD);
#if VLM_QT_FREE_MESSAGES
        // A translation the build compiled in, in a UTF-8 codeset: messages
        // are printed without Qt, and only those it cannot print exactly
        // start the printer program. Without the road, nothing of it is
        // linked into vlm_add nor looked up at start.
        if (const vlm_translation_table *table = vlm_find_translation_table(qm_size, qm_hash);
            table != nullptr && vlm_locale_is_utf8()) {
            vlm_direct_printer_use(table);
            vlm_set_printer(&vlm_direct_printer);
        }
#endif
        break;
    }
    case VLM_TRANSLATION_MISSING:
        vlm_warn_missing_translation(locale_name);
        vlm_printer_defer(&argument_count, argv, VLM_PRINTER_NONE);
        break;
    case VLM_TRANSLATION_UNSURE:
        if (vlm_printer_start(&argument_count, argv, VLM_PRINTER_SET_UP) != 0)
            warn_without_qt(dir);
        break;
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // Before anything opens a file: a closed descriptor 2 would make the
    // store's index the standard error stream.
    if (vlm_open_standard_streams() != 0)
        return 1;
    // --help and --version alone answer before any set-up, so that they
    // work on an installation whatever the environment holds.
    int status = 0;
    if (vlm_print_information(argc, argv, &status))
        return status;
    vlm_set_printer(&vlm_lazy_printer);
    argument_count = argc;
    set_up_messages(argv);

    return vlm_run_add(argument_count, argv);
}
