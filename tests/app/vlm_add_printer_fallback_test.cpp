// vlm_add without a usable printer library: a library file cut short,
// replaced or missing, or an address space too tight to load Qt in. Every
// message is then printed in its source text, the run ends with the status
// of a working installation, its lock is removed and its measure stored;
// the missing-translation warning and Qt's own arguments are handled as Qt
// would have handled them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <pwd.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <vector>

#include "add/printer_file_check.h"
#include "add/printer_protocol.h"
#include "tests/app/vlm_add_fixture.h"
#include "tests/support/lock_records.h"

namespace {

namespace fs = std::filesystem;

const std::string torn_tail_notice =
    store_error("DataBase file ended in a partial record; the partial record was cut off");
const std::string now_available = store_error("File is now available");

// A copy of the staged installation (bin/vlm_add and lib/) in a fresh
// directory the test owns, whose printer library the test may damage.
class InstallationCopy {
public:
    std::string dir;
    InstallationCopy()
    {
        dir = make_temp_dir("vlm-install-");
        fs::create_directories(dir + "/bin");
        fs::copy(VLM_ADD_PATH, dir + "/bin/vlm_add");
        fs::copy(std::string(VLM_STAGE_DIR) + "/lib", dir + "/lib", fs::copy_options::recursive);
    }
    ~InstallationCopy() { remove_tree(dir); }
    std::string add() const { return dir + "/bin/vlm_add"; }
    // The copy's printer library: the staged one's path below the copy.
    std::string printer() const
    {
        return dir + std::string(VLM_PRINTER_PATH).substr(std::string(VLM_STAGE_DIR).size());
    }
    // The copy's printer program.
    std::string program() const
    {
        return dir + std::string(VLM_PRINTER_PROGRAM_PATH).substr(std::string(VLM_STAGE_DIR).size());
    }
};

// The path of a shared library of this process other than the printer.
std::string c_library_path()
{
    Dl_info info = {};
    EXPECT_NE(dladdr(reinterpret_cast<void *>(&strlen), &info), 0);
    return info.dli_fname != nullptr ? info.dli_fname : "";
}

class PrinterFallback : public VlmAddTest {
protected:
    std::string db() const { return store_file("m", 1, ".vlm"); }
    std::string idx() const { return store_file("m", 1, ".idx"); }
    std::string lock() const { return store_file("m", 1, ".lck"); }
    std::string names() const { return store_file("m", 1, ".names"); }

    void fresh_root()
    {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    }

    // The values of the store's records, oldest first.
    std::vector<int32_t> stored_values() const { return first_values(read_file_bytes(db())); }

    // What the runs that print messages wrote, each on a fresh store with
    // the installation's add.
    struct message_runs {
        std::string bad, torn, stale, busy, catalogue;
    };

