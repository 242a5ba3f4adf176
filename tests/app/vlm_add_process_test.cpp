// vlm_add as a process: front-end messages, translation set-up, and what the
// store holds after real runs.
#include <ctime>
#include <sys/stat.h>

#include "tests/support/file_key_cases.h"
#include "tests/app/vlm_add_fixture.h"

namespace {

const std::string usage_error =
    "\nError: Invalid parameter count!\n"
    "Usage: vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn\n\n";

using FrontEnd = VlmAddTest;

TEST_F(FrontEnd, ArgumentErrorsReportAndStoreNothing)
{
    struct error_case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<std::string> eleven = {"-metric=m", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    const error_case cases[] = {
        {{}, usage_error},
        {{"-metric=m"}, usage_error},
        {{"1", "2"}, "Error: -metric= option must be provided\n"},
        {{"-metric", "1"}, "Error: value number 1 is invalid\n"},
        {{"-metric=m", "1", "abc"}, "Error: value number 2 is invalid\n"},
        {{"7", "-x", "-metric=m"}, "Error: value number 2 is invalid\n"},
        {{"-metric=m", "1", "", "-"}, "Error: value number 3 is invalid\n"},
        {{"-metric=m", "99999999999999999999"}, "Error: value number 1 is invalid\n"},
        {eleven, "Error: Too many values on command line\n"},
    };
    for (const error_case &c : cases) {
        const process_result r = run(c.args);
        EXPECT_EQ(r.exit_status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(file_exists(store_file("m", 1, ".idx")));
    EXPECT_FALSE(file_exists(store_file("m", 2, ".vlm")));
}

TEST_F(FrontEnd, InstallationDirectoryIsCheckedBeforeArguments)
{
    const std::string install = make_temp_dir("vlm-install-");
    struct install_case {
        const char *kestaldir;  // null: unset
        std::string err;
    };
    const install_case cases[] = {
        {nullptr, "Fatal Error: please setup KESTALDIR environment variable.\n"},
        {"", "Fatal Error: please setup KESTALDIR environment variable.\n"},
        {install.c_str(), "Fatal Error: directory doesn't exist '" + install + "/lib/locale'\n"},
    };
    for (const install_case &c : cases) {
        if (c.kestaldir)
            env["KESTALDIR"] = c.kestaldir;
        else
            env.erase("KESTALDIR");
        const process_result r = run({"-metric=m", "1"});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }

    // A regular file in the place of the translation directory.
    ASSERT_EQ(mkdir((install + "/lib").c_str(), 0700), 0);
    write_file_bytes(install + "/lib/locale", "not a directory");
    env["KESTALDIR"] = install;
    process_result r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "Fatal Error: directory doesn't exist '" + install + "/lib/locale'\n");

    // A directory without a file for the locale: a warning, then the run
    // goes on with the source texts.
    remove((install + "/lib/locale").c_str());
    ASSERT_EQ(mkdir((install + "/lib/locale").c_str(), 0700), 0);
    env["LC_ALL"] = "fr_FR.UTF-8";
    r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "warning: missing translation file for locale 'fr_FR', using default messages\n");
    EXPECT_TRUE(file_exists(store_file("m", 1, ".vlm")));
    remove_tree(install);

    // A trailing separator doubles it in the path, and the directory is found.
    env["KESTALDIR"] = std::string(VLM_STAGE_DIR) + "/";
    env["LC_ALL"] = "C";
    r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(FrontEnd, LocalesWithoutTranslationWarnOthersDoNot)
{
    for (const char *locale : {"C", "en_US.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8", "fr_CA.UTF-8"}) {
        env["LC_ALL"] = locale;
        const process_result r = run({"-metric=m", "1"});
        EXPECT_EQ(r.exit_status, 0) << locale;
        EXPECT_EQ(r.err, "") << locale;
    }
    env["LC_ALL"] = "de_DE.UTF-8";
    const process_result r = run({"1"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "warning: missing translation file for locale 'de_DE', using default messages\n" + usage_error);
}

TEST_F(FrontEnd, FrenchRun)
{
    env["LC_ALL"] = "fr_FR.UTF-8";
    process_result r = run({"-metric=m"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "\nErreur : nombre de paramètres invalide !\n"
              "Utilisation : vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn\n\n");

    r = run({"-metric=m", "x"});
    EXPECT_EQ(r.err, "Erreur : la valeur numéro 1 est invalide\n");

    env["OBRAN_VLM_ROOT"] = root + "/missing";
    r = run({"-metric=m", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "Kestal - Velmora : Le répertoire OBRAN_VLM_ROOT n'existe pas : " + root + "/missing\n");
}

using Store = VlmAddTest;

TEST_F(Store, ValuesAreParsedAsTheyAreStored)
{
    const process_result r =
        run({"-metric=m", "12abc", "0x1F", " 7", "+5", "-5", "4294967297", "2147483648", "", "-user=alice"});
    ASSERT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    const std::string db = read_file_bytes(store_file("m", 8, ".vlm"));
    ASSERT_EQ(db.size(), 8u + 8 * 8);
    const int32_t expected[] = {12, 0, 7, 5, -5, 1, INT32_MIN, 0};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(word_at(db, 2 + 2 * i), expected[i]) << "value " << i;
        EXPECT_EQ(word_at(db, 3 + 2 * i), expected[i]) << "total " << i;
    }
}

// Four measures of two keys, A ("abc") and B (the empty name), one value
// each: abc 5, "" 3, abc 7, abc 1.
TEST_F(Store, AbcAndEmptyNameFourMeasuresByteForByte)
{
    const int64_t a = 0x56505294, b = 0x94949494;
    const int64_t before = time(nullptr);
    for (const auto &step : std::vector<std::vector<std::string>>{
             {"-metric=build_time", "-file=abc", "5"},
             {"-metric=build_time", "-file=", "3"},
             {"-metric=build_time", "-file=abc", "7"},
             {"-metric=build_time", "1", "-file=abc"}}) {
        const process_result r = run(step);
        ASSERT_EQ(r.exit_status, 0);
        ASSERT_EQ(r.err, "");
        ASSERT_EQ(r.out, "");
    }
    const int64_t after = time(nullptr);

    const std::string db = read_file_bytes(store_file("build_time", 1, ".vlm"));
    ASSERT_EQ(db.size(), 64u);
    const int64_t body[4][3] = {{a, 5, 5}, {b, 3, 8}, {a, 7, 10}, {a, 1, 4}};
    int64_t previous_time = before;
    for (size_t k = 0; k < 4; ++k) {
        const int64_t t = word_at(db, 4 * k);
        EXPECT_GE(t, previous_time);
        EXPECT_LE(t, after);
        previous_time = t;
        EXPECT_EQ(db.substr(16 * k + 4, 12), le_words({body[k][0], body[k][1], body[k][2]})) << "record " << k;
    }
    EXPECT_EQ(read_file_bytes(store_file("build_time", 1, ".idx")), le_words({a, 48, b, 16}));
    EXPECT_FALSE(file_exists(store_file("build_time", 1, ".lck")));
}

TEST_F(Store, RunningTotalsWithThreeValuesAndWithNone)
{
    // Key 0 (no file), then x, then 0 again: key 0's first values drop out.
    ASSERT_EQ(run({"-metric=m", "1", "2", "3"}).exit_status, 0);
    ASSERT_EQ(run({"-metric=m", "-file=x", "10", "20", "30"}).exit_status, 0);
    ASSERT_EQ(run({"-metric=m", "4", "4", "4"}).exit_status, 0);
    const std::string db = read_file_bytes(store_file("m", 3, ".vlm"));
    ASSERT_EQ(db.size(), 3u * 32);
    EXPECT_EQ(db.substr(8, 24), le_words({1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(db.substr(32 + 8, 24), le_words({10, 11, 20, 22, 30, 33}));
    EXPECT_EQ(db.substr(64 + 8, 24), le_words({4, 14, 4, 24, 4, 34}));
    const std::string idx = read_file_bytes(store_file("m", 3, ".idx"));
    ASSERT_EQ(idx.size(), 16u);
    EXPECT_EQ(word_at(idx, 0), 0);
    EXPECT_EQ(word_at(idx, 1), 64);
    EXPECT_EQ(word_at(idx, 3), 32);

    // No values: records of time stamp and key only; the index still works.
    ASSERT_EQ(run({"-metric=m", "-file=f"}).exit_status, 0);
    ASSERT_EQ(run({"-metric=m", "-file=g"}).exit_status, 0);
    ASSERT_EQ(run({"-metric=m", "-file=f"}).exit_status, 0);
    const std::string db0 = read_file_bytes(store_file("m", 0, ".vlm"));
    const std::string idx0 = read_file_bytes(store_file("m", 0, ".idx"));
    ASSERT_EQ(db0.size(), 24u);
    ASSERT_EQ(idx0.size(), 16u);
    EXPECT_EQ(word_at(idx0, 0), word_at(db0, 5));  // f's entry points at its latest record
    EXPECT_EQ(word_at(idx0, 1), 16);
    EXPECT_EQ(word_at(idx0, 3), 8);
}

// The add reads the end of the database in one go (the last 4 KiB: 256
// records of one value) and takes the records it needs from there; a key
// whose latest record lies before that window has it read on its own. Key a's
// one record, then n records of key b, then a measure of a: its total is
// a's new value plus b's, whether a's record is inside the window, its first
// record, just before it, or far before it; and no damage is seen.
TEST_F(Store, TotalsOfAKeyBeforeOrInsideTheTailWindow)
{
    const int64_t a = key_of("a"), b = key_of("b");
    for (const int n : {254, 255, 256, 400}) {
        SCOPED_TRACE(n);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        // Records (time, key, value, total): a 5, then b 1, 2, ..., n.
        std::string db = le_words({1700000000, a, 5, 5});
        for (int i = 1; i <= n; ++i)
            db += le_words({1700000000 + i, b, i, 5 + i});
        write_file_bytes(store_file("m", 1, ".vlm"), db);
        write_file_bytes(store_file("m", 1, ".idx"), le_words({a, 0, b, 16 * n}));
        const process_result r = run({"-metric=m", "-file=a", "7"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        const std::string after = read_file_bytes(store_file("m", 1, ".vlm"));
        ASSERT_EQ(after.size(), db.size() + 16);
        EXPECT_EQ(after.substr(0, db.size()), db);
        EXPECT_EQ(word_at(after, 4 * (n + 1) + 1), a);
        EXPECT_EQ(after.substr(16 * (n + 1) + 8, 8), le_words({7, 7 + n}));
        EXPECT_EQ(read_file_bytes(store_file("m", 1, ".idx")), le_words({a, 16 * (n + 1), b, 16 * n}));
    }
}

TEST_F(Store, TotalsWrapAtThirtyTwoBits)
{
    ASSERT_EQ(run({"-metric=m", "-file=a", "2147483647", "-2147483648"}).exit_status, 0);
    ASSERT_EQ(run({"-metric=m", "-file=b", "1", "-1"}).exit_status, 0);
    const std::string db = read_file_bytes(store_file("m", 2, ".vlm"));
    ASSERT_EQ(db.size(), 48u);
    EXPECT_EQ(db.substr(24 + 8, 16), le_words({1, INT32_MIN, -1, INT32_MAX}));
}

TEST_F(Store, FileKeysOfNamesAsPassed)
{
    for (const file_key_case &c : file_key_cases) {
        remove(store_file("k", 0, ".idx").c_str());
        remove(store_file("k", 0, ".vlm").c_str());
        ASSERT_EQ(run({"-metric=k", "-file=" + c.name, "-user=x"}).exit_status, 0);
        EXPECT_EQ(static_cast<uint32_t>(word_at(read_file_bytes(store_file("k", 0, ".idx")), 0)), c.key)
            << c.name;
    }

    // Two spellings of one file are two keys; no file at all is key 0.
    ASSERT_EQ(run({"-metric=s", "-file=a.c", "1"}).exit_status, 0);
    ASSERT_EQ(run({"-metric=s", "-file=./a.c", "1"}).exit_status, 0);
    ASSERT_EQ(run({"-metric=s", "1", "-user=u"}).exit_status, 0);
    const std::string idx = read_file_bytes(store_file("s", 1, ".idx"));
    ASSERT_EQ(idx.size(), 24u);
    EXPECT_NE(word_at(idx, 0), word_at(idx, 2));
    EXPECT_EQ(word_at(idx, 4), 0);
    EXPECT_EQ(word_at(read_file_bytes(store_file("s", 1, ".vlm")), 2 * 4 + 3), 3);
}

TEST_F(Store, EachCountIsAStoreOfItsOwnAndUserNamesTheFiles)
{
    ASSERT_EQ(run({"-metric=m", "1"}).exit_status, 0);
    ASSERT_EQ(run({"-metric=m", "1", "2"}).exit_status, 0);
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")).size(), 16u);
    EXPECT_EQ(read_file_bytes(store_file("m", 2, ".vlm")).size(), 24u);

    env["OBRAN_VLM_USER"] = "";
    ASSERT_EQ(run({"-metric=m", "1", "-user=ignored"}).exit_status, 0);
    EXPECT_TRUE(file_exists(root + "/m..1.vlm"));

    // A root ending in a slash names the same files.
    env["OBRAN_VLM_USER"] = "tester";
    env["OBRAN_VLM_ROOT"] = root + "/";
    ASSERT_EQ(run({"-metric=m", "1"}).exit_status, 0);
    EXPECT_EQ(read_file_bytes(store_file("m", 1, ".vlm")).size(), 32u);
}

}  // namespace

namespace {

// --help and --version alone answer on the standard output with status 0,
// even without KESTALDIR; beside other arguments they are values as before.
TEST_F(FrontEnd, HelpAndVersionAloneAnswerWithoutSetUp)
{
    struct info_case {
        const char *option;
        std::string out;
    };
    const info_case cases[] = {
        {"--help", "Usage: vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn\n"},
        {"--version", "vlm_add " VLM_VERSION "\n"},
    };
    for (const info_case &c : cases) {
        for (const bool with_kestaldir : {true, false}) {
            if (!with_kestaldir)
                env.erase("KESTALDIR");
            const process_result r = run({c.option});
            EXPECT_EQ(r.exit_status, 0) << c.option;
            EXPECT_EQ(r.out, c.out) << c.option;
            EXPECT_EQ(r.err, "") << c.option;
            env["KESTALDIR"] = VLM_STAGE_DIR;
        }
        // Not alone: an ordinary command line, whose value is invalid.
        const process_result r = run({"-metric=m", c.option});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, "Error: value number 1 is invalid\n");
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
