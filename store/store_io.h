// Word I/O on store files: opening a store file as a stream, and moving
// 32-bit little-endian words between memory and a stream.
//
// Nothing here reports: each function says what went wrong through its
// result (and errno), and the caller chooses the message.
#ifndef VLM_STORE_IO_H
#define VLM_STORE_IO_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens a store file as a buffered stream in mode "rb", "r+b" or "a+b"
// (created when missing), refusing a symbolic link in the last component.
// The caller closes the stream. Null with errno set on failure.
FILE *vlm_open_stream(const char *name, const char *mode);

// Move count words between memory and stream, each as 4 little-endian bytes
// (fread/fwrite with an item size of 4). Return the number of whole words
// moved.
size_t vlm_write_words(const int32_t *words, size_t count, FILE *stream);
size_t vlm_read_words(int32_t *words, size_t count, FILE *stream);

// Reads the file key of the record that starts at byte offset of a database
// stream into key. 0 success, 1 when it cannot be positioned or read.
int vlm_read_record_key(FILE *stream, uint64_t offset, uint32_t *key);

#endif
