#include "store/names_catalogue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/store_io.h"
#include "store/vlm_store.h"

namespace {

const size_t key_text_length = VLM_KEY_TEXT_LENGTH;

// Names of this many bytes or more cannot be keyed (see vlm_file_key).
const size_t keyable_length_limit = 32764;

// The key of the empty file name.
uint32_t empty_name_key()
{
    static const uint32_t key = [] {
        uint32_t k = 0;
        return vlm_file_key("", &k) == 0 ? k : 0;
    }();
    return key;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The length of the catalogue line of name, its line feed included.
size_t line_length(const char *name)
{
    size_t size = key_text_length + 2;  // the tab and the line feed
    for (const char *p = name; *p != '\0'; ++p)
        size += *p == '\\' || *p == '\n' || *p == '\t' ? 2 : 1;
    return size;
}

// Writes the catalogue line of key and name (line_length(name) bytes) at out.
void compose_line(uint32_t key, const char *name, char *out)
{
    char *q = vlm_put_key_text(key, out);
    *q++ = '\t';
    for (const char *p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '\n' || *p == '\t') {
            *q++ = '\\';
            *q++ = *p == '\\' ? '\\' : *p == '\n' ? 'n' : 't';
        } else {
            *q++ = *p;
        }
    }
    *q = '\n';
}

}  // namespace

char *vlm_names_line(uint32_t key, const char *name, size_t *length)
{
    const size_t size = line_length(name);
    char *line = static_cast<char *>(malloc(size + 1));
    if (line == nullptr)
        return nullptr;
    compose_line(key, name, line);
    line[size] = '\0';
    *length = size;
    return line;
}

int vlm_names_append(const char *names_file, uint32_t key, const char *name)
{
    // The line, after the end that a line cut short gets: a tab, which no
    // whole line holds, so that the cut line never names a key, then a line
    // feed, so that it stays on a line of its own.
    const size_t length = line_length(name);
    const size_t cut_end = 2;
    char *line = static_cast<char *>(malloc(cut_end + length));
    if (line == nullptr) {
        errno = ENOMEM;
        return 1;
    }
    line[0] = '\t';
    line[1] = '\n';
    compose_line(key, name, line + cut_end);
    // Read and write: the last byte tells whether an earlier line was cut
    // short. O_APPEND places every write at the end, whoever else appends.
    struct stat st;
    const int fd = vlm_open_regular(names_file, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW, 0666, &st);
    if (fd < 0) {
        const int saved = errno;
        free(line);
        errno = saved;
        return 1;
    }
    int status = 1;
    int error_number = 0;
    // The catalogue's end: the line itself when an add killed before its
    // record wrote it, and the byte before it.
    const size_t size_now = static_cast<size_t>(st.st_size);
    const size_t tail_length = size_now < length + 1 ? size_now : length + 1;
    char *tail = nullptr;
    if (st.st_nlink != 1) {
        // Another name of the same file (a hard link planted at the
        // catalogue's name) would grow a file that is not the catalogue.
        error_number = EMLINK;
    } else if (tail_length > 0 && (tail = static_cast<char *>(malloc(tail_length))) == nullptr) {
        error_number = ENOMEM;
    } else if (tail_length > 0 &&
               pread(fd, tail, tail_length, static_cast<off_t>(size_now - tail_length)) !=
                   static_cast<ssize_t>(tail_length)) {
        error_number = EIO;
    } else if (tail_length >= length && memcmp(tail + tail_length - length, line + cut_end, length) == 0 &&
               (tail_length == length || tail[0] == '\n')) {
        status = 0;  // the key's line ends the catalogue already
    } else {
        const char last = tail_length > 0 ? tail[tail_length - 1] : '\n';
        // A catalogue that does not end in a line feed ends in a line cut
        // short (a full disk): it gets its end first, in the same write as
        // the line, so that concurrent appends never come between them.
        const size_t skip = last == '\n' ? cut_end : 0;
        const size_t size = cut_end + length - skip;
        ssize_t written;
        do
            written = write(fd, line + skip, size);
        while (written < 0 && errno == EINTR);
        if (written < 0)
            error_number = errno;
        else if (static_cast<size_t>(written) != size)
            error_number = ENOSPC;  // cut short: the disk or the file size limit is reached
        else
            status = 0;
    }
    if (close(fd) != 0 && status == 0) {
        status = 1;
        error_number = errno;
    }
    free(tail);
    free(line);
    errno = error_number;
    return status;
}

