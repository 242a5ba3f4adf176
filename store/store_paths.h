// Root and user of a store, for the add transaction and for readers (the
// file names built from them: store_names.h).
#ifndef VLM_STORE_PATHS_H
#define VLM_STORE_PATHS_H

// The store root, OBRAN_VLM_ROOT as the environment holds it (an empty value
// counts as set). Null after reporting that it is unset or does not exist;
// only existence is tested, not the kind of file.
const char *vlm_store_root();

// Makes root (not copied: it must stay valid until the next call) the store
// root that vlm_store_root gives in place of OBRAN_VLM_ROOT; null goes back
// to the environment. For callers that name the root themselves.
void vlm_set_store_root(const char *root);

// The user part of store names: the override of vlm_set_user, else
// OBRAN_VLM_USER (even empty), else the login name of the effective user.
// Null when none can be found. The text belongs to the store or the system.
const char *vlm_resolve_user();

#endif
