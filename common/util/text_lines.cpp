#include "common/util/text_lines.h"

#include <cstring>

#include "common/messages/memory.h"

char line_buffer[LINE_CHUNK_SIZE];
char *line_pos = nullptr;

namespace {

// Whole current line when its first chunk did not end it; owned here and
// released by the next line_read.
char *long_line = nullptr;

bool ends_line(const char *chunk)
{
    const size_t length = strlen(chunk);
    // An empty chunk (one that starts with a NUL byte) does not end the line.
    if (length == 0)
        return false;
    const char last = chunk[length - 1];
    return last == '\n' || last == '\r';
}

char *skip_blanks(char *p)
{
    while (*p == ' ')
        ++p;
    return p;
}

bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}

}  // namespace

char *line_read(FILE *stream)
{
    if (long_line) {
        mem_free(long_line);
        long_line = nullptr;
    }

    if (!fgets(line_buffer, LINE_CHUNK_SIZE, stream)) {
        line_pos = line_buffer;
        return nullptr;
    }
    if (ends_line(line_buffer)) {
        line_pos = line_buffer;
        return line_buffer;
    }

    // The line goes on: gather it chunk by chunk in a heap block. Each chunk
    // is read at a fixed offset 1024 further on, so a full chunk's NUL is
    // overwritten by the next chunk and the pieces join up.
    size_t size = 2 * LINE_CHUNK_CHARS + 1;
    long_line = static_cast<char *>(mem_alloc(size));
    memcpy(long_line, line_buffer, strlen(line_buffer) + 1);
    size_t offset = LINE_CHUNK_CHARS;
    char *chunk;
    for (;;) {
        chunk = fgets(long_line + offset, LINE_CHUNK_SIZE, stream);
        if (!chunk || ends_line(chunk))
            break;
        size += LINE_CHUNK_SIZE;
        char *const grown = static_cast<char *>(mem_realloc(long_line, size));
        if (!grown) {
            // Only when an out-of-memory handler returned: the block is
            // unchanged, and the line is not delivered.
            chunk = nullptr;
            break;
        }
        long_line = grown;
        offset += LINE_CHUNK_CHARS;
    }
    line_pos = long_line;
    // Deliberately null when the stream ended before a line end: a trace file
    // cut short (by a crash, say) must not hand out its truncated last line,
    // which could read as a wrong but well-formed number.
    return chunk;
}

char *line_next_token()
{
    line_pos = skip_blanks(line_pos);
    char *const start = line_pos;
    if (*start == '\0')
        return nullptr;
    if (is_line_end(*start)) {
        *start = '\0';
        return start;
    }
    for (char *p = start + 1;; ++p) {
        if (*p == ' ') {
            *p = '\0';
            line_pos = p + 1;
            return start;
        }
        if (is_line_end(*p)) {
            *p = '\0';
            line_pos = p;
            return start;
        }
        if (*p == '\0')
            return nullptr;  // runs into the end of the text: not delivered
    }
}

char *line_next_quoted()
{
    line_pos = skip_blanks(line_pos);
    char *open = line_pos;
    if (*open == '\0' || is_line_end(*open))
        return nullptr;

    while (*open != '"') {
        if (*open == '\0' || *open == ' ' || is_line_end(*open))
            return nullptr;
        ++open;
    }

    // A backslash escapes whatever follows it; the text must close the quote
    // before its NUL, also when the NUL comes right after a backslash.
    char *close = open + 1;
    while (*close != '"') {
        if (*close == '\0')
            return nullptr;
        if (*close == '\\') {
            ++close;
            if (*close == '\0')
                return nullptr;
        }
        ++close;
    }

    char *const after = close + 1;
    if (*after != ' ' && !is_line_end(*after))
        return nullptr;
    *after = '\0';

    char *const token = static_cast<char *>(mem_alloc(static_cast<size_t>(close - open) + 2));
    char *out = token;
    for (const char *p = open; *p != '\0'; ++p) {
        if (p[0] == '\\' && (p[1] == '"' || p[1] == '\\'))
            ++p;
        *out++ = *p;
    }
    *out = '\0';
    line_pos = after + 1;
    return token;
}