bool vlm_parse_key_text(const char *text, uint32_t *key)
{
    if (text[0] != '0' || text[1] != 'x')
        return false;
    uint32_t k = 0;
    for (size_t i = 2; i < key_text_length; ++i) {
        const int digit = hex_value(text[i]);
        if (digit < 0)
            return false;
        k = k << 4 | static_cast<uint32_t>(digit);
    }
    *key = k;
    return true;
}

bool vlm_names_parse_line(const char *line, size_t length, uint32_t *key, char *name)
{
    uint32_t k = 0;
    if (length < key_text_length + 1 || line[key_text_length] != '\t' || !vlm_parse_key_text(line, &k))
        return false;
    // A line of no name is the empty name's, of its key alone: any other
    // key's is a line cut short after its key text (and ended by the next
    // append's tab).
    if (length == key_text_length + 1 && k != empty_name_key())
        return false;
    char *q = name;
    for (size_t i = key_text_length + 1; i < length; ++i) {
        char c = line[i];
        // A tab is always written escaped: a raw one is the key text of a
        // line glued to a line cut short before it.
        if (c == '\0' || c == '\t')
            return false;
        if (c == '\\') {
            if (++i == length)
                return false;
            c = line[i] == '\\' ? '\\' : line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : '\0';
            if (c == '\0')
                return false;
        }
        *q++ = c;
    }
    *q = '\0';
    *key = k;
    return true;
}

namespace {

// Room in names' text for one more name of length bytes and its NUL. 0, or
// 1 when the text would pass 4 GiB or memory runs out (nothing changed).
int reserve_text(vlm_names *names, size_t length)
{
    if (names->used + length + 1 > UINT32_MAX)
        return 1;
    void *text = names->text;
    if (vlm_reserve(&text, &names->capacity, names->used + length + 1, 1) != 0)
        return 1;
    names->text = static_cast<char *>(text);
    return 0;
}

}  // namespace

int vlm_names_add(vlm_names *names, uint32_t key, const char *name, size_t length, bool *added)
{
    if (added != nullptr)
        *added = false;
    if (vlm_names_find(names, key) != nullptr)
        return 0;
    if (reserve_text(names, length) != 0)
        return 1;
    uint32_t *slot = nullptr;
    bool inserted = false;
    if (vlm_key_map_insert(&names->keys, key, static_cast<uint32_t>(names->used), &slot, &inserted) != 0)
        return 1;
    memcpy(names->text + names->used, name, length);
    names->text[names->used + length] = '\0';
    names->used += length + 1;
    if (added != nullptr)
        *added = true;
    return 0;
}

int vlm_names_add_another(vlm_names *names, uint32_t key, const char *name, size_t length, bool *added)
{
    if (added != nullptr)
        *added = false;
    const uint32_t *first = vlm_key_map_find(&names->keys, key);
    if (first == nullptr)
        return vlm_names_add(names, key, name, length, added);
    const uint32_t first_offset = *first;
    // The key's last name, after making sure that name is none of its names.
    uint32_t last = first_offset;
    bool second = true;  // name would be the key's second name
    for (;;) {
        const char *known = names->text + last;
        if (strlen(known) == length && memcmp(known, name, length) == 0)
            return 0;
        const uint32_t *next = vlm_key_map_find(&names->further, last);
        if (next == nullptr)
            break;
        last = *next;
        second = false;
    }
    // Every allocation first, so that a failure changes nothing.
    if (reserve_text(names, length) != 0)
        return 1;
    if (second) {
        void *shared = names->shared;
        if (vlm_reserve(&shared, &names->shared_capacity, names->shared_count + 1, sizeof(uint32_t)) != 0)
            return 1;
        names->shared = static_cast<uint32_t *>(shared);
    }
    const uint32_t offset = static_cast<uint32_t>(names->used);
    uint32_t *slot = nullptr;
    bool inserted = false;
    if (vlm_key_map_insert(&names->further, last, offset, &slot, &inserted) != 0)
        return 1;
    memcpy(names->text + names->used, name, length);
    names->text[names->used + length] = '\0';
    names->used += length + 1;
    if (second) {
        // The shared keys stay in the order of their first names.
        size_t at = names->shared_count;
        while (at > 0 && *vlm_key_map_find(&names->keys, names->shared[at - 1]) > first_offset) {
            names->shared[at] = names->shared[at - 1];
            --at;
        }
        names->shared[at] = key;
        ++names->shared_count;
    }
    if (added != nullptr)
        *added = true;
    return 0;
}

const char *vlm_names_find(const vlm_names *names, uint32_t key)
{
    const uint32_t *offset = vlm_key_map_find(&names->keys, key);
    return offset != nullptr ? names->text + *offset : nullptr;
}