    // Runs the four runs that print messages in the locale given, checks
    // what they did to the store, and gives what they printed: a bad
    // command line; a torn tail, whose notice is printed while the lock is
    // held; a lock left by a process that has ended, taken over with a
    // notice; a lock the test holds, released after the in-use message.
    message_runs run_messages(const std::string &add, const char *lang)
    {
        env["LC_ALL"] = lang;
        message_runs out;
        const process_result bad = run({"-metric=m", "1", "x"}, add);
        EXPECT_EQ(bad.term_signal, 0);
        EXPECT_EQ(bad.exit_status, 1);
        out.bad = bad.err;

        fresh_root();
        EXPECT_EQ(run({"-metric=m", "1"}, add).err, "");
        write_file_bytes(db(), read_file_bytes(db()) + "\x01\x02\x03\x04\x05");
        const process_result torn = run({"-metric=m", "2"}, add);
        EXPECT_EQ(torn.term_signal, 0);
        EXPECT_EQ(torn.exit_status, 0);
        EXPECT_FALSE(file_exists(lock()));
        EXPECT_EQ(stored_values(), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(violations("m", 1), std::vector<std::string>());
        out.torn = torn.err;

        fresh_root();
        write_file_bytes(lock(), lock_record(unused_pid(), this_host(), this_boot_id(), time(nullptr)));
        const process_result stale = run({"-metric=m", "3"}, add);
        EXPECT_EQ(stale.term_signal, 0);
        EXPECT_EQ(stale.exit_status, 0);
        EXPECT_FALSE(file_exists(lock()));
        EXPECT_EQ(stored_values(), (std::vector<int32_t>{3}));
        out.stale = stale.err;

        // Every text of the in-use message names the lock file, in a line
        // of its own.
        fresh_root();
        write_file_bytes(lock(), "");
        std::vector<std::string> args = {add, "-metric=m", "4"};
        child_process child = spawn_process(add, args, env);
        EXPECT_TRUE(read_stderr_until(child, lock() + "\n"));
        EXPECT_EQ(remove(lock().c_str()), 0);
        const process_result busy = finish_process(child);
        EXPECT_EQ(busy.term_signal, 0);
        EXPECT_EQ(busy.exit_status, 0);
        EXPECT_FALSE(file_exists(lock()));
        EXPECT_EQ(stored_values(), (std::vector<int32_t>{4}));
        out.busy = busy.err;

        // A system error's text in a message: the names catalogue is a
        // directory when a new file is added.
        EXPECT_EQ(mkdir(names().c_str(), 0755), 0);
        const process_result catalogue = run({"-metric=m", "-file=new.c", "5"}, add);
        EXPECT_EQ(catalogue.exit_status, 0);
        EXPECT_EQ(stored_values(), (std::vector<int32_t>{4, 5}));
        out.catalogue = catalogue.err;
        env["LC_ALL"] = "C";
        return out;
    }

    // The runs that print messages, in a locale whose messages go through
    // the printer library (French in a codeset other than UTF-8): with the
    // library unusable, each message keeps its source text.
    void expect_source_texts(const std::string &add, const std::string &what)
    {
        SCOPED_TRACE(what);
        const message_runs r = run_messages(add, qt_road_french);
        EXPECT_EQ(r.bad, "Error: value number 2 is invalid\n");
        EXPECT_EQ(r.torn, torn_tail_notice);
        EXPECT_EQ(r.stale.rfind("Kestal - Velmora: Lock file " + lock() + " was left by process " +
                                    std::to_string(unused_pid()) + ", which has ended; the lock, ",
                                0),
                  0u)
            << r.stale;
        EXPECT_NE(r.stale.find(" s old, was taken over\n"), std::string::npos) << r.stale;
        EXPECT_EQ(r.busy, in_use_message(lock()) + now_available);
        EXPECT_EQ(r.catalogue, store_error("File new.c was not added to the names catalogue " + names() + " (" +
                                           strerror(EISDIR) + "); the measure is stored"));
    }

    // A French locale whose codeset is not UTF-8: vlm_add leaves its
    // messages to the printer library.
    static constexpr const char *qt_road_french = "fr_FR.ISO-8859-1";
};

// A text with its numbers taken out: a take-over notice names a process
// and an age that move from run to run.
std::string without_numbers(const std::string &text)
{
    return std::regex_replace(text, std::regex("[0-9]+"), "N");
}

// The working copy translates, so that a source text above shows the
// fallback and not a missing translation.
TEST_F(PrinterFallback, AWorkingCopyTranslates)
{
    InstallationCopy install;
    env["KESTALDIR"] = install.dir;
    env["LC_ALL"] = qt_road_french;
    const process_result r = run({"-metric=m", "1", "x"}, install.add());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err, "Error: value number 2 is invalid\n");
    EXPECT_NE(r.err.find("2"), std::string::npos) << r.err;
}

TEST_F(PrinterFallback, DamagedLibraryFilesGiveSourceTexts)
{
    const std::string library = read_file_bytes(VLM_PRINTER_PATH);
    uint64_t extent = 0;
    ASSERT_EQ(vlm_elf_load_extent(reinterpret_cast<const unsigned char *>(library.data()), library.size(), &extent),
              0);
    ASSERT_LT(extent, library.size());
    std::string flipped = library;
    flipped[extent / 2] = static_cast<char>(flipped[extent / 2] ^ 0x40);
    std::string garbage(library.size(), '\0');
    std::mt19937 random(7);
    for (char &c : garbage)
        c = static_cast<char>(random());
    const std::string c_library = c_library_path();
    ASSERT_FALSE(c_library.empty());

    struct damage_case {
        const char *what;
        std::function<void(const std::string &path)> damage;
    };
    const auto cut = [&](size_t size) {
        return [&library, size](const std::string &path) { write_file_bytes(path, library.substr(0, size)); };
    };
    const damage_case cases[] = {
        {"cut inside the ELF header", cut(40)},
        {"cut after the program headers", cut(1024)},
        {"cut inside the load segments", cut(extent / 2)},
        {"cut one byte before the end of the load segments", cut(extent - 1)},
        {"cut at the end of the load segments", cut(extent)},
        {"cut after the load segments", cut(extent + (library.size() - extent) / 2)},
        {"one byte short", cut(library.size() - 1)},
        {"empty", cut(0)},
        {"a byte of the load segments changed", [&](const std::string &p) { write_file_bytes(p, flipped); }},
        {"garbage of the same size", [&](const std::string &p) { write_file_bytes(p, garbage); }},
        {"an executable", [&](const std::string &p) { write_file_bytes(p, read_file_bytes("/bin/true")); }},
        {"another shared library", [&](const std::string &p) { write_file_bytes(p, read_file_bytes(c_library)); }},
        {"missing", [](const std::string &p) { fs::remove(p); }},
        {"a directory", [](const std::string &p) { fs::remove(p), fs::create_directory(p); }},
        {"a FIFO", [](const std::string &p) { fs::remove(p), mkfifo(p.c_str(), 0644); }},
        {"unreadable", [](const std::string &p) { chmod(p.c_str(), 0); }},
    };
    // In French with a UTF-8 codeset, the translations compiled into
    // vlm_add print every message: the library's state does not matter.
    const message_runs french = run_messages(VLM_ADD_PATH, "fr_FR.UTF-8");
    ASSERT_EQ(french.bad, "Erreur : la valeur num\xc3\xa9ro 2 est invalide\n");
    for (const damage_case &c : cases) {
        InstallationCopy install;
        c.damage(install.printer());
        env["KESTALDIR"] = install.dir;
        const message_runs direct = run_messages(install.add(), "fr_FR.UTF-8");
        EXPECT_EQ(direct.bad, french.bad) << c.what;
        EXPECT_EQ(direct.torn, french.torn) << c.what;
        EXPECT_EQ(without_numbers(direct.stale), without_numbers(french.stale)) << c.what;
        EXPECT_EQ(direct.busy, french.busy) << c.what;
        EXPECT_EQ(direct.catalogue, french.catalogue) << c.what;
        if (std::string(c.what) == "unreadable" && geteuid() == 0)
            continue;  // root reads it all the same
        expect_source_texts(install.add(), c.what);
    }
}

// The same runs printed from the compiled translations (a UTF-8 codeset)
// and by the printer library (another codeset, same language): the same
// bytes, in English and in French.
TEST_F(PrinterFallback, BothRoadsPrintTheSameBytes)
{
    const std::pair<const char *, const char *> locales[] = {{"en_US.UTF-8", "en_US.ISO-8859-1"},
                                                             {"fr_FR.UTF-8", qt_road_french}};
    for (const auto &[direct_locale, qt_locale] : locales) {
        SCOPED_TRACE(direct_locale);
        const message_runs direct = run_messages(VLM_ADD_PATH, direct_locale);
        const message_runs qt = run_messages(VLM_ADD_PATH, qt_locale);
        EXPECT_NE(direct.bad.find(" 2 "), std::string::npos) << direct.bad;
        EXPECT_EQ(direct.bad, qt.bad);
        EXPECT_EQ(direct.torn, qt.torn);
        EXPECT_EQ(without_numbers(direct.stale), without_numbers(qt.stale));
        EXPECT_EQ(direct.busy, qt.busy);
        // A system error's text is in the language of the locale's own
        // codeset, which differs between the two French locales (or is
        // English where one is not installed); English reads the same.
        if (std::string(direct_locale).rfind("en_", 0) == 0) {
            EXPECT_NE(direct.catalogue.find(strerror(EISDIR)), std::string::npos) << direct.catalogue;
            EXPECT_EQ(direct.catalogue, qt.catalogue);
        }
    }
}

// Messages that cannot be written (the standard error stream on a full
// disk), by either road: each run ends as it would have, the measures of
// the runs that print while holding the lock are stored and the lock is
// gone.
TEST_F(PrinterFallback, UnwritableMessagesChangeNoOutcome)
{
    const auto full_stderr = [] {
        const int fd = open("/dev/full", O_WRONLY);
        if (fd >= 0)
            dup2(fd, 2);
    };
    for (const char *lang : {"C", "fr_FR.UTF-8", qt_road_french}) {
        SCOPED_TRACE(lang);
        env["LC_ALL"] = lang;
        fresh_root();
        const process_result bad = run({"-metric=m", "1", "x"}, VLM_ADD_PATH, full_stderr);
        EXPECT_EQ(bad.term_signal, 0);
        EXPECT_EQ(bad.exit_status, 1);

        ASSERT_EQ(run({"-metric=m", "1"}).exit_status, 0);
        write_file_bytes(db(), read_file_bytes(db()) + "\x01\x02\x03\x04\x05");
        const process_result torn = run({"-metric=m", "2"}, VLM_ADD_PATH, full_stderr);
        EXPECT_EQ(torn.term_signal, 0);
        EXPECT_EQ(torn.exit_status, 0);
        EXPECT_EQ(stored_values(), (std::vector<int32_t>{1, 2}));

        write_file_bytes(lock(), lock_record(unused_pid(), this_host(), this_boot_id(), time(nullptr)));
        const process_result stale = run({"-metric=m", "3"}, VLM_ADD_PATH, full_stderr);
        EXPECT_EQ(stale.term_signal, 0);
        EXPECT_EQ(stale.exit_status, 0);
        EXPECT_FALSE(file_exists(lock()));
        EXPECT_EQ(stored_values(), (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(violations("m", 1), std::vector<std::string>());
    }
}

// A translation file other than the one the build shipped, here the French
// one with a letter of one translation changed: vlm_add cannot know its
// texts, so Qt prints them, and the change shows.
TEST_F(PrinterFallback, AnEditedTranslationIsPrintedByQt)
{
    InstallationCopy install;
    const std::string qm = install.dir + "/lib/locale/vlmadd_fr.qm";
    std::string bytes = read_file_bytes(qm);
    const std::u16string wanted = u"Erreur : la valeur";
    std::string utf16be;
    for (char16_t c : wanted)
        utf16be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xff)};
    const size_t at = bytes.find(utf16be);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1] = 'F';
    write_file_bytes(qm, bytes);
    env["KESTALDIR"] = install.dir;
    env["LC_ALL"] = "fr_FR.UTF-8";
    env["LD_DEBUG"] = "files";
    const process_result r = run({"-metric=m", "1", "x"}, install.add());
    env.erase("LD_DEBUG");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("file=libQt6Core.so"), std::string::npos);
    EXPECT_EQ(run({"-metric=m", "1", "x"}, install.add()).err, "Frreur : la valeur num\xc3\xa9ro 2 est invalide\n");
}

