#include "common/messages/memory.h"

#include "common/messages/messages.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <cstring>

namespace {

mem_handler out_of_memory_handler = nullptr;

[[noreturn]] void no_memory_left()
{
    msg_fatal(QCoreApplication::translate("Fatal Error", "No memory left", "program failed on memory allocation"));
}

// A fresh block holding bytes and a terminating NUL.
char *copy_to_block(const QByteArray &bytes)
{
    const size_t size = static_cast<size_t>(bytes.size());
    auto *block = static_cast<char *>(mem_alloc(size + 1));
    memcpy(block, bytes.constData(), size);
    block[size] = '\0';
    return block;
}

}  // namespace

void *mem_alloc(size_t size)
{
    // A request of 0 bytes still gets a block of its own, never null.
    const size_t request = size != 0 ? size : 1;
    void *block = malloc(request);
    if (block == nullptr) {
        if (out_of_memory_handler == nullptr)
            no_memory_left();
        out_of_memory_handler();
        // The handler returned: it may have released memory, so try once
        // more; the caller must never receive an unusable block.
        block = malloc(request);
        if (block == nullptr)
            no_memory_left();
    }
    memset(block, 0, request);
    return block;
}

void *mem_realloc(void *block, size_t size)
{
    if (block == nullptr)
        return mem_alloc(size);
    // realloc to 0 bytes would release the block; keep one byte instead.
    void *resized = realloc(block, size != 0 ? size : 1);
    if (resized != nullptr)
        return resized;
    if (out_of_memory_handler == nullptr)
        no_memory_left();
    out_of_memory_handler();
    return nullptr;
}

void mem_free(void *block)
{
    free(block);
}

void mem_set_handler(mem_handler handler)
{
    out_of_memory_handler = handler;
}

char *text_utf8_to_local(const char *utf8)
{
    return copy_to_block(QString::fromUtf8(utf8).toLocal8Bit());
}

char *text_local_to_utf8(const char *local)
{
    return copy_to_block(QString::fromLocal8Bit(local).toUtf8());
}
