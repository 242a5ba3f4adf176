#include "add/direct_printer.h"

#include <locale.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "add/lazy_printer.h"
#include "common/messages/identity_defaults.h"
#include "report/utf8_text.h"

namespace {

const vlm_translation_table *chosen_table = nullptr;

// bytes that Qt reads into the same characters it writes back: whole UTF-8
// sequences with no byte order mark in front (Qt's decoder drops one).
bool reads_back_unchanged(const char *bytes)
{
    return vlm_is_utf8(bytes) && strncmp(bytes, "\xEF\xBB\xBF", 3) != 0;
}

// Appends bytes with their control characters but tab escaped, as
// vlm_escape_controls(text, true) shows them.
void append_shown(vlm_text_out *out, const char *bytes)
{
    const char *run = bytes;
    for (const char *c = bytes; *c != '\0'; ++c) {
        if (!vlm_is_control_byte(static_cast<unsigned char>(*c)) || *c == '\t')
            continue;
        vlm_text_append(out, run, static_cast<size_t>(c - run));
        char escape[5];
        vlm_control_escape(static_cast<unsigned char>(*c), escape);
        vlm_text_append(out, escape, 4);
        run = c + 1;
    }
    vlm_text_append(out, run, strlen(run));
}

// A system error's text as the Qt road reads it: Qt's application object
// sets the process's locale from the environment (setlocale(LC_ALL, "")),
// so strerror speaks the user's language there. Here the same locale is
// made only for a message that holds a system error, and only the first
// time: the many runs that print other messages (a run waiting for a busy
// store) load no locale files. When the environment's locale cannot be
// made, setlocale would have failed as well and left the C locale, which
// strerror then reads.
const char *system_error_text(int error_number)
{
    static bool tried = false;
    static locale_t user_locale = nullptr;
    if (!tried) {
        tried = true;
        user_locale = newlocale(LC_ALL_MASK, "", nullptr);
    }
    return user_locale != nullptr ? strerror_l(error_number, user_locale) : strerror(error_number);
}

// The text of one marker value as the Qt printer makes it (vlm_arg_text),
// into out. 0, or 1 when only Qt knows it.
int arg_text(const vlm_translation_table *table, const vlm_arg &arg, vlm_text_out *out)
{
    switch (arg.kind) {
    case VLM_ARG_BYTES:
        // Every byte survives Qt's round trip (vlm_local_text, vlm_local_bytes).
        append_shown(out, arg.bytes != nullptr ? arg.bytes : "");
        break;
    case VLM_ARG_LOCAL8BIT: {
        const char *bytes = arg.bytes != nullptr ? arg.bytes : "";
        if (!reads_back_unchanged(bytes))
            return 1;
        append_shown(out, bytes);
        break;
    }
    case VLM_ARG_LATIN1:
        for (const char *c = arg.latin1; *c != '\0'; ++c) {
            const unsigned char byte = static_cast<unsigned char>(*c);
            const char utf8[2] = {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
            if (byte < 0x80)
                vlm_text_append(out, c, 1);
            else
                vlm_text_append(out, utf8, 2);
        }
        break;
    case VLM_ARG_ERRNO: {
        const char *text = system_error_text(arg.error_number);
        if (!reads_back_unchanged(text))
            return 1;
        vlm_text_append(out, text, strlen(text));
        break;
    }
    case VLM_ARG_TEXT: {
        if (arg.text.source == nullptr)
            return 1;
        const char *text = vlm_table_translate(table, arg.text);
        vlm_text_append(out, text, strlen(text));
        break;
    }
    default:
        return 1;
    }
    return out->failed ? 1 : 0;
}

// message translated and filled, as vlm_message_text makes it.
int message_text(const vlm_translation_table *table, const vlm_message &message, vlm_text_out *out)
{
    if (message.arg_count < 0 || message.arg_count > VLM_MAX_ARGS)
        return 1;
    vlm_text_out values[VLM_MAX_ARGS];
    const char *value_bytes[VLM_MAX_ARGS];
    int status = 0;
    for (int i = 0; i < message.arg_count && status == 0; ++i) {
        vlm_text_append(&values[i], "", 0);
        status = arg_text(table, message.args[i], &values[i]);
        value_bytes[i] = values[i].bytes != nullptr ? values[i].bytes : "";
    }
    if (status == 0)
        status = vlm_fill_markers(vlm_table_translate(table, message.text), value_bytes, message.arg_count, out);
    for (vlm_text_out &value : values)
        vlm_text_free(&value);
    return status;
}

void print(const vlm_message &message, bool framed)
{
    vlm_text_out out;
    if (chosen_table == nullptr || vlm_direct_text_of(chosen_table, message, framed, &out) != 0) {
        vlm_text_free(&out);
        if (framed)
            vlm_lazy_printer.report_message(message);
        else
            vlm_lazy_printer.print_message(message);
        return;
    }
    if (out.size > 0)
        fwrite(out.bytes, 1, out.size, stderr);
    vlm_text_free(&out);
}

void report_direct(const vlm_message &message)
{
    print(message, true);
}

void print_direct(const vlm_message &message)
{
    print(message, false);
}

// Whether a locale value names the C locale or a UTF-8 codeset.
bool is_utf8_value(const char *value)
{
    if (*value == '\0' || strcmp(value, "C") == 0 || strcmp(value, "POSIX") == 0)
        return true;
    const char *dot = strchr(value, '.');
    if (dot == nullptr)
        return false;
    const size_t length = strcspn(dot + 1, "@");
    return (length == 5 && strncasecmp(dot + 1, "utf-8", 5) == 0) ||
           (length == 4 && strncasecmp(dot + 1, "utf8", 4) == 0);
}

const char *env(const char *name)
{
    const char *value = getenv(name);
    return value != nullptr ? value : "";
}

// The value of a category as the C library reads it.
const char *category_value(const char *category)
{
    const char *all = env("LC_ALL");
    if (*all != '\0')
        return all;
    const char *own = env(category);
    return *own != '\0' ? own : env("LANG");
}

}  // namespace

const vlm_printer vlm_direct_printer = {report_direct, print_direct};

void vlm_direct_printer_use(const vlm_translation_table *table)
{
    chosen_table = table;
}

bool vlm_locale_is_utf8()
{
    return is_utf8_value(category_value("LC_MESSAGES")) && is_utf8_value(category_value("LC_CTYPE"));
}

int vlm_direct_text_of(const vlm_translation_table *table, const vlm_message &message, bool framed,
                       vlm_text_out *out)
{
    if (vlm_is_empty(message))
        return 0;
    if (!framed)
        return message_text(table, message, out);
    vlm_text_out text;
    vlm_text_append(&text, "", 0);
    int status = message_text(table, message, &text);
    if (status == 0) {
        // The frame, filled with one multi-argument fill as vlm_report_error
        // fills it.
        const char *values[2] = {MSG_DEFAULT_PRODUCT_NAME, text.bytes};
        const char *frame = vlm_table_translate(
            table, VLM_TR("Error Display", "%1 - Velmora: %2\n", "%1 is the product name; %2 the error message"));
        status = vlm_fill_markers(frame, values, 2, out);
    }
    vlm_text_free(&text);
    return status;
}