// Under address-space limits from too small to load Qt to enough for it,
// in steps finer than the range in which Qt's libraries fit but their
// constructors' first allocations do not: never a death, a message always
// printed, in French or in its source text, and the store's work done. The
// same from too small to start vlm_add at all upwards, for French printed
// from the compiled translations.
TEST_F(PrinterFallback, TightAddressSpaceLimitsNeverKill)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
    struct road {
        const char *lang;
        long from_kib, to_kib;
        bool loads_qt;
    };
    for (const road &r : {road{qt_road_french, 40000, 72000, true}, road{"fr_FR.UTF-8", 2000, 12000, false}}) {
        SCOPED_TRACE(r.lang);
        env["LC_ALL"] = r.lang;
        const std::string french = run({"-metric=m", "1", "x"}).err;
        ASSERT_NE(french, "Error: value number 2 is invalid\n");
        const std::string source = "Error: value number 2 is invalid\n";
        int translated = 0, fallen_back = 0, not_started = 0, out_of_memory = 0;
        for (long kib = r.from_kib; kib <= r.to_kib; kib += 100) {
            SCOPED_TRACE(kib);
            const auto limit = [kib] {
                const struct rlimit l = {static_cast<rlim_t>(kib) * 1024, static_cast<rlim_t>(kib) * 1024};
                setrlimit(RLIMIT_AS, &l);
            };
            const process_result bad = run({"-metric=m", "1", "x"}, VLM_ADD_PATH, limit);
            // Too tight to start at all: a dynamic program's loader exits
            // 127 when it cannot map the C library; a static program is
            // killed by the kernel when it cannot map the program, before
            // any of it runs, and then even --version dies the same death.
            if (bad.exit_status == 127) {
                ++not_started;
                continue;
            }
            if (bad.term_signal == SIGSEGV && run({"--version"}, VLM_ADD_PATH, limit).term_signal == SIGSEGV) {
                ASSERT_EQ(bad.err, "");
                ++not_started;
                continue;
            }
            ASSERT_EQ(bad.term_signal, 0);
            ASSERT_EQ(bad.exit_status, 1);
            ASSERT_TRUE(bad.err == french || bad.err == source) << bad.err;
            (bad.err == french ? translated : fallen_back)++;

            // The notice printed while the lock is held.
            fresh_root();
            ASSERT_EQ(run({"-metric=m", "1"}).err, "");
            write_file_bytes(db(), read_file_bytes(db()) + "\x01\x02\x03\x04\x05");
            const process_result torn = run({"-metric=m", "2"}, VLM_ADD_PATH, limit);
            ASSERT_EQ(torn.term_signal, 0);
            ASSERT_EQ(torn.exit_status, 0);
            ASSERT_NE(torn.err, "");
            ASSERT_FALSE(file_exists(lock()));
            // Just above the least vlm_add starts in, no allocation
            // succeeds: the store says so and keeps the measure out, and
            // the next add brings the store forward.
            if (stored_values() != std::vector<int32_t>{1, 2}) {
                ASSERT_FALSE(r.loads_qt) << torn.err;
                ASSERT_NE(torn.err.find("Unable to allocate memory"), std::string::npos) << torn.err;
                ASSERT_EQ(stored_values(), (std::vector<int32_t>{1}));
                ++out_of_memory;
                ASSERT_EQ(run({"-metric=m", "3"}).exit_status, 0);
                ASSERT_EQ(stored_values(), (std::vector<int32_t>{1, 3}));
                ASSERT_EQ(violations("m", 1), std::vector<std::string>());
            }
        }
        std::cout << r.lang << ": " << translated << " translated, " << fallen_back << " in source text, "
                  << not_started << " not started, " << out_of_memory << " stores out of memory\n";
        // The range reaches from too tight to enough: for the printer
        // library, too tight to load Qt; for the compiled translations, too
        // tight to start vlm_add at all.
        EXPECT_GT(translated, 0);
        EXPECT_GT(r.loads_qt ? fallen_back : not_started, 0);
    }
}