const char *vlm_names_next(const vlm_names *names, const char *name)
{
    const uint32_t *next = vlm_key_map_find(&names->further, static_cast<uint32_t>(name - names->text));
    return next != nullptr ? names->text + *next : nullptr;
}

bool vlm_names_is_shared(const vlm_names *names, uint32_t key)
{
    const uint32_t *first = vlm_key_map_find(&names->keys, key);
    return first != nullptr && vlm_key_map_find(&names->further, *first) != nullptr;
}

void vlm_names_free(vlm_names *names)
{
    vlm_key_map_free(&names->keys);
    vlm_key_map_free(&names->further);
    free(names->shared);
    free(names->text);
    *names = vlm_names();
}

vlm_names_read_status vlm_names_for_each_line(int fd, bool with_unended,
                                              bool (*line)(void *context, const char *text, size_t length),
                                              void *context)
{
    char *buffer = nullptr;
    size_t capacity = 0;
    size_t held = 0;  // bytes of a line not yet complete
    vlm_names_read_status status = VLM_NAMES_READ_OK;
    for (;;) {
        void *grown = buffer;
        if (vlm_reserve(&grown, &capacity, held + 65536, 1) != 0) {
            status = VLM_NAMES_READ_NO_MEMORY;
            break;
        }
        buffer = static_cast<char *>(grown);
        const ssize_t n = read(fd, buffer + held, capacity - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            status = VLM_NAMES_READ_FAILED;
            break;
        }
        size_t start = 0;
        const size_t end = held + static_cast<size_t>(n);
        for (size_t i = held; i < end; ++i) {
            if (buffer[i] != '\n')
                continue;
            if (!line(context, buffer + start, i - start)) {
                status = VLM_NAMES_READ_NO_MEMORY;
                break;
            }
            start = i + 1;
        }
        if (status != VLM_NAMES_READ_OK)
            break;
        memmove(buffer, buffer + start, end - start);
        held = end - start;
        if (n == 0) {
            if (with_unended && held > 0 && !line(context, buffer, held))
                status = VLM_NAMES_READ_NO_MEMORY;
            break;
        }
    }
    const int saved = errno;
    free(buffer);
    errno = saved;
    return status;
}

namespace {

bool add_catalogue_line(void *context, const char *text, size_t length)
{
    vlm_names *names = static_cast<vlm_names *>(context);
    char *name = static_cast<char *>(malloc(length + 1));
    if (name == nullptr)
        return false;
    uint32_t key = 0;
    bool ok = true;
    // Key 0 stands for no file name and is never named; the empty name (of
    // its own key alone: vlm_names_parse_line) is shown nowhere, and read
    // only for a reader that carries it.
    if (vlm_names_parse_line(text, length, &key, name) && key != 0 &&
        (name[0] != '\0' || names->with_empty_name)) {
        const size_t name_length = strlen(name);
        if (vlm_names_find(names, key) == nullptr) {
            ok = vlm_names_add(names, key, name, name_length) == 0;
        } else if (name_length < keyable_length_limit) {
            // A later line of a key adds another name of it only when that
            // name is keyed to it, as the lines vlm_add writes are.
            uint32_t own_key = 0;
            ok = vlm_file_key(name, &own_key) == 0;
            if (ok && own_key == key)
                ok = vlm_names_add_another(names, key, name, name_length) == 0;
        }
    }
    free(name);
    return ok;
}

bool add_listed_name(void *context, const char *text, size_t length)
{
    vlm_names *names = static_cast<vlm_names *>(context);
    if (length > 0 && text[length - 1] == '\r')
        --length;
    if (length == 0 || length >= keyable_length_limit || memchr(text, '\0', length) != nullptr)
        return true;
    char *name = static_cast<char *>(malloc(length + 1));
    if (name == nullptr)
        return false;
    memcpy(name, text, length);
    name[length] = '\0';
    uint32_t key = 0;
    bool ok = true;
    if (vlm_file_key(name, &key) != 0)
        ok = false;
    else
        ok = vlm_names_add(names, key, name, length) == 0;
    free(name);
    return ok;
}

}  // namespace

vlm_names_read_status vlm_names_read_catalogue(vlm_names *names, const char *names_file)
{
    const int fd = vlm_open_regular(names_file, O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? VLM_NAMES_READ_OK : VLM_NAMES_READ_FAILED;
    const vlm_names_read_status status = vlm_names_for_each_line(fd, false, add_catalogue_line, names);
    const int saved = errno;
    close(fd);
    errno = saved;
    return status;
}

vlm_names_read_status vlm_names_read_list(vlm_names *names, int fd)
{
    return vlm_names_for_each_line(fd, true, add_listed_name, names);
}
