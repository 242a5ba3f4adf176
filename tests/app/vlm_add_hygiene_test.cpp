// What a store root shared with others must not let through: directory links
// below the root, temporaries of killed rebuilds left for ever, and escape
// sequences carried by names into vlm_add's messages.
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/app/vlm_add_fixture.h"

namespace {

class Hygiene : public VlmAddTest {
protected:
    // The names of the replacement temporaries in the root.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        DIR *d = opendir(root.c_str());
        while (const struct dirent *e = d != nullptr ? readdir(d) : nullptr)
            if (std::string(e->d_name).rfind(".vlm-", 0) == 0)
                found.push_back(e->d_name);
        if (d != nullptr)
            closedir(d);
        return found;
    }

    static void age(const std::string &path, time_t seconds_ago)
    {
        const struct timespec times[2] = {{time(nullptr) - seconds_ago, 0}, {time(nullptr) - seconds_ago, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    // A store m of two keys whose index is missing, so that the next add
    // rebuilds it.
    void store_without_index()
    {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(run({"-metric=m", "-file=a", "1"}).err, "");
        ASSERT_EQ(run({"-metric=m", "-file=b", "2"}).err, "");
        ASSERT_EQ(unlink(store_file("m", 1, ".idx").c_str()), 0);
    }

    // The fdopen call of the rebuild's temporary: the first whose SIGKILL
    // leaves a temporary behind. 0 when none does.
    int rebuild_fdopen_call()
    {
        for (int call = 1; call <= 20; ++call) {
            store_without_index();
            env["VLM_FAULT"] = "fdopen:" + std::to_string(call) + ":kill";
            const process_result r = run({"-metric=m", "-file=a", "3"}, VLM_ADD_FAULTY_PATH);
            env.erase("VLM_FAULT");
            if (r.term_signal == SIGKILL && !temporaries().empty())
                return call;
        }
        return 0;
    }
};

// A rebuild killed between the creation of its temporary and the rename
// leaves the temporary; once it is older than a few seconds, the next
// rebuild (an add) or vlm_dump --repair removes it, and --repair says so.
TEST_F(Hygiene, TemporaryOfAKilledRebuildIsRemovedLater)
{
    struct sweeper_case {
        const char *what;
        std::vector<std::string> args;
        const char *program;
        bool tells;
    };
    const sweeper_case cases[] = {
        {"the next add", {"-metric=m", "-file=a", "4"}, VLM_ADD_PATH, false},
        {"--repair", {"-metric=m", "--repair"}, VLM_DUMP_PATH, true},
    };
    for (const sweeper_case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(rebuild_fdopen_call(), 0);
        const std::vector<std::string> left = temporaries();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_FALSE(file_exists(store_file("m", 1, ".idx")));  // killed before the rename
        age(root + "/" + left[0], 60);
        const process_result r = run(c.args, c.program);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(temporaries(), std::vector<std::string>());
        const std::string told = "Removed the temporary file " + root + "/" + left[0] +
                                 ", left by a run that has ended\n";
        EXPECT_EQ(r.out.find(told) != std::string::npos, c.tells) << r.out;
        EXPECT_EQ(violations("m", 1), std::vector<std::string>());
    }
}

// The temporary of a rebuild that is still running (stopped while it holds
// its flock) is never removed, however old it looks.
TEST_F(Hygiene, TemporaryOfALiveRebuildIsKept)
{
    const int call = rebuild_fdopen_call();
    ASSERT_GT(call, 0);
    store_without_index();
    env["VLM_FAULT"] = "fdopen:" + std::to_string(call) + ":stop";
    const std::vector<std::string> args = {VLM_ADD_FAULTY_PATH, "-metric=m", "-file=a", "3"};
    child_process child = spawn_process(VLM_ADD_FAULTY_PATH, args, env);
    env.erase("VLM_FAULT");
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    const std::vector<std::string> live = temporaries();
    ASSERT_EQ(live.size(), 1u);
    age(root + "/" + live[0], 3600);
    // --repair sweeps before it looks at the store's lock (held by the
    // stopped run, which it refuses to take over).
    const process_result r = run({"-metric=m", "--repair"}, VLM_DUMP_PATH);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out.find("Removed the temporary file"), std::string::npos) << r.out;
    EXPECT_EQ(temporaries(), live);
    kill(child.pid, SIGCONT);
    const process_result added = finish_process(child);
    EXPECT_EQ(added.exit_status, 0);
    EXPECT_EQ(temporaries(), std::vector<std::string>());
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
}

// A directory link below the root never carries a store out of it: vlm_add
// refuses the store (naming the link) and writes nothing, through the
// metric's directories or the user's; real directories still work.
TEST_F(Hygiene, DirectoryLinksBelowTheRootAreRefused)
{
    const std::string outside = make_temp_dir("vlm-outside-");
    ASSERT_EQ(symlink(outside.c_str(), (root + "/d").c_str()), 0);
    ASSERT_EQ(mkdir((root + "/real").c_str(), 0700), 0);
    ASSERT_EQ(symlink("../d", (root + "/real/up").c_str()), 0);
    struct link_case {
        std::string metric, user;
        std::string link;  // the link named in the refusal, below the root; empty: stored
    };
    const link_case cases[] = {
        {"d/x", "tester", "d"},
        {"real/up/x", "tester", "real/up"},
        {"real//up/x", "tester", "real//up"},
        {"m", "d/u", "m.d"},
        {"real/x", "tester", ""},
        {"plain", "tester", ""},
    };
    for (const link_case &c : cases) {
        SCOPED_TRACE(c.metric + " / " + c.user);
        env["OBRAN_VLM_USER"] = c.user;
        if (c.user == "d/u") {
            ASSERT_EQ(symlink(outside.c_str(), (root + "/m.d").c_str()), 0);
        }
        const process_result r = run({"-metric=" + c.metric, "1"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, c.link.empty() ? ""
                                        : store_error("The store of metric " + c.metric + " and user " + c.user +
                                                      " would be reached through the symbolic link " + root + "/" +
                                                      c.link + ": the directories of a store below OBRAN_VLM_ROOT "
                                                      "may not be links"));
        EXPECT_EQ(file_exists(root + "/" + c.metric + "." + c.user + ".1.vlm"), c.link.empty());
    }
    // The strict status counts a refused store as a lost measure.
    env["OBRAN_VLM_USER"] = "tester";
    env["OBRAN_VLM_STRICT"] = "1";
    EXPECT_EQ(run({"-metric=d/x", "1"}).exit_status, 2);
    DIR *d = opendir(outside.c_str());
    int entries = 0;
    while (const struct dirent *e = d != nullptr ? readdir(d) : nullptr)
        entries += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    if (d != nullptr)
        closedir(d);
    EXPECT_EQ(entries, 0);
    remove_tree(outside);
}

// Control characters of a metric reach vlm_add's messages escaped (tab
// kept), through Qt's printer as in the source texts printed when the
// printer library is missing: no escape sequence of a name acts on the
// terminal.
TEST_F(Hygiene, ControlCharactersOfNamesAreEscapedInMessages)
{
    // An installation without the printer library.
    const std::string install = make_temp_dir("vlm-install-");
    std::filesystem::create_directories(install + "/bin");
    std::filesystem::copy(VLM_ADD_PATH, install + "/bin/vlm_add");
    std::filesystem::copy(std::string(VLM_STAGE_DIR) + "/lib", install + "/lib",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(install + "/lib/velmora");
    struct name_case {
        std::string metric, shown;
    };
    const name_case cases[] = {
        {"esc\x1b[31m", "esc\\x1b[31m"}, {"bel\a", "bel\\x07"}, {"new\nline", "new\\x0aline"},
        {"tab\tbed", "tab\tbed"},         {"del\x7f", "del\\x7f"}, {"cr\r", "cr\\x0d"},
    };
    for (const bool with_printer : {true, false}) {
        env["KESTALDIR"] = with_printer ? VLM_STAGE_DIR : install;
        for (const name_case &c : cases) {
            SCOPED_TRACE(c.shown + (with_printer ? " (printer)" : " (source text)"));
            const process_result r =
                run({"-metric=../" + c.metric, "1"}, with_printer ? VLM_ADD_PATH : install + "/bin/vlm_add");
            EXPECT_EQ(r.err, store_error("The store of metric ../" + c.shown +
                                         " and user tester would lie outside OBRAN_VLM_ROOT: a name may not hold a "
                                         "\"..\" path component or start with \"/\""));
        }
    }
    remove_tree(install);
}

}  // namespace