// Without the printer, the missing-translation warning is printed exactly
// when Qt's set-up prints it, with the same locale name, for environments
// whose answer the Qt-free choice leaves to Qt.
TEST_F(PrinterFallback, MissingTranslationWarningAsQtGivesIt)
{
    InstallationCopy broken;
    fs::remove(broken.printer());
    const std::vector<env_map> envs = {
        {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de"}},
        {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "de"}},
        {{"LANG", "de_AT"}, {"LANGUAGE", "de"}},
        {{"LANG", "de_AT"}, {"LANGUAGE", ":fr"}},
        {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}},
        {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "it"}},
        {{"LANG", "it_IT.UTF-8"}, {"LANGUAGE", "fr:it"}},
        {{"LANG", "de_DE"}, {"LC_NUMERIC", "fr_FR"}},
        {{"LC_MESSAGES", "es_ES.UTF-8"}, {"LC_NUMERIC", "C"}},
        {{"LANG", "xx_YY"}},
        {{"LANG", "EN_us"}},
        {{"LANG", "C.UTF-8@euro"}},
    };
    int warned = 0, quiet = 0;
    for (const env_map &locale : envs) {
        std::string shown;
        for (const auto &[k, v] : locale)
            shown += k + "=" + v + " ";
        env.erase("LC_ALL");
        for (const auto &[k, v] : locale)
            env[k] = v;
        env["KESTALDIR"] = VLM_STAGE_DIR;
        const process_result qt = run({"-metric=m", "1"});
        env["KESTALDIR"] = broken.dir;
        const process_result without = run({"-metric=m", "2"}, broken.add());
        EXPECT_EQ(without.exit_status, qt.exit_status) << shown;
        EXPECT_EQ(without.err, qt.err) << shown;
        (qt.err.empty() ? quiet : warned)++;
        for (const auto &[k, v] : locale)
            env.erase(k);
    }
    // Both answers occur above, and every measure is stored.
    EXPECT_GT(warned, 0);
    EXPECT_GT(quiet, 0);
    EXPECT_EQ(stored_values().size(), 2 * envs.size());
}

