// Root, user and file names of a store, for the add transaction and for
// readers.
#ifndef VLM_STORE_PATHS_H
#define VLM_STORE_PATHS_H

// The store root, OBRAN_VLM_ROOT as the environment holds it (an empty value
// counts as set). Null after reporting that it is unset or does not exist;
// only existence is tested, not the kind of file.
const char *vlm_store_root();

// The user part of store names: the override of vlm_set_user, else
// OBRAN_VLM_USER (even empty), else the login name of the effective user.
// Null when none can be found. The text belongs to the store or the system.
const char *vlm_resolve_user();

// "<root>/<metric>.<user>.<count><ending>" in a fresh malloc'd buffer of
// exactly the size needed (the caller frees it); null when out of memory.
char *vlm_store_file_name(const char *root, const char *metric, const char *user, int count,
                          const char *ending);

#endif
