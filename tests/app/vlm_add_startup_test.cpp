// How vlm_add starts: no Qt library on the road of a successful add, Qt
// loaded for the first message, the Qt road for Qt's own arguments, and a
// translation choice made without Qt that always agrees with Qt's own.
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/app/vlm_add_fixture.h"
#include "tests/support/lock_records.h"
#include "tests/support/process.h"
#include "tests/support/store_bytes.h"
#include "tests/support/store_error.h"

namespace {

namespace fs = std::filesystem;

using Startup = VlmAddTest;

TEST_F(Startup, VlmAddNeedsNoQtLibrary)
{
    // Linked statically, it needs no shared library at all; the sanitizer
    // builds keep the C library and their own.
    const std::string add_needed = needed_libraries(VLM_ADD_PATH);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(add_needed.find("libc.so"), std::string::npos) << add_needed;
#else
    EXPECT_EQ(add_needed, "");
#endif
    EXPECT_EQ(add_needed.find("Qt"), std::string::npos) << add_needed;
    // Nor does the printer program, which loads the library only when asked.
    const std::string program_needed = needed_libraries(VLM_PRINTER_PROGRAM_PATH);
    EXPECT_NE(program_needed.find("libc.so"), std::string::npos) << program_needed;
    EXPECT_EQ(program_needed.find("Qt"), std::string::npos) << program_needed;
    // The printer library is where Qt comes in.
    const std::string printer_needed = needed_libraries(VLM_PRINTER_PATH);
    EXPECT_NE(printer_needed.find("libQt6Core"), std::string::npos) << printer_needed;
}

// Whether a run mapped Qt Core, from the dynamic loader's own account.
bool loaded_qt(const process_result &r)
{
    return r.err.find("file=libQt6Core.so") != std::string::npos;
}

// In the shipped languages with a UTF-8 codeset (and in C/POSIX), every
// message is printed from the translations compiled into vlm_add: no run
// maps Qt. Qt is loaded only for what those cannot print exactly: a
// language not shipped, a codeset other than UTF-8, a locale name whose
// answer only Qt knows.
TEST_F(Startup, QtIsLoadedOnlyWhereTheCompiledTranslationsCannotPrint)
{
    struct run_case {
        const char *lang;
        std::vector<std::string> args;
        bool qt;
    };
    mkdir((root + "/dir.tester.1.idx").c_str(), 0755);  // a store that fails
    // A lock left by an ended process on a store whose name is not UTF-8:
    // the notice of its take-over names it.
    const std::string latin1_metric = "-metric=caf\xe9";
    write_file_bytes(store_file("caf\xe9", 1, ".lck"),
                     lock_record(unused_pid(), this_host(), this_boot_id(), time(nullptr)));
    const run_case cases[] = {
        {"C", {"-metric=m", "1"}, false},
        {"fr_FR.UTF-8", {"-metric=m", "-file=a.c", "2"}, false},
        {"en_US.UTF-8", {"-metric=m", "3"}, false},
        {"de_DE.UTF-8", {"-metric=m", "4"}, false},  // warned without Qt
        {"C", {"-metric=m", "x"}, false},            // a bad value
        {"C", {"-metric=dir", "1"}, false},          // a store error
        {"fr_FR.UTF-8", {"-metric=m"}, false},       // the usage text
        {"fr_FR.UTF-8", {"-metric=dir", "1"}, false},
        {"POSIX", {"-metric=m", "y"}, false},
        {"C.UTF-8", {"-metric=m", "y"}, false},
        {"en_GB.utf8", {"-metric=m", "y"}, false},
        {"xx_YY", {"-metric=m", "5"}, true},            // only Qt knows this locale's name
        {"de_DE.UTF-8", {"-metric=m", "x"}, true},      // a language not shipped
        {"fr_FR.ISO-8859-1", {"-metric=m", "x"}, true},  // not a UTF-8 codeset
        {"fr_FR", {"-metric=m", "x"}, true},
        {"fr_FR.UTF-8", {latin1_metric, "1"}, false},   // a name that is not UTF-8, printed as its bytes
    };
    for (const run_case &c : cases) {
        env["LC_ALL"] = c.lang;
        env["LD_DEBUG"] = "files";
        const process_result r = run(c.args);
        env.erase("LD_DEBUG");
        EXPECT_EQ(loaded_qt(r), c.qt) << c.lang << " " << c.args.front() << " " << c.args.back();
    }
    EXPECT_FALSE(file_exists(store_file("caf\xe9", 1, ".lck")));
    const std::string db = read_file_bytes(store_file("m", 1, ".vlm"));
    ASSERT_EQ(db.size(), 5 * 16u);
    EXPECT_EQ(word_at(db, 4 * 4 + 2), 5);
}

// Qt's application object takes its own arguments out of the vector: such a
// command line is read as Qt leaves it.
TEST_F(Startup, QtArgumentsAreTakenOutAsQtTakesThem)
{
    ASSERT_EQ(run({"-metric=m", "-qmljsdebugger=port:1", "5"}).err, "");
    ASSERT_EQ(run({"-metric=m", "--qmljsdebugger", "port:2", "6"}).err, "");
    const process_result last = run({"-metric=m", "7", "-qmljsdebugger"});  // no value: not Qt's
    EXPECT_EQ(last.err, "Error: value number 2 is invalid\n");
    const std::string db = read_file_bytes(store_file("m", 1, ".vlm"));
    ASSERT_EQ(db.size(), 2 * 16u);
    EXPECT_EQ(word_at(db, 2), 5);
    EXPECT_EQ(word_at(db, 4 + 2), 6);
}

// An installation whose printer library is gone still prints every message,
// in its source text.
TEST_F(Startup, MessagesWithoutThePrinterLibraryKeepTheirSourceText)
{
    const std::string install = make_temp_dir("vlm-install-");
    fs::create_directories(install + "/bin");
    fs::create_directories(install + "/lib/locale");
    fs::copy(VLM_ADD_PATH, install + "/bin/vlm_add");
    fs::copy(std::string(VLM_STAGE_DIR) + "/lib/locale", install + "/lib/locale", fs::copy_options::recursive);
    env["KESTALDIR"] = install;
    const std::string add = install + "/bin/vlm_add";
    EXPECT_EQ(run({"-metric=m", "1", "x"}, add).err, "Error: value number 2 is invalid\n");
    mkdir((root + "/dir.tester.1.idx").c_str(), 0755);
    EXPECT_EQ(run({"-metric=dir", "1"}, add).err, store_error("Unable to create VLM file"));
    EXPECT_EQ(run({"-metric=m", "1"}, add).err, "");
    remove_tree(install);
}

// The translation choice against Qt's translator, environment by
// environment: when the choice is certain, Qt agrees; when it is not, it
// says so. Each probe run makes the choice and then asks Qt.
class TranslationChoice : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = make_temp_dir("vlm-locale-");
        fs::copy(std::string(VLM_STAGE_DIR) + "/lib/locale", dir, fs::copy_options::recursive);
    }
    void TearDown() override { remove_tree(dir); }

    struct probe_answer {
        std::string choice, name, qt_name;
        bool loaded = false;
    };

    probe_answer probe(const env_map &env) const
    {
        const process_result r = run_process(LOCALE_PROBE_PATH, {LOCALE_PROBE_PATH, dir}, env);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        probe_answer a;
        int loaded = 0;
        char choice[16], name[64], qt_name[64];
        EXPECT_EQ(sscanf(r.out.c_str(), "%15s %63s %63s %d", choice, name, qt_name, &loaded), 4) << r.out;
        a.choice = choice;
        a.name = name;
        a.qt_name = qt_name;
        a.loaded = loaded != 0;
        return a;
    }

    // Checks agreement for every environment.
    void check_all(const std::vector<env_map> &envs) const
    {
        for (const env_map &env : envs) {
            std::string shown;
            for (const auto &[k, v] : env)
                shown += k + "=" + v + " ";
            const probe_answer a = probe(env);
            if (a.choice == "loads") {
                EXPECT_TRUE(a.loaded) << shown;
            } else if (a.choice == "missing") {
                EXPECT_FALSE(a.loaded) << shown;
                EXPECT_EQ(a.name, a.qt_name) << shown;
            } else {
                EXPECT_EQ(a.choice, "unsure") << shown;
            }
        }
    }
};