// Without the printer, Qt's own arguments are taken out of the command line
// as Qt takes them: the same output, status and store as with it.
TEST_F(PrinterFallback, QtArgumentsAreTakenOutWithoutQt)
{
    InstallationCopy broken;
    fs::remove(broken.printer());
    const std::vector<std::vector<std::string>> lines = {
        {"-metric=q", "5", "-qmljsdebugger=port:1"},
        {"--qmljsdebugger", "port:2", "-metric=q", "6"},
        {"-metric=q", "7", "-qmljsdebugger"},
        {"-metric=q", "-qmljsdebugger", "-metric=r", "8"},
        {"-metric=q", "---qmljsdebugger=x", "9"},
        {"-metric=q", "-qmljsdebugger=", "10"},
        {"-metric=q", "-qmljsdebuggerx=1", "11"},
        {"-metric=q", "-qmljsdebugger=a", "--qmljsdebugger", "b", "12", "13"},
        {"-qmljsdebugger=a", "-metric=q"},
    };
    const std::string qt_root = make_temp_dir("vlm-root-qt-");
    for (const std::vector<std::string> &line : lines) {
        std::string shown;
        for (const std::string &arg : line)
            shown += arg + " ";
        env["KESTALDIR"] = VLM_STAGE_DIR;
        env["OBRAN_VLM_ROOT"] = qt_root;
        const process_result qt = run(line);
        env["KESTALDIR"] = broken.dir;
        env["OBRAN_VLM_ROOT"] = root;
        const process_result without = run(line, broken.add());
        EXPECT_EQ(without.exit_status, qt.exit_status) << shown;
        EXPECT_EQ(without.err, qt.err) << shown;
    }
    for (const auto &[store, count] : {std::pair<const char *, size_t>{"q.tester.1", 1}, {"q.tester.2", 2},
                                        {"r.tester.1", 1}}) {
        for (const char *ending : {".vlm", ".idx"}) {
            const std::string name = std::string(store) + ending;
            EXPECT_EQ(file_exists(root + "/" + name), file_exists(qt_root + "/" + name)) << name;
            const std::string a = read_file_bytes(root + "/" + name), b = read_file_bytes(qt_root + "/" + name);
            ASSERT_EQ(a.size(), b.size()) << name;
            // Same keys, values and totals; only the time stamps, the first
            // word of each record, differ.
            const size_t record_words = std::string(ending) == ".vlm" ? 2 + 2 * count : 1;
            for (size_t w = 0; w < a.size() / 4; ++w) {
                if (record_words == 1 || w % record_words != 0) {
                    EXPECT_EQ(word_at(a, w), word_at(b, w)) << name << " word " << w;
                }
            }
        }
    }
    EXPECT_FALSE(directory_entries(root).empty());
    remove_tree(qt_root);
}

