// The one walk over an index file's entries (layout in store_format.h):
// every reader that goes through a whole index uses it. The add's lookup of
// one key (index_scan.h) compares groups of entries at once instead.
#ifndef VLM_STORE_INDEX_ENTRIES_H
#define VLM_STORE_INDEX_ENTRIES_H

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// One entry as read.
struct vlm_index_entry {
    uint64_t position;  // the entry's byte offset in the index file
    uint32_t key;       // file key
    uint32_t offset;    // byte offset of the key's latest record in the database file
};

// Calls visit with each whole entry of the index file open as fd, in file
// order from its start, until the end or until visit returns false. Reads
// with pread (the descriptor's position is neither used nor moved) until a
// read gives nothing, so entries appended meanwhile are visited too; a
// partial entry at the end is not. 0 when the end was reached or visit
// stopped the walk; 1 with errno set when a read failed (the entries before
// it were visited). fd stays open and owned by the caller.
int vlm_for_each_index_entry(int fd, bool (*visit)(void *context, const vlm_index_entry &entry), void *context);

// Calls the callable behind context for entry: one that returns nothing
// walks on, one that returns a bool says whether to.
template <class Visit>
bool vlm_call_entry_visit(void *context, const vlm_index_entry &entry)
{
    Visit &f = *static_cast<Visit *>(context);
    if constexpr (std::is_void_v<decltype(f(entry))>) {
        f(entry);
        return true;
    } else {
        return f(entry);
    }
}

// The same with any callable taking a const vlm_index_entry & and returning
// bool (false: stop) or nothing (never stops).
template <class Visit>
int vlm_for_each_index_entry(int fd, Visit &&visit)
{
    using visit_type = std::remove_reference_t<Visit>;
    return vlm_for_each_index_entry(
        fd,
        vlm_call_entry_visit<visit_type>,
        const_cast<void *>(static_cast<const void *>(&visit)));
}

// Opens the index file index_name read-only (vlm_open_regular: a FIFO or
// device is refused; open_flags adds flags such as O_NOFOLLOW), walks it as
// vlm_for_each_index_entry does and closes it. 0 when the end was reached or
// visit stopped the walk; 1 with errno set when the open or a read failed,
// *opened (when not null) telling which (false: the open).
int vlm_for_each_index_entry_of(const char *index_name, int open_flags,
                                bool (*visit)(void *context, const vlm_index_entry &entry), void *context,
                                bool *opened = nullptr);

// The same with any callable, as above.
template <class Visit>
int vlm_for_each_index_entry_of(const char *index_name, int open_flags, Visit &&visit, bool *opened = nullptr)
{
    using visit_type = std::remove_reference_t<Visit>;
    return vlm_for_each_index_entry_of(
        index_name, open_flags,
        vlm_call_entry_visit<visit_type>,
        const_cast<void *>(static_cast<const void *>(&visit)), opened);
}

#endif
