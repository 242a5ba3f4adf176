// Quoting and escaping of texts, carriage-return dropping stream copies,
// numbers in reversed hexadecimal, a 32-bit XOR fold of a text, and texts in
// brackets ending in a decimal number.
//
// Fresh blocks come from mem_alloc and belong to the caller (mem_free).
// The hexadecimal output buffer and the fold-width switch are process-wide.
// Single-threaded.
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_UTIL_TEXT_QUOTE_H
#define KESTAL_UTIL_TEXT_QUOTE_H

#include <cstdint>
#include <cstdio>

// Writes text in double quotes, each '"' preceded by a backslash, and a NUL.
// buffer must hold at least 2 * strlen(text) + 3 bytes.
void text_quote_into(char *buffer, const char *text);
// A fresh copy of text (no enclosing quotes) with a backslash put before each
// '"' and each '\'; its address is stored through out.
void text_escape_dup(const char *text, char **out);
// Writes text to stream as text_quote_into would, one character at a time.
void text_quote_to_stream(FILE *stream, const char *text);

// Copies input to output until end of input or a failed write: carriage
// returns are dropped and each '@' is written twice.
void stream_copy_doubling_at(FILE *input, FILE *output);
// Copies input to output until end of input or a failed write, dropping
// carriage returns; returns the number of line feeds copied (a line feed
// whose write failed is counted).
uint32_t stream_copy_count_lines(FILE *input, FILE *output);

// value in lowercase hexadecimal, least significant digit first, 1 to 8
// digits, NUL-terminated, in a process-wide buffer overwritten by each call.
char *hex_reversed(uint32_t value);
// The same into buffer (at least 9 bytes); returns buffer.
char *hex_reversed_into(uint32_t value, char *buffer);

// The fold-width switch of text_xor_fold: 0 for 4-byte groups (the start
// value), anything else for 5-byte groups. The setter keeps the low 8 bits.
unsigned xor_fold_wide_get();
void xor_fold_wide_set(int value);
// XORs the big-endian 32-bit words of text's 4- or 5-byte groups into
// *accumulator (in 5-byte mode each group's fifth byte is folded in at a
// shifting bit position). Pads the last group with NULs written after the
// text's terminator: the buffer must hold strlen(text) + 4 bytes in 4-byte
// mode, strlen(text) + 5 bytes in 5-byte mode.
void text_xor_fold(uint32_t *accumulator, char *text);

// "[" a "," number "]" in a fresh block stored through out; e.g. "[f,7]".
void bracket_text(const char *a, uint32_t number, char **out);
// "[" a b "," number "]" in a fresh block stored through out; e.g. "[fg,7]".
void bracket_pair_text(const char *a, const char *b, uint32_t number, char **out);

#endif
