// Fixture for tests that run vlm_add as a process against a fresh store root.
#ifndef VLM_TESTS_VLM_ADD_FIXTURE_H
#define VLM_TESTS_VLM_ADD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "process.h"
#include "store/store_check.h"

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

    std::string store_file(const std::string &metric, int count, const char *ending,
                            const std::string &user = "tester") const
    {
        return root + "/" + metric + "." + user + "." + std::to_string(count) + ending;
    }

    // What the store checker finds wrong with a store; empty when sound.
    std::vector<std::string> violations(const std::string &metric, int count) const
    {
        std::vector<std::string> found;
        const long n = vlm_check_store(
            store_file(metric, count, ".vlm").c_str(), store_file(metric, count, ".idx").c_str(), count,
            [](void *context, const vlm_violation *v) {
                static_cast<std::vector<std::string> *>(context)->push_back(
                    vlm_describe_violation(*v).toStdString());
            },
            &found);
        if (n < 0)
            found.push_back("the store cannot be read");
        return found;
    }
};

// The bytes of 32-bit words in little-endian order.
inline std::string le_words(std::initializer_list<int64_t> words)
{
    std::string bytes;
    for (int64_t w : words) {
        const uint32_t u = static_cast<uint32_t>(w);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
    return bytes;
}

// Word i of a store file's bytes, as a signed 32-bit number.
inline int32_t word_at(const std::string &bytes, size_t i)
{
    uint32_t u = 0;
    for (int b = 3; b >= 0; --b)
        u = (u << 8) | static_cast<unsigned char>(bytes.at(4 * i + b));
    return static_cast<int32_t>(u);
}

// The store error display's line for message.
inline std::string store_error(const std::string &message)
{
    return "Kestal - Velmora: " + message + "\n";
}

#endif
