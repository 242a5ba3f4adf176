// What vlm_add and its printer program (printer_program_main.cpp) say to
// each other over the stream socket between them.
//
// vlm_add is linked statically and cannot load Qt; the printer program is a
// small dynamic program that loads the Qt printer library (message_printer.h)
// and prints for it. vlm_add starts it the first time a message needs Qt,
// or its login name needs the system's user database, and then asks and
// waits for each answer, so that what either process writes to the standard
// error stream stays in order.
//
// Every request and answer is a frame: a 4-byte little-endian length, then
// that many bytes, the first of them the kind. Numbers are 4-byte
// little-endian; strings are their bytes and a NUL. Nothing is written as a
// struct, so the two programs need agree on nothing but these bytes.
//
//   start   'S' translation argc argv[0]..argv[argc-1]
//           -> status count index[0]..index[count-1]: the positions of the
//              arguments the application object left in the vector
//   report  'R' message   -> status (one byte)
//   print   'P' message   -> status (one byte)
//   name    'N'           -> found (one byte) name
//
// message: context source comment arg_count, and per argument kind
// error_number has_bytes bytes text.context text.source text.comment
// latin1 (its 24 bytes as they are).
#ifndef VLM_ADD_PRINTER_PROTOCOL_H
#define VLM_ADD_PRINTER_PROTOCOL_H

#include <cstddef>
#include <cstdint>

#include "add/text_out.h"
#include "report/message_text.h"

enum : char {
    VLM_WIRE_START = 'S',
    VLM_WIRE_REPORT = 'R',
    VLM_WIRE_PRINT = 'P',
    VLM_WIRE_NAME = 'N',
};

enum {
    VLM_WIRE_LENGTH_SIZE = 4,
    // A frame longer than this is refused by both sides: a message is a few
    // names long, an argument vector at most the system's limit for one.
    VLM_WIRE_MAX_FRAME = 8 << 20,
    VLM_WIRE_LATIN1_SIZE = sizeof(vlm_arg::latin1),
};
static_assert(VLM_WIRE_LATIN1_SIZE == 24, "the wire carries a number's spelling in 24 bytes");

// A frame is written into a growing text (text_out.h), reused from frame to
// frame; once memory ran out (failed), the frame is not to be sent. The
// text's bytes are freed with vlm_text_free.

// Empties out and starts a frame of the given kind (its length filled in by
// vlm_wire_send).
void vlm_wire_begin(vlm_text_out *out, char kind);
void vlm_wire_put_u32(vlm_text_out *out, uint32_t value);
void vlm_wire_put_bytes(vlm_text_out *out, const void *bytes, size_t size);
// s and its NUL; null is written as the empty string.
void vlm_wire_put_string(vlm_text_out *out, const char *s);
void vlm_wire_put_message(vlm_text_out *out, const vlm_message &message);

// Writes the whole frame to fd (no SIGPIPE on a closed peer). 0, or 1 when
// the frame failed, is longer than VLM_WIRE_MAX_FRAME or could not be
// written.
int vlm_wire_send(int fd, vlm_text_out *out);

// Reads one whole frame from fd into a fresh malloc'd buffer (the caller
// frees *frame). 0, or 1 at the end of the stream, on a read error, out of
// memory, or for a frame longer than VLM_WIRE_MAX_FRAME.
int vlm_wire_receive(int fd, char **frame, size_t *size);

// A frame being read: the fields are taken in order; failed is set (and
// stays set) by a field that runs past the end.
struct vlm_wire_in {
    const char *at;
    const char *end;
    bool failed;
};

uint32_t vlm_wire_get_u32(vlm_wire_in *in);
uint8_t vlm_wire_get_byte(vlm_wire_in *in);
// A string inside the frame (valid while the frame is), "" when failed.
const char *vlm_wire_get_string(vlm_wire_in *in);
// A message whose strings point into the frame.
vlm_message vlm_wire_get_message(vlm_wire_in *in);

#endif
