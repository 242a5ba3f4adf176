// vlm_add facing what a shared store root may hold besides stores: FIFOs,
// directories and hard links at store names, files of other users, names
// that lead out of the root, links at the lock name, and names whose bytes
// are not UTF-8.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/open_installation.h"
#include "tests/app/vlm_add_fixture.h"

namespace {

class OddFiles : public VlmAddTest {
protected:
    // The names in the directory dir, sorted.
    static std::vector<std::string> names_in(const std::string &dir)
    {
        std::vector<std::string> names;
        if (DIR *d = opendir(dir.c_str())) {
            while (const struct dirent *e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static struct stat status_of(const std::string &path)
    {
        struct stat st = {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st;
    }
};

const auto with_umask = [](mode_t mask) { return [mask] { umask(mask); }; };

// A FIFO or a directory at a store name: refused with the message of the open
// that meets it, at once (an open that waited for the FIFO's other end would
// hang the test), nothing stored and no lock left behind.
TEST_F(OddFiles, FifosAndDirectoriesAtStoreNamesAreRefused)
{
    struct odd_case {
        const char *ending;    // where the odd file stands
        bool fifo;             // else a directory
        bool store_before;     // a store with one measure exists already
        const char *message;
    };
    const odd_case cases[] = {
        {".vlm", true, false, "Unable to create DataBase file"},
        {".idx", true, false, "Unable to create VLM file"},
        {".vlm", true, true, "Unable to open DataBase file"},
        {".idx", true, true, "Unable to create VLM file"},
        {".vlm", false, true, "Unable to open DataBase file"},
    };
    for (const odd_case &c : cases) {
        SCOPED_TRACE(std::string(c.ending) + (c.fifo ? " fifo" : " directory") + (c.store_before ? " store" : ""));
        const std::string odd = store_file("m", 1, c.ending);
        std::string other_before;
        if (c.store_before) {
            ASSERT_EQ(run({"-metric=m", "-file=a.c", "1"}).err, "");
            remove(odd.c_str());
            other_before = read_file_bytes(store_file("m", 1, std::string(c.ending) == ".vlm" ? ".idx" : ".vlm"));
        }
        ASSERT_EQ(c.fifo ? mkfifo(odd.c_str(), 0600) : mkdir(odd.c_str(), 0700), 0);
        const process_result r = run({"-metric=m", "-file=a.c", "42"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, store_error(c.message));
        EXPECT_TRUE(c.fifo ? S_ISFIFO(status_of(odd).st_mode) : S_ISDIR(status_of(odd).st_mode));
        EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));
        // The other file of the store is as it was (absent for a new store).
        const std::string other = store_file("m", 1, std::string(c.ending) == ".vlm" ? ".idx" : ".vlm");
        EXPECT_EQ(read_file_bytes(other), other_before);
        EXPECT_EQ(file_exists(other), c.store_before);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    }
}

// The rebuilt index is written under a short name of its own: a metric whose
// index name takes the whole of a name's 255 bytes still gets its index
// rebuilt, and nothing is left beside the store.
TEST_F(OddFiles, IndexOfALongestNameIsRebuilt)
{
    const std::string metric(255 - std::string(".tester.1.idx").size(), 'm');
    // The catalogue's name is longer than the index's: it cannot be made,
    // and each new key's add says so.
    for (const char *file : {"a.c", "b.c"}) {
        ASSERT_EQ(run({"-metric=" + metric, std::string("-file=") + file, file[0] == 'a' ? "1" : "10"}).err,
                  store_error(std::string("File ") + file + " was not added to the names catalogue " +
                              store_file(metric, 1, ".names") + " (" + strerror(ENAMETOOLONG) +
                              "); the measure is stored"));
    }
    ASSERT_EQ(remove(store_file(metric, 1, ".idx").c_str()), 0);
    const process_result r = run({"-metric=" + metric, "-file=a.c", "5"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Index file was missing; it was rebuilt from the DataBase file"));
    EXPECT_EQ(names_in(root), (std::vector<std::string>{metric + ".tester.1.idx", metric + ".tester.1.vlm"}));
    EXPECT_EQ(violations(metric, 1), std::vector<std::string>());
    EXPECT_EQ(word_at(read_file_bytes(store_file(metric, 1, ".vlm")), 11), 15);  // the last total
}

// A hard link planted at the database name, to a file whose size is not a
// whole number of records: the add must not cut the file it links to.
TEST_F(OddFiles, HardLinkedDatabaseIsNeverCut)
{
    const std::string outside = make_temp_dir("vlm-victim-");
    const std::string victim = outside + "/victim";
    const std::string bytes = "twenty bytes of data";
    write_file_bytes(victim, bytes);
    ASSERT_EQ(link(victim.c_str(), store_file("m", 1, ".vlm").c_str()), 0);
    const process_result r = run({"-metric=m", "-file=a.c", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.err.find(store_error("Unable to update DataBase file")), std::string::npos) << r.err;
    EXPECT_EQ(read_file_bytes(victim), bytes);
    EXPECT_FALSE(file_exists(store_file("m", 1, ".lck")));
    remove_tree(outside);
}

// A rebuilt index keeps the mode of the file it replaces (of the database
// when the index is missing), whatever the umask of the run that rebuilds
// it: in a shared root the first user must still be able to write it.
TEST_F(OddFiles, RebuiltIndexKeepsTheModeOfTheStore)
{
    struct rebuild_case {
        const char *what;
        std::function<void()> damage;
        std::vector<std::string> args;
        const char *program;
    };
    const auto misaligned_entry = [this] {
        const std::string db = read_file_bytes(store_file("m", 1, ".vlm"));
        write_file_bytes(store_file("m", 1, ".idx"), le_words({word_at(db, 1), 8}));
    };
    const auto missing_index = [this] { remove(store_file("m", 1, ".idx").c_str()); };
    const rebuild_case cases[] = {
        {"add, damaged index", misaligned_entry, {"-metric=m", "-file=a.c", "2"}, VLM_ADD_PATH},
        {"add, missing index", missing_index, {"-metric=m", "-file=a.c", "2"}, VLM_ADD_PATH},
        {"repair, damaged index", misaligned_entry, {"-metric=m", "--repair"}, VLM_DUMP_PATH},
    };
    for (const rebuild_case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run({"-metric=m", "-file=a.c", "1"}, VLM_ADD_PATH, with_umask(0)).err, "");
        c.damage();
        if (file_exists(store_file("m", 1, ".idx"))) {
            ASSERT_EQ(chmod(store_file("m", 1, ".idx").c_str(), 0666), 0);
        }
        const process_result r = run(c.args, c.program, with_umask(077));
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(status_of(store_file("m", 1, ".idx")).st_mode & 07777, 0666u);
        EXPECT_EQ(violations("m", 1), std::vector<std::string>());
        remove(store_file("m", 1, ".idx").c_str());
        remove(store_file("m", 1, ".vlm").c_str());
    }
}

// As root: the rebuilt index keeps the owner and group of the store's files;
// rebuilt by another user, who cannot give them, it says so in one line and
// keeps the mode, so that the first user's adds go on working.
TEST_F(OddFiles, RebuiltIndexKeepsOwnerAndGroupOrSaysSo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    const uid_t first = 4242, second = 4343;
    const auto as_user = [](uid_t id) {
        return [id] {
            umask(077);
            if (setgid(id) != 0 || setuid(id) != 0)
                _exit(99);
        };
    };
    // The other users run a copy of the tool that they can reach, on a store
    // root inside that copy's open directory.
    const std::string installation = installation_open_to_all();
    if (installation.empty())
        GTEST_SKIP() << "no temporary directory that another user id can enter";
    const struct removal {
        std::string dir;
        ~removal() { remove_tree(dir); }
    } remove_installation{installation};
    const std::string program = installation + "/bin/vlm_add";
    remove_tree(root);
    root = installation + "/store";
    ASSERT_EQ(mkdir(root.c_str(), 0777), 0);
    ASSERT_EQ(chmod(root.c_str(), 0777), 0);
    env["KESTALDIR"] = installation;
    env["OBRAN_VLM_ROOT"] = root;
    const std::string idx = store_file("m", 1, ".idx"), db = store_file("m", 1, ".vlm");
    ASSERT_EQ(run({"-metric=m", "-file=a.c", "1"}, program, with_umask(0)).err, "");
    for (const std::string &f : {idx, db})
        ASSERT_EQ(chown(f.c_str(), first, first), 0);
    const std::string db_bytes = read_file_bytes(db);
    const auto damage = [&] { write_file_bytes(idx, le_words({word_at(db_bytes, 1), 8})); };

    // Root gives the new file the old one's owner and group.
    damage();
    process_result r = run({"-metric=m", "-file=a.c", "2"}, program, with_umask(077));
    EXPECT_EQ(r.err, store_error("Index file pointed to records it does not own; it was rebuilt from the DataBase file"));
    struct stat st = status_of(idx);
    EXPECT_EQ(st.st_uid, first);
    EXPECT_EQ(st.st_gid, first);
    EXPECT_EQ(st.st_mode & 07777, 0666u);

    // Another user cannot: it says so, and the mode still lets the first in.
    damage();
    r = run({"-metric=m", "-file=b.c", "3"}, program, as_user(second));
    ASSERT_NE(r.exit_status, 99) << "the test could not take another user's identity";
    EXPECT_EQ(r.err, store_error("The rebuilt index " + idx + " could not keep the owner and group of the store") +
                         store_error("Index file pointed to records it does not own; it was rebuilt from the DataBase file"));
    st = status_of(idx);
    EXPECT_EQ(st.st_uid, second);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    r = run({"-metric=m", "-file=a.c", "4"}, program, as_user(first));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
    EXPECT_EQ(read_file_bytes(db).size(), 4 * 16u);
}

// A metric or user that would place the store outside the root is refused
// before anything is written; slashes that stay below the root are kept.
TEST_F(OddFiles, NamesThatLeaveTheRootAreRefused)
{
    const std::string parent = make_temp_dir("vlm-parent-");
    root = parent + "/root";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
    env["OBRAN_VLM_ROOT"] = root;
    struct name_case {
        std::string metric, user;
        bool refused;
    };
    const name_case cases[] = {
        {"../escape", "tester", true},    {"sub/../../escape", "tester", true},
        {"/tmp/escape", "tester", true},  {"m", "../../escape", true},
        {"sub/..", "tester", false},      {"sub/m", "tester", false},
        {"..m", "tester", false},         {"sub/x", "..b", false},
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.metric + " / " + c.user);
        env["OBRAN_VLM_USER"] = c.user;
        const process_result r = run({"-metric=" + c.metric, "1"});
        EXPECT_EQ(r.exit_status, 0);
        const std::string refusal = store_error("The store of metric " + c.metric + " and user " + c.user +
                                                " would lie outside OBRAN_VLM_ROOT: a name may not hold a \"..\" "
                                                "path component or start with \"/\"");
        EXPECT_EQ(r.err, c.refused ? refusal : "");
        const std::string db = root + "/" + c.metric + "." + c.user + ".1.vlm";
        EXPECT_EQ(file_exists(db), !c.refused);
    }
    EXPECT_EQ(names_in(parent), std::vector<std::string>{"root"});
    EXPECT_FALSE(file_exists("/tmp/escape.tester.1.vlm"));
    remove_tree(parent);
    root = make_temp_dir("vlm-root-");  // for TearDown
}

// An index that exists but cannot be opened: the message is followed by the
// system's reason, in the form of the lock failure's.
TEST_F(OddFiles, UnopenableIndexIsReportedWithTheReason)
{
    ASSERT_EQ(run({"-metric=m", "1"}).err, "");
    // Too many open files: the lowest limit under which the lock is still
    // taken is where the index open fails (how many descriptors the start-up
    // keeps is the run time's business, so each limit is tried). The
    // sanitizers' run time opens files of its own at any moment, so that no
    // limit falls exactly on the index open: there the part is left out.
#if defined(__SANITIZE_ADDRESS__)
    const bool try_limits = false;
#else
    const bool try_limits = true;
#endif
    bool seen = !try_limits;
    for (rlim_t limit = 3; limit < 32 && !seen; ++limit) {
        const process_result r = run({"-metric=m", "2"}, VLM_ADD_PATH, [limit] {
            const struct rlimit rl = {limit, limit};
            setrlimit(RLIMIT_NOFILE, &rl);
        });
        const size_t at = r.err.find(store_error("Unable to create VLM file"));
        if (at == std::string::npos)
            continue;
        seen = true;
        EXPECT_EQ(r.err.substr(at), store_error("Unable to create VLM file") +
                                        store_error("Reason is : Too many open files\n"));
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")).size(), 16u);

    if (geteuid() == 0)
        return;  // root opens whatever the mode says
    ASSERT_EQ(chmod(store_file("m", 1, ".idx").c_str(), 0), 0);
    const process_result r = run({"-metric=m", "3"});
    EXPECT_EQ(r.err, store_error("Unable to create VLM file") + store_error("Reason is : Permission denied\n"));
}

// A symbolic link to nothing at the lock name can never become a lock: the
// run says so at once, rather than "File exists", and creates nothing.
TEST_F(OddFiles, DanglingLinkAtTheLockNameIsNamed)
{
    const std::string lock = store_file("m", 1, ".lck");
    ASSERT_EQ(symlink((root + "/nowhere").c_str(), lock.c_str()), 0);
    const process_result r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, store_error("Cannot open file :" + lock + "\n") +
                         store_error("Reason is : the lock file name is a symbolic link, which a lock is never made "
                                     "through\n"));
    EXPECT_EQ(names_in(root), std::vector<std::string>{"m.tester.1.lck"});
}

// Roots and installation directories whose bytes are not UTF-8 reach the
// file system, and the messages, exactly as they are.
TEST_F(OddFiles, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string odd_root = root + "/r\xff\xfe";
    ASSERT_EQ(mkdir(odd_root.c_str(), 0700), 0);
    env["OBRAN_VLM_ROOT"] = odd_root;
    process_result r = run({"-metric=m\xe9", "1"});
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(file_exists(odd_root + "/m\xe9.tester.1.vlm"));

    env["OBRAN_VLM_ROOT"] = odd_root + "/missing\xff";
    r = run({"-metric=m", "1"});
    EXPECT_EQ(r.err, store_error("OBRAN_VLM_ROOT directory does not exist: " + odd_root + "/missing\xff"));

    // An installation reached through a name that is not UTF-8: its French
    // translation is found and used.
    const std::string install = root + "/inst\xff";
    ASSERT_EQ(symlink(VLM_STAGE_DIR, install.c_str()), 0);
    env["KESTALDIR"] = install;
    env["LC_ALL"] = "fr_FR.UTF-8";
    r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.err.find("OBRAN_VLM_ROOT"), std::string::npos);
    EXPECT_EQ(r.err.find("does not exist"), std::string::npos) << "the French translation was not loaded: " << r.err;
    EXPECT_NE(r.err.find(odd_root + "/missing\xff"), std::string::npos) << r.err;

    env["KESTALDIR"] = root + "/absent\xff";
    r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "Fatal Error: directory doesn't exist '" + root + "/absent\xff/lib/locale'\n");
}

}  // namespace
