/*
 * Runs one vlm_add after start-up. It rejects too short a command line, parses the rest into the
 * static command line, and turns each parse failure into a translated message and status 1. It
 * then passes the metric, file name and values to the store and turns the store's answer into the
 * exit status.
 */
#include "add/add_command.h"

#include "add/add_exit_status.h"
#include "add/command_line.h"
#include "report/printer_seam.h"
#include "report/message_text.h"
#include "store/vlm_store.h"

int vlm_run_add(int argc, char **argv)
{
    // Two arguments are the least a run can use, as in "vlm_add -metric=M 5"; a lone option ends
    // here before any parsing.
    if (argc < 3) {
        vlm_print_message(vlm_msg(VLM_TR("Error", "\nError: Invalid parameter count!\n", "")));
        vlm_print_message(vlm_msg(VLM_TR(
            "Error", "Usage: vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn\n\n",
            "Please do not translate option names no vlm_add")));
        return 1;
    }

    static vlm_command_line command_line;  // the value table starts all zero
    int bad_position = 0;
    // Each of the four parse statuses has its own case, so only VLM_PARSE_OK reaches the store.
    // bad_position is read only after an invalid value has set it.
    switch (vlm_parse_command_line(argc, argv, &command_line, &bad_position)) {
    case VLM_PARSE_OK:
        break;
    case VLM_PARSE_TOO_MANY_VALUES:
        vlm_print_message(vlm_msg(VLM_TR("Error", "Error: Too many values on command line\n", "")));
        return 1;
    case VLM_PARSE_INVALID_VALUE:
        vlm_print_message(vlm_msg(
            VLM_TR("Error", "Error: value number %1 is invalid\n", "%1 is the position of the value in command line"),
            {vlm_number_arg(bad_position)}));
        return 1;
    case VLM_PARSE_NO_METRIC:
        vlm_print_message(vlm_msg(VLM_TR("Error", "Error: -metric= option must be provided\n", "")));
        return 1;
    }

    // A failing store has reported through the store error display; the
    // run ends with 0 all the same unless strict mode asks for status 2.
    const int store_status = vlm_add_file_array(command_line.metric, command_line.file_name, 0,
                                                command_line.value_count, command_line.values);
    return vlm_add_exit_status(store_status, vlm_last_measure_stored());
}