const char *const locale_values[] = {
    "", "C", "POSIX", "C.UTF-8", "C.utf8", "c", "C_US", "C.UTF-8@euro",
    "en", "en_US", "en_US.UTF-8", "en_GB.ISO-8859-1", "en_US@x", "EN_us", "en-US", "en_XX",
    "fr", "fr_FR", "fr_FR.UTF-8", "fr_FR@euro", "fr_FR.ISO-8859-15@euro", "fr_CA.UTF-8", "fr_BE", "fr_US",
    "de", "de_DE.UTF-8", "de_DE@euro", "de_AT", "xx", "xx_YY", "no", "no_NO",
    "nb_NO", "iw_IL", "he_IL", "in", "id_ID", "sr_RS@latin", "zh_TW.UTF-8", "pt_BR", "es_419", "fr_FR.UTF-8@x y",
};

// Where a value is placed: alone in LANG, or with the other variables that
// can change Qt's answer.
std::vector<env_map> placements(const char *value)
{
    return {
        {{"LANG", value}},
        {{"LC_ALL", value}, {"LANG", "de_DE.UTF-8"}},
        {{"LC_MESSAGES", value}, {"LANG", "en_US.UTF-8"}},
        {{"LANG", value}, {"LANGUAGE", "fr:de"}},
        {{"LANG", value}, {"LC_NUMERIC", "de_DE.UTF-8"}},
    };
}

