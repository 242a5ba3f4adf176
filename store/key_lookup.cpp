#include "store/key_lookup.h"

#include <cerrno>
#include <unistd.h>

#include "store/coding.h"
#include "store/store_format.h"
#include "store/store_names.h"

namespace {

// Opens the table, rebuilt when missing or not trusted, and brings it up to
// the index of size bytes (status index_st, may be null) and the catalogue.
// 0, or 1 when no table can be had.
int open_table(vlm_key_lookup *l, int index_fd, long long size, const char *db_name, bool rebuild,
               const struct stat *index_st)
{
    vlm_keys_close(&l->table);
    if (!rebuild && vlm_keys_open(l->keys_name.c_str(), index_fd, &l->table, index_st) != 0)
        rebuild = true;
    // The header just read describes every whole entry of the index in the
    // usual case: then there is nothing to catch up with.
    const long long whole = size - size % static_cast<long long>(VLM_INDEX_ENTRY_SIZE);
    const bool behind = !rebuild && static_cast<long long>(l->table.header.index_length) != whole;
    if (!rebuild && ((behind && vlm_keys_catch_up(&l->table, index_fd) != 0) ||
                     vlm_keys_catch_up_names(&l->table, l->names_name.c_str()) != 0))
        rebuild = true;
    if (rebuild && vlm_keys_rebuild(l->keys_name.c_str(), index_fd, l->names_name.c_str(), db_name, &l->table) != 0) {
        vlm_keys_close(&l->table);
        return 1;
    }
    return 0;
}

// Looks key up in the table and reads its entry back from the index. 1 when
// the table cannot be read or gives an entry that does not hold the key.
int find(vlm_key_lookup *l, int index_fd, uint32_t key, uint64_t fingerprint, bool *found, long *entry,
         uint32_t *offset, vlm_keys_match *match)
{
    vlm_keys_match m;
    if (vlm_keys_lookup(&l->table, key, fingerprint, &m) != 0)
        return 1;
    *found = m.found;
    if (match != nullptr)
        *match = m;
    if (!m.found)
        return 0;
    unsigned char bytes[VLM_INDEX_ENTRY_SIZE];
    const off_t position = static_cast<off_t>(m.entry) * VLM_INDEX_ENTRY_SIZE;
    if (pread(index_fd, bytes, sizeof bytes, position) != static_cast<ssize_t>(sizeof bytes) ||
        vlm_get_le32(bytes) != key)
        return 1;
    *entry = static_cast<long>(position);
    *offset = vlm_get_le32(bytes + 4);
    return 0;
}

// The three lookups of an add through the table; a key equal to one looked
// up before it (the measure's key is often the last record's) takes that
// one's answer instead of reading the table again. 1 when the table fails.
int find_all(vlm_key_lookup *l, int index_fd, long long size, uint32_t key, uint64_t fingerprint,
             uint32_t last_key, uint32_t previous_key, vlm_index_scan *scan)
{
    *scan = vlm_index_scan();
    if (find(l, index_fd, key, fingerprint, &scan->found, &scan->entry, &scan->offset, &l->match) != 0)
        return 1;
    if (last_key == key) {
        scan->last_found = scan->found;
        scan->last_entry = scan->entry;
        scan->last_offset = scan->offset;
    } else if (find(l, index_fd, last_key, 0, &scan->last_found, &scan->last_entry, &scan->last_offset, nullptr) != 0) {
        return 1;
    }
    if (previous_key == key) {
        scan->previous_found = scan->found;
        scan->previous_entry = scan->entry;
        scan->previous_offset = scan->offset;
    } else if (previous_key == last_key) {
        scan->previous_found = scan->last_found;
        scan->previous_entry = scan->last_entry;
        scan->previous_offset = scan->last_offset;
    } else if (find(l, index_fd, previous_key, 0, &scan->previous_found, &scan->previous_entry,
                    &scan->previous_offset, nullptr) != 0) {
        return 1;
    }
    // The table describes every whole entry once it has caught up.
    const long long whole = size - size % static_cast<long long>(VLM_INDEX_ENTRY_SIZE);
    if (static_cast<long long>(l->table.header.index_length) != whole)
        return 1;
    scan->whole_end = static_cast<long>(l->table.header.index_length);
    return 0;
}

}  // namespace

int vlm_lookup_keys(vlm_key_lookup *lookup, const char *index_name, const char *db_name, FILE *index,
                    long long size, uint32_t key, uint64_t fingerprint, uint32_t last_key, uint32_t previous_key,
                    vlm_index_scan *scan, const struct stat *index_st)
{
    lookup->usable = false;
    lookup->match = vlm_keys_match();
    const int saved_errno = errno;
    const int index_fd = fileno(index);
    if (size >= 0 && index_fd >= 0) {
        if (lookup->keys_name.empty()) {
            lookup->keys_name = vlm_store_sibling_name(index_name, VLM_KEYS_ENDING);
            lookup->names_name = vlm_store_sibling_name(index_name, VLM_NAMES_ENDING);
        }
        // A table that gives a wrong entry is rebuilt once.
        for (int attempt = 0; attempt < 2 && !lookup->usable; ++attempt)
            lookup->usable = open_table(lookup, index_fd, size, db_name, attempt > 0, index_st) == 0 &&
                             find_all(lookup, index_fd, size, key, fingerprint, last_key, previous_key, scan) == 0;
    }
    errno = saved_errno;
    if (lookup->usable)
        return 0;
    vlm_keys_close(&lookup->table);
    lookup->match = vlm_keys_match();
    *scan = vlm_index_scan();
    return vlm_scan_index_keys(index, size, key, last_key, previous_key, scan);
}

bool vlm_key_has_other_names(const vlm_key_lookup &lookup, uint64_t fingerprint, bool *all_unknown)
{
    *all_unknown = false;
    if (!lookup.usable || !lookup.match.found || fingerprint == 0 || lookup.match.has_name)
        return false;
    *all_unknown = true;
    const size_t listed = lookup.match.names < VLM_KEYS_LISTED_NAMES ? lookup.match.names : VLM_KEYS_LISTED_NAMES;
    for (size_t i = 0; i < listed; ++i)
        if (lookup.match.fingerprints[i] != 0)
            *all_unknown = false;
    return true;
}

void vlm_note_key_entry(vlm_key_lookup *lookup, int index_fd, uint32_t key, long entry, uint64_t fingerprint)
{
    if (!lookup->usable || entry < 0)
        return;
    const int saved_errno = errno;
    // The usual add rewrites the entry of a key the table holds at that
    // entry under this name: the table has nothing to take in (nor has the
    // catalogue, which such an add leaves alone), and only the stamp is
    // written.
    const vlm_keys_match &m = lookup->match;
    const uint32_t number = static_cast<uint32_t>(entry / VLM_INDEX_ENTRY_SIZE);
    const bool known = m.found && m.entry == number && (fingerprint == 0 || m.has_name);
    if (known || (vlm_keys_insert(&lookup->table, key, number, fingerprint) == 0 &&
                  vlm_keys_catch_up_names(&lookup->table, lookup->names_name.c_str()) == 0))
        vlm_keys_stamp_index(&lookup->table, index_fd);
    errno = saved_errno;
}

void vlm_close_key_lookup(vlm_key_lookup *lookup)
{
    vlm_keys_close(&lookup->table);
    lookup->usable = false;
}

void vlm_remove_key_table(const char *index_name)
{
    const int saved_errno = errno;
    const std::string keys_name = vlm_store_sibling_name(index_name, VLM_KEYS_ENDING);
    unlink(keys_name.c_str());
    errno = saved_errno;
}
