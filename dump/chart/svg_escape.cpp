/*
 * Escapes over the UTF-8 bytes, one byte at a time: the four XML-special characters become
 * entities and control bytes become four-character escapes.
 */
#include "dump/chart/svg_escape.h"

#include "report/message_text.h"

void chart_write_escaped(output_buffer *out, const QString &text)
{
    for (char c : text.toUtf8()) {
        switch (c) {
        case '&': output_text(out, "&amp;"); break;
        case '<': output_text(out, "&lt;"); break;
        case '>': output_text(out, "&gt;"); break;
        case '"': output_text(out, "&quot;"); break;
        default:
            // char may be signed, so it is cast before the control test.
            if (vlm_is_control_byte(static_cast<unsigned char>(c))) {
                char escape[5];
                vlm_control_escape(static_cast<unsigned char>(c), escape);
                output_bytes(out, escape, 4);
            } else {
                output_char(out, c);
            }
        }
    }
}