TEST_F(TranslationChoice, AgreesWithQtForTheShippedTranslations)
{
    std::vector<env_map> envs;
    for (const char *value : locale_values)
        for (const env_map &env : placements(value))
            envs.push_back(env);
    ASSERT_GE(envs.size(), 200u);
    check_all(envs);
    // The common settings of build machines are decided without Qt.
    for (const char *value : {"", "C", "POSIX", "C.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8", "fr", "de_DE.UTF-8"}) {
        const probe_answer a = probe({{"LANG", value}});
        EXPECT_NE(a.choice, "unsure") << value;
    }
}

// Files beside the shipped ones that Qt's search may reach first, or that
// are not translations at all.
TEST_F(TranslationChoice, AgreesWithQtWhateverTheDirectoryHolds)
{
    const std::string french = read_file_bytes(dir + "/vlmadd_fr.qm");
    ASSERT_FALSE(french.empty());
    const std::vector<std::pair<std::string, std::function<void()>>> layouts = {
        {"empty directory", [&] { for (const auto &e : fs::directory_iterator(dir)) fs::remove(e.path()); }},
        {"catch-all vlmadd.qm", [&] { write_file_bytes(dir + "/vlmadd.qm", french); }},
        {"no suffix", [&] { write_file_bytes(dir + "/vlmadd_de", french); }},
        {"garbage", [&] { write_file_bytes(dir + "/vlmadd_fr_FR.qm", "not a translation"); }},
        {"truncated", [&] { write_file_bytes(dir + "/vlmadd_fr_CA.qm", french.substr(0, french.size() / 2)); }},
        {"directory", [&] { fs::create_directory(dir + "/vlmadd_de_DE.qm"); }},
        {"unreadable", [&] {
             write_file_bytes(dir + "/vlmadd_de.qm", french);
             chmod((dir + "/vlmadd_de.qm").c_str(), 0);
         }},
        {"empty C file", [&] { write_file_bytes(dir + "/vlmadd_C.qm", ""); }},
    };
    const char *const values[] = {"", "C", "C.UTF-8", "en_US.UTF-8", "fr", "fr_FR.UTF-8", "fr_CA",
                                  "de_DE.UTF-8", "de_AT", "xx_YY", "it_IT.UTF-8"};
    for (const auto &[what, make] : layouts) {
        SCOPED_TRACE(what);
        TearDown();
        SetUp();
        make();
        std::vector<env_map> envs;
        for (const char *value : values)
            envs.push_back({{"LANG", value}});
        check_all(envs);
    }
}

}  // namespace
