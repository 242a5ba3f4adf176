#include "store/key_table_judge.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "store/key_table_file.h"
#include "store/settling.h"
#include "store/stale_lock.h"
#include "store/store_io.h"
#include "store/store_names.h"

namespace {

// The errors of an open that say the file is not a sound table: damaged,
// linked, not a regular file. A stale table (ESTALE: it describes an index
// since removed, replaced or rewritten by hand, whose inode number the new
// one may have got back) is no fault of the table: no add trusts it and the
// next one replaces it, so it says nothing, and a store whose index was made
// anew beside it reads as before whatever inode the new index got. Any
// other failure (access, memory, a read) says nothing about the table.
bool open_failure_disagrees(int error_number)
{
    return error_number == EBADMSG || error_number == EMLINK || error_number == ELOOP || error_number == EISDIR ||
           error_number == VLM_NOT_REGULAR_ERRNO;
}

// One look, with the files and the lock around it.
struct judge_look {
    vlm_keys_verdict verdict = VLM_KEYS_NONE;
    vlm_file_stamp keys_before, keys_after, index_before, index_after;
    vlm_lock_info lock_before, lock_after;
};

void take_look(const char *index_name, const std::string &keys_name, const char *lock_name, judge_look *look)
{
    *look = judge_look();
    vlm_inspect_lock(lock_name, &look->lock_before);
    look->keys_before = vlm_stamp_file(keys_name.c_str());
    look->index_before = vlm_stamp_file(index_name);
    look->verdict = vlm_judge_key_table(index_name);
    look->keys_after = vlm_stamp_file(keys_name.c_str());
    look->index_after = vlm_stamp_file(index_name);
    vlm_inspect_lock(lock_name, &look->lock_after);
}

}  // namespace

vlm_keys_verdict vlm_judge_key_table(const char *index_name)
{
    const int saved_errno = errno;
    const std::string keys_name = vlm_store_sibling_name(index_name, VLM_KEYS_ENDING);
    vlm_keys_verdict verdict = VLM_KEYS_NONE;
    const int index_fd = vlm_open_regular(index_name, O_RDONLY | O_NOFOLLOW);
    vlm_keys_table table;
    if (index_fd >= 0) {
        if (vlm_keys_open(keys_name.c_str(), index_fd, &table) != 0)
            verdict = open_failure_disagrees(errno) ? VLM_KEYS_DISAGREES : VLM_KEYS_NONE;
        else if (vlm_keys_check(&table, index_fd) == 0)
            verdict = VLM_KEYS_AGREES;
        else
            verdict = errno == ENOMEM ? VLM_KEYS_NONE : VLM_KEYS_DISAGREES;
        vlm_keys_close(&table);
        close(index_fd);
    }
    errno = saved_errno;
    return verdict;
}

vlm_keys_verdict vlm_judge_key_table_settled(const char *index_name, const char *lock_name)
{
    const std::string keys_name = vlm_store_sibling_name(index_name, VLM_KEYS_ENDING);
    judge_look look, previous;
    bool first = true;
    vlm_settle settle;
    vlm_settle_start(&settle);
    // As the store's own check: an add may be between two writes of the
    // table (or may have renamed the index and not yet rebuilt the table),
    // so a table that does not agree is looked at again while a writer may
    // be at work or the files move. A table found not to agree while the
    // lock may still be live is no fault of its own: that add, or the next
    // one, rebuilds it; --check tells of the lock itself.
    for (;;) {
        take_look(index_name, keys_name, lock_name, &look);
        if (look.verdict != VLM_KEYS_DISAGREES)
            break;
        const bool moving = !vlm_same_stamp(look.keys_before, look.keys_after) ||
                            !vlm_same_stamp(look.index_before, look.index_after) ||
                            (!first && (!vlm_same_stamp(look.keys_after, previous.keys_after) ||
                                        !vlm_same_stamp(look.index_after, previous.index_after)));
        const bool writer = vlm_lock_may_be_live(look.lock_before) || vlm_lock_may_be_live(look.lock_after);
        if (!writer && !moving)
            break;
        if (!vlm_settle_pause(&settle)) {
            if (writer)
                look.verdict = VLM_KEYS_NONE;
            break;
        }
        previous = look;
        first = false;
    }
    return look.verdict;
}

int vlm_remove_disagreeing_key_table(const char *index_name, bool *removed)
{
    *removed = false;
    if (vlm_judge_key_table(index_name) != VLM_KEYS_DISAGREES)
        return 0;
    const std::string keys_name = vlm_store_sibling_name(index_name, VLM_KEYS_ENDING);
    if (unlink(keys_name.c_str()) != 0)
        return errno == ENOENT ? 0 : 1;
    *removed = true;
    return 0;
}

vlm_message vlm_describe_disagreeing_key_table(const char *keys_name)
{
    return vlm_msg(VLM_TR("Store Check",
                          "Warning: the key table %1 does not agree with the index; the next vlm_add rebuilds it",
                          "%1 is a file name; do not translate vlm_add"),
                   {vlm_local8bit_arg(keys_name)});
}

vlm_message vlm_describe_removed_key_table(const char *keys_name)
{
    return vlm_msg(VLM_TR("Store Check",
                          "Removed the key table %1: it did not agree with the index; the next vlm_add rebuilds it",
                          "%1 is a file name; do not translate vlm_add"),
                   {vlm_local8bit_arg(keys_name)});
}
