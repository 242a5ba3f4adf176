#include "common/util/path.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>

#include "common/messages/memory.h"
#include "common/messages/messages.h"
#include "common/util/text_node.h"

namespace {

// Room for any directory getcwd can return (at most PATH_MAX bytes with its
// NUL), the slash appended after it and a new NUL.
char cwd_buffer[PATH_MAX + 2];
const char *cwd_cached = nullptr;

bool is_text(const text_node *node, const char *text)
{
    return strcmp(node->text, text) == 0;
}

void release_node(text_node *node)
{
    mem_free(node->text);
    mem_free(node);
}

// Unlinks node from the list starting at *first and releases it.
void remove_node(text_node **first, text_node *node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        *first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    release_node(node);
}

}  // namespace

bool path_is_relative(const char *path)
{
    return path[0] != '/';
}

const char *path_collapse_root(const char *path)
{
    if (path[0] != '/' || path[1] != '/')
        return path;
    const char *p = path;
    while (p[1] == '/')
        ++p;
    return p;
}

const char *path_basename(const char *path)
{
    const char *const slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void path_dirname(const char *path, char **result)
{
    const char *const slash = strrchr(path, '/');
    if (!slash) {
        *result = nullptr;
        return;
    }
    const size_t n = static_cast<size_t>(slash - path);
    char *const text = static_cast<char *>(mem_alloc(n + 2));
    memcpy(text, path, n + 1);
    text[n + 1] = '\0';
    *result = text;
}

char *path_normalize(const char *path)
{
    if (!path || path[0] == '\0')
        return static_cast<char *>(mem_alloc(1));

    // Split into components; the root is an entry of its own holding "/".
    text_node *first = nullptr;
    text_node *last = nullptr;
    auto append = [&first, &last](text_node *node) {
        node->prev = last;
        if (last)
            last->next = node;
        else
            first = node;
        last = node;
    };
    const char *start = path;
    if (*start == '/') {
        append(text_node_new("/"));
        ++start;
    }
    for (;;) {
        const char *const slash = strchr(start, '/');
        if (!slash) {
            if (*start != '\0')
                append(text_node_new(start));
            break;
        }
        // Doubled slashes give empty components, which are kept.
        append(text_node_new_n(start, static_cast<int32_t>(slash - start)));
        start = slash + 1;
    }

    // One walk: drop ".", and let ".." take the entry before it along, be it
    // the root or an empty component, unless that entry is a ".." itself.
    text_node *node = first;
    while (node) {
        text_node *const next = node->next;
        if (is_text(node, ".")) {
            remove_node(&first, node);
        } else if (is_text(node, "..") && node->prev && !is_text(node->prev, "..")) {
            remove_node(&first, node->prev);
            remove_node(&first, node);
        }
        node = next;
    }

    // Every entry but the root is followed by one slash. Only the root holds
    // "/" (a component never contains a slash), and it can only be first.
    // The input length plus two bytes always suffices.
    char *const result = static_cast<char *>(mem_alloc(strlen(path) + 2));
    char *out = result;
    while (first) {
        node = first;
        first = node->next;
        if (is_text(node, "/")) {
            *out++ = '/';
        } else {
            const size_t length = strlen(node->text);
            memcpy(out, node->text, length);
            out += length;
            *out++ = '/';
        }
        release_node(node);
    }
    *out = '\0';
    return result;
}

void path_join(const char *directory, const char *name, char **result)
{
    const size_t directory_length = strlen(directory);
    const size_t name_length = strlen(name);
    const bool has_slash = directory_length > 0 && directory[directory_length - 1] == '/';
    char *const text = static_cast<char *>(mem_alloc(directory_length + name_length + (has_slash ? 1 : 2)));
    memcpy(text, directory, directory_length);
    size_t at = directory_length;
    if (!has_slash)
        text[at++] = '/';
    memcpy(text + at, name, name_length + 1);
    *result = text;
}

const char *path_cwd()
{
    if (cwd_cached)
        return cwd_cached;
    // One byte is kept back for the slash appended below.
    cwd_cached = getcwd(cwd_buffer, sizeof cwd_buffer - 1);
    if (!cwd_cached) {
        const int error = errno;
        msg_fatal(QCoreApplication::translate("Assertion", "Cannot stat current working directory:",
                                              "Followed by a system-dependent message")
                  + QString::fromLocal8Bit(strerror(error)));
    }
    const size_t length = strlen(cwd_buffer);
    cwd_buffer[length] = '/';
    cwd_buffer[length + 1] = '\0';
    return cwd_cached;
}
