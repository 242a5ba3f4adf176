// The names of a store's files: "<root>/<metric>.<user>.<count>" followed by
// an ending that tells the file's part (layout in store_format.h). Building
// the names for a run, and reading a file name back into metric, user and
// count, follow the rules kept here.
#ifndef VLM_STORE_NAMES_H
#define VLM_STORE_NAMES_H

#include <cstddef>
#include <string>

inline constexpr char VLM_INDEX_ENDING[] = ".idx";
inline constexpr char VLM_DB_ENDING[] = ".vlm";
inline constexpr char VLM_LOCK_ENDING[] = ".lck";
// The optional names catalogue (names_catalogue.h); not a part that makes a
// store, so vlm_store_file_kind_of does not know it.
inline constexpr char VLM_NAMES_ENDING[] = ".names";
// The optional value labels that vlm_dump --set-labels writes; not a part
// that makes a store either.
inline constexpr char VLM_LABELS_ENDING[] = ".labels";
// The optional key table (key_table_format.h), a cache of the index that can
// always be rebuilt; not a part that makes a store either.
inline constexpr char VLM_KEYS_ENDING[] = ".keys";
// How the names of a run's temporaries begin (six characters of mkostemp's
// follow); the store listing does not show them.
inline constexpr char VLM_REPLACEMENT_PREFIX[] = ".vlm-";

enum vlm_store_file_kind {
    VLM_NOT_A_STORE_FILE,
    VLM_INDEX_FILE,
    VLM_DB_FILE,
    VLM_LOCK_FILE,
};

// "<root>/<metric>.<user>.<count><ending>" in a fresh malloc'd buffer of
// exactly the size needed (the caller frees it); null when out of memory.
char *vlm_store_file_name(const char *root, const char *metric, const char *user, int count,
                          const char *ending);

// "<root>/<metric>.<user>.<count>": the base name of a store's files (their
// names without the ending), as vlm_store_file_name begins them.
std::string vlm_store_base_name(const char *root, const char *metric, const char *user, int count);

// "<root>/<metric>.<user>.": how the base names of every store of metric and
// user under root begin (the count follows).
std::string vlm_store_base_prefix(const char *root, const char *metric, const char *user);

// "<directory>/<name>": the base name of the store name ("<metric>.<user>.<count>")
// found in directory; "/<name>" when directory is "/".
std::string vlm_store_base_in(const std::string &directory, const std::string &name);

// "<base><ending>": the name of a store's file from its base name
// ("<root>/<metric>.<user>.<count>", as vlm_store_base_of gives it).
std::string vlm_store_name_with_ending(const std::string &base, const char *ending);

// The name of the store's file with ending, from the name of another of its
// files (one that vlm_store_file_kind_of finds to be a store file).
std::string vlm_store_sibling_name(const std::string &store_file, const char *ending);

// "<first length bytes of directory>/.vlm-XXXXXX", or ".vlm-XXXXXX" when
// directory is null (the current directory): a temporary's name with its six
// X left for mkostemp or the caller, in a fresh malloc'd buffer that the
// caller frees; null when out of memory.
char *vlm_temporary_name_template(const char *directory, size_t length);

// Whether the store of metric and user lies below the store root: false
// when "<metric>.<user>.<count>" holds a ".." path component, or metric
// begins with "/" (an absolute path). Other slashes are kept as they are and
// name directories below the root.
bool vlm_store_name_stays_below_root(const char *metric, const char *user);

// "<metric>.<user>.": how the names of every store of metric and user begin
// (the count follows).
std::string vlm_store_name_prefix(const char *metric, const char *user);

// The part of store file that name's ending marks; a name must hold more than
// its ending. VLM_NOT_A_STORE_FILE for any other name.
vlm_store_file_kind vlm_store_file_kind_of(const char *name);

// name without its ending; name must be one that vlm_store_file_kind_of
// finds to be a store file.
std::string vlm_store_base_of(const std::string &name);

// A store name read back.
struct vlm_store_name {
    std::string metric;
    std::string user;
    int count = -1;
};

// Reads "<metric>.<user>.<count>" (a file name without its directory and
// ending) into out. False when the name does not end in a count written as
// vlm_add writes it: decimal, 0 to 9999, no leading zero. Metric and user may
// both hold dots, so the split between them is taken at the last dot before
// the count; without one, the whole rest is the metric and the user is empty.
bool vlm_parse_store_name(const std::string &name, vlm_store_name *out);

#endif
