// Line-oriented reading of text streams, and the token readers that walk the
// line just read.
//
// One process-wide line state serves line_read, line_next_token and
// line_next_quoted: call line_read, then any mix of the token readers on that
// line, then line_read again. The token readers cut the line in place (the
// byte that ends a token becomes a NUL), so tokens point into the line and
// stay valid only until the next line_read. Single-threaded.
//
// Kept for programs built on the library; the tools call none of these
// functions.
#ifndef KESTAL_UTIL_TEXT_LINES_H
#define KESTAL_UTIL_TEXT_LINES_H

#include <cstdio>

enum {
    LINE_CHUNK_CHARS = 1024,                  // characters per chunk read
    LINE_CHUNK_SIZE = LINE_CHUNK_CHARS + 1,   // chunk plus its NUL
};

// Receives the first chunk of every line. A line of up to 1024 characters
// (line end included) lives here whole, so reading it allocates nothing.
extern char line_buffer[LINE_CHUNK_SIZE];
// The reading position inside the current line (in line_buffer or in the
// heap block of a longer line). Null until the first line_read.
extern char *line_pos;

// Reads one line of any length from stream and points line_pos at its start.
// Returns null at end of input or on a read error; otherwise the address at
// which the line's last chunk was stored (line_buffer for a short line).
// A last line without a line end is NOT delivered: the result is null, even
// though line_pos then points at that partial text. Prints nothing.
char *line_read(FILE *stream);

// The next blank-separated token of the current line (only ' ' separates),
// cut in place; an empty token at the line end; null when nothing is left or
// when the token runs into the end of the text without a blank or line end.
char *line_next_token();

// The next double-quoted token of the current line, quotes included, with
// \" and \\ unescaped, in a fresh block from mem_alloc that the caller
// releases with mem_free. Characters before the opening quote are skipped.
// Null for a malformed token (no opening quote before a blank or line end, no
// closing quote before the end of the text, or a closing quote not followed
// by a blank or line end); line_pos then stays past the leading blanks only.
char *line_next_quoted();

#endif