// A printer program that ends without an answer, answers nonsense, dies of
// a signal or cannot be started: every message in its source text. Whatever
// it is, it holds none of the store's files, its lock least of all.
TEST_F(PrinterFallback, APrinterProgramThatFailsGivesSourceTexts)
{
    InstallationCopy install;
    const std::string listing = install.dir + "/descriptors";
    const std::string fake[] = {
        "#!/bin/sh\nls -l /proc/$$/fd/ >> '" + listing + "'\nexit 0\n",
        "#!/bin/sh\nprintf 'no frame' >&3\n",
        "#!/bin/sh\nkill -SEGV $$\n",
    };
    for (const std::string &script : fake) {
        write_file_bytes(install.program(), script);
        ASSERT_EQ(chmod(install.program().c_str(), 0755), 0);
        expect_source_texts(install.add(), script);
    }
    ASSERT_EQ(chmod(install.program().c_str(), 0644), 0);
    expect_source_texts(install.add(), "a program that cannot be run");
    const std::string descriptors = read_file_bytes(listing);
    EXPECT_NE(descriptors.find("socket:"), std::string::npos) << descriptors;
    EXPECT_EQ(descriptors.find(root), std::string::npos) << descriptors;
}

// The program started for a message ends with the run that started it: no
// process of the run is left when it is over.
TEST_F(PrinterFallback, ThePrinterProgramEndsWithItsRun)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    env["LC_ALL"] = qt_road_french;
    const process_result r = run({"-metric=m", "1", "x"});
    errno = 0;
    const pid_t left = waitpid(-1, nullptr, WNOHANG);
    const int wait_error = errno;
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err, "Error: value number 2 is invalid\n");  // printed by the program, in French
    EXPECT_EQ(left, -1);
    EXPECT_EQ(wait_error, ECHILD);
}

