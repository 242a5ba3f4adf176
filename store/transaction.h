// The steps that the add's transaction (transaction.cpp) and the import's
// (import_transaction.h) share, beside the lock (store_lock.h).
#ifndef VLM_STORE_TRANSACTION_H
#define VLM_STORE_TRANSACTION_H

// The user part of the store's names (vlm_resolve_user), or null after
// reporting that there is none.
const char *vlm_transaction_user();

#endif
