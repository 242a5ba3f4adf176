// Readers of the numbers in coverage trace files, and the library's 32-bit
// key of a text.
//
// Each reader takes one number as a NUL-terminated text and the name of the
// file being read (used in messages only). A malformed number is never
// skipped: a null text, a bad character or an overflow reports a fatal
// message naming the file and ends the process (status 7).
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_UTIL_TRACE_NUMBERS_H
#define KESTAL_UTIL_TRACE_NUMBERS_H

#include <cstdint>

// Reversed hexadecimal: 0 to 8 digits 0-9, a-f, A-F, least significant
// first (as hex_reversed writes them); the empty text reads as 0. A ninth
// digit is an overflow. The two differ only in their messages.
uint32_t trace_hex_value(const char *text, const char *file_name);
uint32_t trace_hex_time(const char *text, const char *file_name);

// Decimal: digits 0-9 only, most significant first, no sign or blanks; the
// empty text reads as 0; the value wraps modulo 2^32. The two differ only in
// their messages.
uint32_t trace_dec_time(const char *text, const char *file_name);
uint32_t trace_dec_value(const char *text, const char *file_name);

// Seed 0x4A4A4A4A XOR-ed with the text's 4-byte groups (NUL-padded; a whole
// NUL group when the length is a multiple of 4), each group's bytes taken as
// signed values. Any length. A null text is an internal error (status 9).
// Not the store's file key.
uint32_t text_file_key(const char *text);

#endif
