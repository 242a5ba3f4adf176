// Fixture for tests that run vlm_add as a process against a fresh store root.
#ifndef VLM_TESTS_VLM_ADD_FIXTURE_H
#define VLM_TESTS_VLM_ADD_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "printer/message_qt.h"
#include "tests/support/process.h"
#include "tests/support/store_bytes.h"
#include "tests/support/store_error.h"
#include "store/store_check.h"
#include "store/vlm_store.h"

// The store key of a file name, as vlm_add computes it.
inline uint32_t key_of(const std::string &name)
{
    uint32_t key = 0;
    EXPECT_EQ(vlm_file_key(name.c_str(), &key), 0);
    return key;
}

// The notice of an add that found its index out of step with the database.
inline const std::string rebuilt_notice =
    store_error("Index file pointed to records it does not own; it was rebuilt from the DataBase file");

class VlmAddTest : public ::testing::Test {
protected:
    std::string root;
    env_map env;

    void SetUp() override
    {
        root = make_temp_dir("vlm-root-");
        env = {{"KESTALDIR", VLM_STAGE_DIR}, {"OBRAN_VLM_ROOT", root}, {"OBRAN_VLM_USER", "tester"},
               {"LC_ALL", "C"}, {"PATH", "/usr/bin:/bin"}};
    }
    void TearDown() override { remove_tree(root); }

    // Runs program (vlm_add by default) with args after the program name.
    process_result run(std::vector<std::string> args, const std::string &program = VLM_ADD_PATH,
                       const std::function<void()> &before_exec = nullptr)
    {
        args.insert(args.begin(), program);
        return run_process(program, args, env, before_exec);
    }

    // Sends sig to a child that stopped itself (VLM_FAULT "stop"), lets it
    // go on, and waits for its end.
    static process_result continue_with_signal(child_process &child, int sig)
    {
        kill(child.pid, sig);
        kill(child.pid, SIGCONT);
        return finish_process(child);
    }

    std::string store_file(const std::string &metric, int count, const char *ending,
                            const std::string &user = "tester") const
    {
        return root + "/" + metric + "." + user + "." + std::to_string(count) + ending;
    }

    // The records of the one-value store of metric, oldest first, as (key,
    // value, total).
    std::vector<std::array<int32_t, 3>> one_value_records(const std::string &metric = "m") const
    {
        const std::string bytes = read_file_bytes(store_file(metric, 1, ".vlm"));
        std::vector<std::array<int32_t, 3>> out;
        for (size_t r = 0; r + 16 <= bytes.size(); r += 16)
            out.push_back({word_at(bytes, r / 4 + 1), word_at(bytes, r / 4 + 2), word_at(bytes, r / 4 + 3)});
        return out;
    }

    // What the store checker finds wrong with a store; empty when sound.
    std::vector<std::string> violations(const std::string &metric, int count) const
    {
        std::vector<std::string> found;
        const long n = vlm_check_store(
            store_file(metric, count, ".vlm").c_str(), store_file(metric, count, ".idx").c_str(), count,
            [](void *context, const vlm_violation *v) {
                static_cast<std::vector<std::string> *>(context)->push_back(
                    vlm_message_text(vlm_describe_violation(*v)).toStdString());
            },
            &found);
        if (n < 0)
            found.push_back("the store cannot be read");
        return found;
    }
};

#endif
