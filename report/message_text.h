// Messages as data: what the store and the front ends hand to the printer.
//
// A message is a translatable text, keyed as the translation files key it
// (context, source text, translator comment), and the values of its
// %1..%N markers. Building one needs no Qt: vlm_add builds its messages on
// every road and loads the Qt printer only when one is printed
// (message_output.h).
//
// Every type here is plain C data, so that a message can pass between an
// executable with a C++ runtime of its own and the printer library.
#ifndef VLM_REPORT_MESSAGE_TEXT_H
#define VLM_REPORT_MESSAGE_TEXT_H

#include <cstdint>
#include <initializer_list>

// A translatable text. The pointers are to string literals.
struct vlm_text {
    const char *context;
    const char *source;
    const char *comment;  // the translator's comment (disambiguation); "" when none
};

// A translatable text in code. lupdate reads VLM_TR as QT_TRANSLATE_NOOP3
// (scripts/update-translations), so the translation files keep every text.
#define VLM_TR(context, source, comment) (vlm_text{context, source, comment})

// Both kinds of bytes are names: their control characters but tab are shown
// escaped (vlm_control_escape) wherever a marker is filled from them.
enum vlm_arg_kind : int32_t {
    VLM_ARG_BYTES,      // bytes: a name as the system holds it, shown without loss
    VLM_ARG_LOCAL8BIT,  // bytes: read in the local 8-bit encoding (bytes it cannot read become U+FFFD)
    VLM_ARG_LATIN1,     // latin1: a number or key spelled out when the message was made
    VLM_ARG_ERRNO,      // error_number: the system's text for it, in the locale of the printing run
    VLM_ARG_TEXT,       // text: a translatable text of its own, translated when printed
};

// The value of one marker. bytes must stay valid until the message is printed.
struct vlm_arg {
    int32_t kind;
    int32_t error_number;
    const char *bytes;
    vlm_text text;
    char latin1[24];
};

enum { VLM_MAX_ARGS = 5 };

// A text and the values of its markers %1..%arg_count.
struct vlm_message {
    vlm_text text;
    int32_t arg_count;
    vlm_arg args[VLM_MAX_ARGS];
};

// Marker values. vlm_bytes_arg and vlm_local8bit_arg keep the pointer (null
// reads as an empty text); the others copy what they need.
vlm_arg vlm_bytes_arg(const char *bytes);
vlm_arg vlm_local8bit_arg(const char *bytes);
vlm_arg vlm_number_arg(int64_t number);                  // decimal, as QString::number
vlm_arg vlm_key_arg(uint32_t key);                       // "0x" and eight lower-case hex digits
vlm_arg vlm_errno_arg(int error_number);
vlm_arg vlm_text_arg(vlm_text text);

// Whether byte c is a control character (below 0x20, or 0x7f): a name that
// carries one is shown with it escaped, so that no escape sequence of a
// name reaches a terminal.
bool vlm_is_control_byte(unsigned char c);

// Writes the escape that shows control byte c, "\x" and two lower-case
// hexadecimal digits ("\x1b" for ESC), and a NUL into out.
void vlm_control_escape(unsigned char c, char out[5]);

// A message of text with the values of its markers in order (at most
// VLM_MAX_ARGS; further ones are dropped).
vlm_message vlm_msg(vlm_text text, std::initializer_list<vlm_arg> args = {});

// The empty message: nothing to print (arg_count 0, null texts).
vlm_message vlm_no_message();
bool vlm_is_empty(const vlm_message &message);

#endif
