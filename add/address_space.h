// Room in the process's address space, for the printer program's loading
// of Qt.
//
// Loading the printer library maps Qt Core and what it needs (some 48 MiB,
// most of it the ICU data); under an address-space limit (ulimit -v) that
// leaves room for the mappings but not for the first allocations of their
// constructors, GLib's constructor aborts the process. The printer program
// asks here first, and answers that it cannot print when the room is not
// there (vlm_add then prints in the source texts).
#ifndef VLM_ADD_ADDRESS_SPACE_H
#define VLM_ADD_ADDRESS_SPACE_H

#include <cstdint>

// Whether bytes more of address space can be mapped now: always when
// RLIMIT_AS is unlimited (one getrlimit), else by mapping that much
// inaccessible, unreserved space and unmapping it at once. 0 when there is
// room, 1 when there is not (errno unchanged).
int vlm_address_space_allows(uint64_t bytes);

#endif
