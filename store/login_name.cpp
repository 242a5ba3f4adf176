// The login name read from /etc/passwd where the user database reads that
// file first (login_name.h).
#include "store/login_name.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The switch file and a user file are read whole into this much; a bigger
// file is left to the user database.
enum { FILE_LIMIT = 1 << 20 };

// Reads the file at path whole into a fresh malloc'd buffer with a NUL after
// it; null when it cannot be read or is bigger than FILE_LIMIT.
char *read_small_file(const char *path, size_t *length)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    size_t capacity = 8192;
    size_t size = 0;
    char *data = static_cast<char *>(malloc(capacity + 1));
    while (data != nullptr) {
        if (size == capacity) {
            capacity *= 2;
            char *bigger = capacity <= FILE_LIMIT ? static_cast<char *>(realloc(data, capacity + 1)) : nullptr;
            if (bigger == nullptr) {
                free(data);
                data = nullptr;
                break;
            }
            data = bigger;
        }
        const ssize_t n = read(fd, data + size, capacity - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            free(data);
            data = nullptr;
            break;
        }
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    close(fd);
    if (data != nullptr) {
        data[size] = '\0';
        *length = size;
    }
    return data;
}

// The white space the C library skips before a line's first field.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The line that starts at line, up to its line break or end: *line_end is
// set to where it ends, and the blanks before its first field are skipped.
const char *first_field(const char *line, const char *end, const char **line_end)
{
    const char *nl = static_cast<const char *>(memchr(line, '\n', static_cast<size_t>(end - line)));
    *line_end = nl != nullptr ? nl : end;
    while (line < *line_end && is_blank(*line))
        ++line;
    return line;
}

// Whether the switch file's one passwd line names files as its first
// source. A file without such a line leaves the choice to the C library's
// default, and one with two to its rule for which counts: neither is this
// code's to assume.
bool files_come_first(const char *text, size_t length)
{
    const char *end = text + length;
    int lines = 0;
    bool first = false;
    const char *line_end = nullptr;
    for (const char *line = text; line < end; line = line_end + 1) {
        const char *at = first_field(line, end, &line_end);
        static const char key[] = "passwd:";
        if (static_cast<size_t>(line_end - at) >= sizeof key - 1 && memcmp(at, key, sizeof key - 1) == 0) {
            at += sizeof key - 1;
            while (at < line_end && is_blank(*at))
                ++at;
            const char *word = at;
            while (at < line_end && !is_blank(*at) && *at != '#' && *at != '[')
                ++at;
            first = at - word == 5 && memcmp(word, "files", 5) == 0 && (at == line_end || is_blank(*at));
            ++lines;
        }
    }
    return lines == 1 && first;
}

// The uid field's value: decimal digits only, below 2^32; false otherwise.
bool read_uid(const char *at, const char *end, uid_t *uid)
{
    if (at == end)
        return false;
    uint64_t value = 0;
    for (; at < end; ++at) {
        if (*at < '0' || *at > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*at - '0');
        if (value > 0xffffffffu)
            return false;
    }
    *uid = static_cast<uid_t>(value);
    return true;
}

}  // namespace

int vlm_login_name_from_files(uid_t uid, const char *nsswitch, const char *passwd, char *name, size_t size)
{
    const int saved_errno = errno;
    int status = 1;
    size_t length = 0;
    char *switch_text = read_small_file(nsswitch, &length);
    const bool files_first = switch_text != nullptr && files_come_first(switch_text, length);
    free(switch_text);
    char *users = files_first ? read_small_file(passwd, &length) : nullptr;
    const char *end = users != nullptr ? users + length : nullptr;
    // The first line whose third field is uid, as the files source reads
    // it: blanks before a line skipped, empty and comment lines and lines
    // of too few fields passed over. A uid field of any other form than
    // plain digits (which the C library might still read as a number) leaves
    // the answer to the database.
    const char *line_end = nullptr;
    for (const char *line = users; line != nullptr && line < end && status != 0; line = line_end + 1) {
        const char *at = first_field(line, end, &line_end);
        const char *fields[3] = {at, nullptr, nullptr};
        int field = 0;
        for (const char *c = at; c < line_end && field < 2; ++c)
            if (*c == ':')
                fields[++field] = c + 1;
        if (field == 2 && *at != '#') {
            const char *uid_end = static_cast<const char *>(memchr(fields[2], ':', static_cast<size_t>(line_end - fields[2])));
            uid_t line_uid = 0;
            if (fields[1] - 1 == at || uid_end == nullptr || !read_uid(fields[2], uid_end, &line_uid))
                break;
            if (line_uid == uid) {
                const size_t name_length = static_cast<size_t>(fields[1] - 1 - at);
                // A name the database would not give as it stands (a
                // compatibility entry) or too long: the database decides.
                if (name_length >= size || *at == '+' || *at == '-' || memchr(at, '\0', name_length) != nullptr)
                    break;
                memcpy(name, at, name_length);
                name[name_length] = '\0';
                status = 0;
            }
        }
    }
    free(users);
    errno = saved_errno;
    return status;
}
