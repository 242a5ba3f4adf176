// Test support: lock files as a holder writes them, for tests that plant
// locks of live, ended, foreign and unknown holders.
#ifndef VLM_TESTS_LOCK_RECORDS_H
#define VLM_TESTS_LOCK_RECORDS_H

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "store/lock_format.h"

inline std::string this_host()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

inline std::string this_boot_id()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// The bytes of a lock record of ours.
inline std::string lock_record(uint32_t pid, const std::string &host, const std::string &boot_id, int64_t created)
{
    vlm_lock_record record;
    record.pid = pid;
    record.created = created;
    strncpy(record.host, host.c_str(), VLM_LOCK_HOST_SIZE);
    strncpy(record.boot_id, boot_id.c_str(), VLM_LOCK_BOOT_ID_SIZE);
    strncpy(record.program, "vlm_add", VLM_LOCK_PROGRAM_SIZE);
    unsigned char bytes[VLM_LOCK_RECORD_SIZE];
    vlm_encode_lock_record(record, bytes);
    return std::string(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// A process id that no process has: one past the largest the kernel hands out.
inline uint32_t unused_pid()
{
    std::ifstream in("/proc/sys/kernel/pid_max");
    long max = 4194304;
    in >> max;
    return static_cast<uint32_t>(max);
}

#endif