// The printer program asked directly: the login name as this process's
// user database gives it, and the stream ended on a request it does not
// know, so that no asker waits for an answer that never comes.
TEST(PrinterProgram, AnswersTheLoginNameAndEndsOnAnUnknownRequest)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    char path[] = VLM_PRINTER_PROGRAM_PATH;
    char three[] = "3";
    char *argv[] = {path, three, nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, path, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);

    vlm_text_out out;
    vlm_wire_begin(&out, VLM_WIRE_NAME);
    ASSERT_EQ(vlm_wire_send(fds[0], &out), 0);
    char *frame = nullptr;
    size_t size = 0;
    ASSERT_EQ(vlm_wire_receive(fds[0], &frame, &size), 0);
    vlm_wire_in in = {frame + 1, frame + size, false};
    const uint8_t found = vlm_wire_get_byte(&in);
    const std::string name = vlm_wire_get_string(&in);
    EXPECT_EQ(frame[0], VLM_WIRE_NAME);
    free(frame);
    const struct passwd *entry = getpwuid(geteuid());
    EXPECT_EQ(found, entry != nullptr ? 1 : 0);
    EXPECT_EQ(name, entry != nullptr ? entry->pw_name : "");

    vlm_wire_begin(&out, 'Z');
    ASSERT_EQ(vlm_wire_send(fds[0], &out), 0);
    EXPECT_EQ(vlm_wire_receive(fds[0], &frame, &size), 1);
    vlm_text_free(&out);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The login name, with the system's switch and user files replaced in a
// mount namespace of the run's own (as root, or where the test may make
// one): read from the user file where the switch file puts files first,
// else asked of the printer program, which gives the user database's
// answer; with neither, the run cannot name its store and says so, as it
// does for a user the database does not know.
TEST_F(PrinterFallback, TheLoginNameComesFromFilesFirstElseTheUserDatabase)
{
    if (run({"-m", "true"}, "/usr/bin/unshare").exit_status != 0)
        GTEST_SKIP() << "no mount namespace may be made here";
    const struct passwd *entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    const std::string database_name = entry->pw_name;
    const std::string files = root + "-files";
    ASSERT_EQ(mkdir(files.c_str(), 0755), 0);
    const std::string own_line = "files-name:x:" + std::to_string(geteuid()) + ":0::/:/bin/sh\n";
    struct row {
        const char *what;
        std::string nsswitch, passwd, expected_user;
        bool with_program;
    };
    const row rows[] = {
        {"files first, read without the program", "passwd: files systemd\n", own_line, "files-name", false},
        {"another source first", "passwd: systemd files\n", "", database_name, true},
        {"another source first, no program", "passwd: systemd files\n", "", "", false},
    };
    env.erase("OBRAN_VLM_USER");
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        InstallationCopy install;
        env["KESTALDIR"] = install.dir;
        write_file_bytes(files + "/nsswitch.conf", r.nsswitch);
        if (!r.with_program)
            fs::remove(install.program());
        // A user file only where the row gives one: else the system's.
        std::string script = "mount --bind \"$1/nsswitch.conf\" /etc/nsswitch.conf && ";
        if (!r.passwd.empty()) {
            write_file_bytes(files + "/passwd", r.passwd);
            script += "mount --bind \"$1/passwd\" /etc/passwd && ";
        }
        script += "exec \"$2\" -metric=m 7";
        const process_result added = run({"-m", "/bin/sh", "-c", script, "sh", files, install.add()},
                                         "/usr/bin/unshare");
        if (r.expected_user.empty()) {
            EXPECT_EQ(added.exit_status, 0);  // the store's errors end an add with 0
            EXPECT_EQ(added.err, store_error("Unable to get User name\n"));
            EXPECT_TRUE(directory_entries(root).empty());
        } else {
            EXPECT_EQ(added.err, "");
            EXPECT_EQ(added.exit_status, 0);
            EXPECT_TRUE(file_exists(store_file("m", 1, ".vlm", r.expected_user)));
        }
        fresh_root();
    }
    remove_tree(files);
}

}  // namespace
