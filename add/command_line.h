// Command line of vlm_add:
//   vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 ... VALn
//
// Arguments are classified by prefix ("-metric=", "-file=", "-user=");
// everything else is a value. Parsing allocates nothing: the metric and the
// file name point into the argument vector.
#ifndef VLM_ADD_COMMAND_LINE_H
#define VLM_ADD_COMMAND_LINE_H

#include <cstdint>

enum { VLM_MAX_VALUES = 10 };

struct vlm_command_line {
    const char *metric;     // after "-metric=", null when absent; may be empty
    const char *file_name;  // after "-file=", null when absent; may be empty
    int value_count;        // 0 to VLM_MAX_VALUES
    int32_t values[VLM_MAX_VALUES];  // slot k holds the k-th value; 0 before
};

enum vlm_parse_status {
    VLM_PARSE_OK = 0,
    VLM_PARSE_TOO_MANY_VALUES,  // an eleventh value, numeric or not
    VLM_PARSE_INVALID_VALUE,    // *bad_position is its 1-based position among the values
    VLM_PARSE_NO_METRIC,
};

enum vlm_value_kind {
    VLM_VALUE_NUMBER,   // *value holds the low 32 bits of the number read
    VLM_VALUE_BLANK,    // empty or white space only: counts as a value of 0
    VLM_VALUE_INVALID,  // no number, or outside the signed 64-bit range
};

// Reads text as "%ld" would: leading white space, an optional sign, decimal
// digits; what follows the digits is ignored. Never reads past the NUL.
vlm_value_kind vlm_parse_value(const char *text, int32_t *value);

// Examines argv[1..argc-1] once, in order; the first offending argument ends
// the parse. out is filled as far as the parse got (it starts all zero).
vlm_parse_status vlm_parse_command_line(int argc, char **argv, vlm_command_line *out,
                                        int *bad_position);

// Whether an argument of argv[1..argc-1] is one that Qt's application object
// takes out of the vector when it is constructed ("-qmljsdebugger",
// "--qmljsdebugger", with "=VALUE" or the value in the next argument).
bool vlm_has_qt_arguments(int argc, char **argv);

// Takes Qt's own arguments out of argv[1..*argc-1] exactly as Qt's
// application object does when it is constructed, for a run that could not
// load Qt: "-qmljsdebugger=VALUE" and "--qmljsdebugger=VALUE", and
// "-qmljsdebugger" or "--qmljsdebugger" with the next argument as its value
// (kept when it is the last argument). The others keep their order; when
// any were taken out, *argc shrinks and argv[*argc] becomes null.
void vlm_take_out_qt_arguments(int *argc, char **argv);

#endif
