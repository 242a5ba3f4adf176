// The login name read from /etc/passwd: given only where the C library's
// own answer would come from that file, as that file gives it; anything
// else is left to the user database.
#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
#include <unistd.h>

#include "store/login_name.h"
#include "tests/support/process.h"

namespace {

class LoginName : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = make_temp_dir("vlm-login-"); }
    void TearDown() override { remove_tree(dir); }

    // The answer for uid 1000 with these two files ("-" for a missing one):
    // the name, or "?" when the database must decide.
    std::string answer(const std::string &nsswitch, const std::string &passwd)
    {
        if (nsswitch != "-")
            write_file_bytes(dir + "/nsswitch.conf", nsswitch);
        if (passwd != "-")
            write_file_bytes(dir + "/passwd", passwd);
        char name[16];
        const int status = vlm_login_name_from_files(1000, (dir + "/nsswitch.conf").c_str(),
                                                     (dir + "/passwd").c_str(), name, sizeof name);
        remove((dir + "/nsswitch.conf").c_str());
        remove((dir + "/passwd").c_str());
        return status == 0 ? std::string(name) : "?";
    }
};

TEST_F(LoginName, GivenOnlyWhereFilesAnswerFirst)
{
    const std::string files = "# comment\npasswd:         files systemd\ngroup: files\n";
    const std::string users = "root:x:0:0:root:/root:/bin/bash\nann:x:1000:1000::/home/ann:/bin/sh\n"
                              "bob:x:1000:1000::/home/bob:/bin/sh\n";
    struct row {
        const char *what;
        std::string nsswitch, passwd, expected;
    };
    const row rows[] = {
        {"the first line of the uid", files, users, "ann"},
        {"files alone, no line break at the end", "passwd: files", "ann:x:1000:1:::", "ann"},
        {"blanks and comments before", "  passwd:\tfiles [NOTFOUND=return] sss\n",
         "\n# ann:x:1000\n \tcid:x:1000:1::/:/bin/sh\n", "cid"},
        {"short lines passed over", files, "a:x\nann:x:1000:1::/:/bin/sh\n", "ann"},
        {"another uid only", files, "root:x:0:0::/:/bin/sh\nann:x:10000:1::/:/bin/sh\n", "?"},
        {"another source first", "passwd: sss files\n", users, "?"},
        {"a source whose name begins as files", "passwd: filesx\n", users, "?"},
        {"no passwd line", "group: files\n", users, "?"},
        {"two passwd lines", files + "passwd: ldap\n", users, "?"},
        {"a compatibility entry", files, "+ann::1000:1:::\n", "?"},
        {"a uid not in plain digits before", files, "x:x:+1000:1:::\nann:x:1000:1:::\n", "?"},
        {"an empty name", files, ":x:1000:1:::\n", "?"},
        {"a name longer than the buffer", files, "annabelle-marie-louise:x:1000:1:::\n", "?"},
        {"a uid beyond 32 bits", files, "x:x:4294968296:1:::\n", "?"},
        {"no switch file", "-", users, "?"},
        {"no user file", files, "-", "?"},
    };
    for (const row &r : rows)
        EXPECT_EQ(answer(r.nsswitch, r.passwd), r.expected) << r.what;
}

// On this system: where the files answer, it is the C library's answer.
TEST_F(LoginName, TheSystemFilesAgreeWithTheUserDatabase)
{
    char name[1024];
    if (vlm_login_name_from_files(geteuid(), "/etc/nsswitch.conf", "/etc/passwd", name, sizeof name) != 0)
        GTEST_SKIP() << "this system's user database does not read /etc/passwd first for this user";
    const struct passwd *entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(name, entry->pw_name);
}

}  // namespace
