#include "store/settling.h"

#include <ctime>
#include <sys/stat.h>

#include "common/util/file_status.h"

namespace {

// Long enough for any add to finish its locked steps on a busy machine;
// reached only while a writer keeps the files moving, or a live lock sits
// over a store that does not change.
const int64_t settle_bound_ms = 3000;

int64_t now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

vlm_file_stamp vlm_stamp_file(const char *file_name)
{
    vlm_file_stamp stamp;
    struct stat st;
    if (lstat(file_name, &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.modified_s = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.modified_ns = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return stamp;
}

bool vlm_same_stamp(const vlm_file_stamp &a, const vlm_file_stamp &b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified_s == b.modified_s && a.modified_ns == b.modified_ns;
}

bool vlm_lock_may_be_live(const vlm_lock_info &lock)
{
    return lock.state == vlm_lock_alive || lock.state == vlm_lock_unknown;
}

void vlm_settle_start(vlm_settle *settle)
{
    settle->deadline_ms = now_ms() + settle_bound_ms;
    settle->pauses = 0;
}

bool vlm_settle_pause(vlm_settle *settle)
{
    if (now_ms() >= settle->deadline_ms)
        return false;
    // 1, 2, 4 ... up to 32 ms: a writer's locked steps take milliseconds.
    const int shift = settle->pauses < 5 ? settle->pauses : 5;
    ++settle->pauses;
    const struct timespec pause = {0, (1L << shift) * 1000000L};
    nanosleep(&pause, nullptr);
    return true;
}

bool vlm_settle_until_exists(const char *file_name, const char *lock_name)
{
    vlm_settle settle;
    vlm_settle_start(&settle);
    vlm_lock_info lock;
    while (!path_exists(file_name)) {
        vlm_inspect_lock(lock_name, &lock);
        if (!vlm_lock_may_be_live(lock) || !vlm_settle_pause(&settle))
            break;
    }
    return path_exists(file_name);
}
