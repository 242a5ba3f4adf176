// The key table beside a store, as vlm_dump --check and --repair judge it,
// under many concurrent adds of names that share keys, and with the add
// killed, stopped or failing at each of its calls on the table (and on the
// index and the catalogue on the way).
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/coding.h"
#include "store/key_table_format.h"
#include "tests/app/vlm_add_fixture.h"

namespace {

const std::string nb = "locale/nb/LC_MESSAGES/shadow.mo";
const std::string nn = "locale/nn/LC_MESSAGES/shadow.mo";

// Groups of at least min_size generated names "src/fNNNNN.c" that share a
// key, n groups, each cut to max_size names.
std::vector<std::vector<std::string>> shared_key_groups(size_t n, size_t min_size, size_t max_size)
{
    std::map<uint32_t, std::vector<std::string>> by_key;
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        snprintf(name, sizeof name, "src/f%05d.c", i);
        by_key[key_of(name)].push_back(name);
    }
    std::vector<std::vector<std::string>> groups;
    for (auto &kv : by_key) {
        if (kv.second.size() < min_size)
            continue;
        kv.second.resize(std::min(kv.second.size(), max_size));
        groups.push_back(kv.second);
        if (groups.size() == n)
            break;
    }
    return groups;
}

// How often needle occurs in text.
size_t occurrences(const std::string &text, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// The start of the warning an add gives for a further name of a known key.
std::string further_name_warning(const std::string &name)
{
    return "Warning: file " + name + " has the same file key ";
}

class KeyTable : public VlmAddTest {
protected:
    std::string keys() const { return store_file("m", 1, ".keys"); }
    std::string names() const { return store_file("m", 1, ".names"); }
    std::string index() const { return store_file("m", 1, ".idx"); }
    std::string db() const { return store_file("m", 1, ".vlm"); }
    std::string lock() const { return store_file("m", 1, ".lck"); }

    process_result add(const std::string &name, int value, const std::string &program = VLM_ADD_PATH)
    {
        return run({"-metric=m", "-file=" + name, std::to_string(value)}, program);
    }
    process_result check() { return run({"-metric=m", "--check"}, VLM_DUMP_PATH); }
    process_result repair() { return run({"-metric=m", "--repair"}, VLM_DUMP_PATH); }

    // The --check line of a table that does not agree with the index.
    std::string disagreeing_line() const
    {
        return "Warning: the key table " + keys() + " does not agree with the index; the next vlm_add rebuilds it\n";
    }

    // The names of the catalogue's lines, in order.
    std::vector<std::string> catalogue() const
    {
        std::vector<std::string> out;
        const std::string bytes = read_file_bytes(names());
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t end = bytes.find('\n', at);
            const std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const size_t tab = line.find('\t');
            out.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return out;
    }

    std::vector<std::array<int32_t, 3>> records() const { return one_value_records(); }

    // The sum of each key's latest value, as the last record's total must be.
    static int32_t merged_total(const std::vector<std::array<int32_t, 3>> &stored)
    {
        std::map<int32_t, int32_t> latest;
        for (const auto &r : stored)
            latest[r[0]] = r[1];
        uint32_t sum = 0;
        for (const auto &kv : latest)
            sum += static_cast<uint32_t>(kv.second);
        return static_cast<int32_t>(sum);
    }
};

// --check says nothing of a table that agrees, is missing or is merely
// behind the index (a run killed between a slot and its header among them);
// of one that does not agree it says so in one warning line, its status
// unchanged; --repair removes that one, and the next add rebuilds it.
TEST_F(KeyTable, CheckWarnsOfATableThatDoesNotAgreeAndRepairRemovesIt)
{
    struct table_case {
        const char *what;
        std::function<void()> apply;
        bool disagrees;
    };
    const table_case cases[] = {
        {"as the adds left it", [] {}, false},
        {"missing", [this] { ASSERT_EQ(unlink(keys().c_str()), 0); }, false},
        {"an older copy: behind the index and the catalogue",
         [this] {
             const std::string copy = read_file_bytes(keys());
             ASSERT_EQ(add("late.c", 3).exit_status, 0);
             write_file_bytes(keys(), copy);
         },
         false},
        {"killed between a new key's slot and its header",
         [this] {
             env["VLM_FAULT"] = "pwrite@.keys:2:kill-after";
             const process_result r = add("late.c", 3, VLM_ADD_FAULTY_PATH);
             env.erase("VLM_FAULT");
             ASSERT_EQ(r.term_signal, SIGKILL);
             ASSERT_EQ(unlink(lock().c_str()), 0);
         },
         false},
        {"a slot's byte changed",
         [this] {
             std::string bytes = read_file_bytes(keys());
             // Every slot, used or empty, is covered by its check.
             for (size_t at = VLM_KEYS_HEADER_SIZE + 5; at < bytes.size(); at += VLM_KEYS_SLOT_SIZE)
                 bytes[at] = static_cast<char>(bytes[at] ^ 0x21);
             write_file_bytes(keys(), bytes);
         },
         true},
        {"a header byte changed",
         [this] {
             std::string bytes = read_file_bytes(keys());
             bytes[VLM_KEYS_INDEX_LENGTH_AT] = static_cast<char>(bytes[VLM_KEYS_INDEX_LENGTH_AT] ^ 0x08);
             write_file_bytes(keys(), bytes);
         },
         true},
        // The table of the index that was there: none of this one's, as
        // after an index made anew by hand; the next add replaces it.
        {"the index put back by a copy renamed over it",
         [this] {
             const std::string copy = root + "/copy";
             write_file_bytes(copy, read_file_bytes(index()));
             ASSERT_EQ(rename(copy.c_str(), index().c_str()), 0);
         },
         false},
        // The same file rewritten by hand with two entries swapped: its
        // inode is the table's, its keys are not, as for an index made
        // anew that got the old inode number back.
        {"the index rewritten in place with two entries swapped",
         [this] {
             std::string bytes = read_file_bytes(index());
             ASSERT_GE(bytes.size(), 16u);
             std::swap_ranges(bytes.begin(), bytes.begin() + 8, bytes.begin() + 8);
             const int fd = open(index().c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
             close(fd);
         },
         false},
        {"linked under a second name",
         [this] { ASSERT_EQ(link(keys().c_str(), (root + "/linked").c_str()), 0); }, true},
    };
    std::string sound;  // --check of the store as the adds left it
    for (const table_case &c : cases) {
        SCOPED_TRACE(c.what);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        for (const std::string &name : {std::string("a.c"), nb, std::string("b.c"), nn})
            ASSERT_EQ(add(name, 7).exit_status, 0);
        ASSERT_TRUE(file_exists(keys()));
        if (sound.empty())
            sound = check().out;
        c.apply();
        const std::string table_before = read_file_bytes(keys());

        const process_result checked = check();
        EXPECT_EQ(checked.exit_status, 0) << checked.out;
        EXPECT_EQ(checked.err, "");
        // The line comes right before the summary; the rest is as before.
        const size_t summary = sound.rfind("Store ");
        ASSERT_NE(summary, std::string::npos);
        std::string expected = sound;
        if (c.disagrees)
            expected.insert(summary, disagreeing_line());
        if (std::string(c.what).find("older copy") != std::string::npos ||
            std::string(c.what).find("killed") != std::string::npos)
            EXPECT_EQ(checked.out.find("key table"), std::string::npos) << checked.out;
        else
            EXPECT_EQ(checked.out, expected);
        // The check wrote nothing.
        EXPECT_EQ(read_file_bytes(keys()), table_before);

        const process_result repaired = repair();
        EXPECT_EQ(repaired.exit_status, 0) << repaired.out;
        const std::string removed_line = "Removed the key table " + keys() +
                                         ": it did not agree with the index; the next vlm_add rebuilds it\n";
        if (c.disagrees) {
            EXPECT_EQ(repaired.out, removed_line);
            EXPECT_FALSE(file_exists(keys()));
        } else {
            EXPECT_EQ(repaired.out.find("key table"), std::string::npos) << repaired.out;
            EXPECT_EQ(read_file_bytes(keys()), table_before);
        }
        EXPECT_EQ(check().out.find("key table"), std::string::npos);

        // The next add of a known further name: no second warning, and a
        // table that agrees again.
        const process_result again = add(nn, 9);
        EXPECT_EQ(again.err, "");
        EXPECT_TRUE(file_exists(keys()));
        const process_result after = check();
        EXPECT_EQ(after.exit_status, 0);
        EXPECT_EQ(after.out.find("key table"), std::string::npos) << after.out;
        const std::vector<std::string> listed = catalogue();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), nn), 1);
        unlink((root + "/linked").c_str());
    }
}

// A foreign writer copies another store's index and database over this
// store's files in place (the same inodes, the same lengths, other keys)
// and sets the index's modification time back to the stamp the table
// records, to the nanosecond. The table's end keys give the forgery away:
// the next add of a key of the new index finds its entry (no second entry
// for it), and the store and the table are sound afterwards.
TEST_F(KeyTable, IndexRewrittenInPlaceUnderAForgedStampIsNotTrusted)
{
    const std::vector<std::string> theirs = {"a.c", "b.c", "c.c", "d.c"};
    const std::vector<std::string> ours = {"e.c", "f.c", "g.c", "h.c"};
    // The other store's files, as its adds left them.
    for (const std::string &name : theirs)
        ASSERT_EQ(add(name, 10).exit_status, 0);
    const std::string their_index = read_file_bytes(index()), their_db = read_file_bytes(db());
    remove_tree(root);
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    for (const std::string &name : ours)
        ASSERT_EQ(add(name, 20).exit_status, 0);
    ASSERT_EQ(read_file_bytes(index()).size(), their_index.size());
    ASSERT_EQ(read_file_bytes(db()).size(), their_db.size());
    struct stat before;
    ASSERT_EQ(stat(index().c_str(), &before), 0);

    write_file_bytes(index(), their_index);
    write_file_bytes(db(), their_db);
    const struct timespec forged[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, index().c_str(), forged, 0), 0);
    struct stat after;
    ASSERT_EQ(stat(index().c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    for (const std::string &name : {std::string("b.c"), std::string("d.c"), std::string("a.c")}) {
        const process_result r = add(name, 30);
        EXPECT_EQ(r.exit_status, 0) << name;
        EXPECT_EQ(r.err, "") << name;
    }
    // One entry per key, each at its latest record: no second entry.
    const std::string entries = read_file_bytes(index());
    EXPECT_EQ(entries.size(), their_index.size());
    std::set<int32_t> keys;
    for (size_t at = 0; at + 8 <= entries.size(); at += 8)
        keys.insert(word_at(entries, at / 4));
    std::set<int32_t> expected;
    for (const std::string &name : theirs)
        expected.insert(static_cast<int32_t>(key_of(name)));
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
    const auto stored = records();
    ASSERT_EQ(stored.size(), theirs.size() + 3);
    EXPECT_EQ(stored.back()[2], 30 + 30 + 30 + 10);
    const process_result checked = check();
    EXPECT_EQ(checked.exit_status, 0) << checked.out;
    EXPECT_EQ(checked.out.find("key table"), std::string::npos) << checked.out;
}

// A key table of the older version (an 80-byte header without the end
// keys) beside a store: --check says nothing of it, the next add writes it
// afresh in this version, and the store answers as before.
TEST_F(KeyTable, OlderTableIsRebuiltOnceAndNeverCalledDamaged)
{
    for (const std::string &name : {std::string("a.c"), nb, std::string("b.c"), nn})
        ASSERT_EQ(add(name, 7).exit_status, 0);
    const std::string sound = check().out;
    // The same table as the older version wrote it: the header's first 72
    // bytes, version 1, its check over them, then the slots.
    const std::string current = read_file_bytes(keys());
    ASSERT_GT(current.size(), size_t(VLM_KEYS_HEADER_SIZE));
    std::string older = current.substr(0, VLM_KEYS_FIRST_KEY_AT) + std::string(8, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(&older[0]);
    vlm_put_le32(bytes + VLM_KEYS_VERSION_AT, VLM_KEYS_OLDER_VERSION);
    vlm_put_le64(bytes + VLM_KEYS_FIRST_KEY_AT, vlm_keys_check_hash(bytes, VLM_KEYS_FIRST_KEY_AT));
    older += current.substr(VLM_KEYS_HEADER_SIZE);
    write_file_bytes(keys(), older);

    const process_result checked = check();
    EXPECT_EQ(checked.exit_status, 0);
    EXPECT_EQ(checked.out, sound);
    EXPECT_EQ(read_file_bytes(keys()), older);

    // A known further name: the rebuilt table knows it, so no warning.
    const process_result again = add(nn, 9);
    EXPECT_EQ(again.exit_status, 0);
    EXPECT_EQ(again.err, "");
    const std::string rebuilt = read_file_bytes(keys());
    ASSERT_GE(rebuilt.size(), size_t(VLM_KEYS_HEADER_SIZE));
    EXPECT_EQ(vlm_get_le32(reinterpret_cast<const unsigned char *>(rebuilt.data()) + VLM_KEYS_VERSION_AT),
              uint32_t(VLM_KEYS_VERSION));
    EXPECT_EQ(check().out.find("key table"), std::string::npos);
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
    const std::vector<std::string> listed = catalogue();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), nn), 1);
}

// Sixteen writers at once, each adding several names of several groups of
// names that share a key (a group's names spread over the writers; new keys
// and further names of known keys racing), each name twice: every name is
// catalogued once, each further name is warned of exactly once over all the
// runs, the check is clean and the totals are those of merged keys.
TEST_F(KeyTable, ConcurrentAddsOfSharedKeysWarnOnceAndLoseNoName)
{
    std::vector<std::vector<std::string>> groups = shared_key_groups(6, 4, 5);
    ASSERT_EQ(groups.size(), 6u);
    groups.push_back({nb, nn});
    std::vector<std::string> all;
    for (const auto &g : groups)
        all.insert(all.end(), g.begin(), g.end());
    for (int i = 0; i < 16; ++i)
        all.push_back("solo/" + std::to_string(i) + ".c");
    // Each group's names go to different writers: name i of the list to
    // writer i % 16; each writer adds its names, then adds them again.
    const int writers = 16;
    std::vector<std::vector<std::string>> work(writers);
    int value = 1;
    for (size_t i = 0; i < all.size(); ++i)
        for (int round = 0; round < 2; ++round) {
            std::vector<std::string> &w = work[i % writers];
            w.push_back(all[i]);
            w.push_back(std::to_string(value++));
        }
    std::vector<child_process> children;
    const std::string script =
        "add=$1; shift; while [ $# -gt 0 ]; do \"$add\" -metric=m \"-file=$1\" \"$2\" || exit 1; shift 2; done";
    for (const auto &w : work) {
        std::vector<std::string> args = {"/bin/sh", "-c", script, "sh", VLM_ADD_PATH};
        args.insert(args.end(), w.begin(), w.end());
        children.push_back(spawn_process("/bin/sh", args, env));
    }
    std::string errors;
    for (child_process &child : children) {
        const process_result r = finish_process(child);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        errors += r.err;
    }
    EXPECT_FALSE(file_exists(lock()));

    const process_result checked = check();
    EXPECT_EQ(checked.exit_status, 0) << checked.out;
    EXPECT_EQ(checked.out.find("key table"), std::string::npos) << checked.out;
    EXPECT_TRUE(violations("m", 1).empty());

    // Every name once; the first name of a key is never warned of, every
    // further one exactly once.
    const std::vector<std::string> listed = catalogue();
    EXPECT_EQ(listed.size(), all.size());
    std::set<uint32_t> keys_seen;
    size_t warned = 0;
    for (const std::string &name : listed) {
        EXPECT_EQ(std::count(all.begin(), all.end(), name), 1) << name;
        const bool first_of_key = keys_seen.insert(key_of(name)).second;
        EXPECT_EQ(occurrences(errors, further_name_warning(name)), first_of_key ? 0u : 1u) << name;
        warned += first_of_key ? 0 : 1;
    }
    for (const std::string &name : all)
        EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << name;
    EXPECT_EQ(warned, all.size() - keys_seen.size());
    // Nothing but those warnings, and the notices of runs that waited for
    // the lock, on the standard error streams.
    std::string others;
    for (size_t at = 0; at < errors.size();) {
        const size_t end = errors.find('\n', at);
        const std::string line = errors.substr(at, end - at);
        at = end == std::string::npos ? errors.size() : end + 1;
        if (line.find("Warning: file ") == std::string::npos && line.find("in use") == std::string::npos &&
            line.find("Please break") == std::string::npos && line.find("or wait until") == std::string::npos &&
            line.find("or remove file: " + lock()) == std::string::npos &&
            line.find("File is now available") == std::string::npos)
            others += line + "\n";
    }
    EXPECT_EQ(others, "");

    // One record per add, one key per group, and the totals those of the
    // merged keys: the latest value of each key, whichever name gave it.
    const auto stored = records();
    ASSERT_EQ(stored.size(), 2 * all.size());
    std::set<int32_t> stored_keys;
    for (const auto &r : stored)
        stored_keys.insert(r[0]);
    EXPECT_EQ(stored_keys.size(), keys_seen.size());
    EXPECT_EQ(stored.back()[2], merged_total(stored));
}

// An add of each kind, on a store prepared for it once and put back, bytes
// and index time, before each run: the index keeps its identity and the
// time the table's stamp names, so each run takes the same path.
struct add_case {
    const char *what;
    std::vector<std::string> before;  // names added first, in order
    std::string name;                 // the add under test
    bool further;                     // a further name of a known key
};

std::vector<add_case> add_cases()
{
    std::vector<std::string> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back("g" + std::to_string(i) + ".c");
    return {
        {"a new key", {"a.c", nb}, "new.c", false},
        {"a further name of a known key", {"a.c", nb}, nn, true},
        {"a known name of a known key", {"a.c", nb, nn}, nb, false},
        // Eight keys fill sixteen slots to half load: the ninth grows the table.
        {"a new key past half load", eight, "g8.c", false},
    };
}

class KeyTableFaults : public KeyTable {
protected:
    std::map<std::string, std::string> saved;  // file name in the root -> bytes
    struct timespec index_time[2] = {};

    void prepare(const add_case &c)
    {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        std::set<uint32_t> keys_before;
        for (const std::string &name : c.before) {
            ASSERT_EQ(add(name, 10).exit_status, 0);
            keys_before.insert(key_of(name));
        }
        // The cases rest on which keys are new.
        ASSERT_EQ(keys_before.count(key_of(c.name)) == 0,
                  std::string(c.what).find("new key") != std::string::npos);
        saved.clear();
        for (const std::string &entry : directory_entries(root))
            saved[entry] = read_file_bytes(root + "/" + entry);
        ASSERT_TRUE(saved.count(".") == 0 && saved.count("m.tester.1.keys") == 1);
        struct stat st;
        ASSERT_EQ(stat(index().c_str(), &st), 0);
        index_time[0].tv_nsec = UTIME_OMIT;
        index_time[1] = st.st_mtim;
    }

    void restore()
    {
        for (const std::string &entry : directory_entries(root))
            if (saved.count(entry) == 0)
                unlink((root + "/" + entry).c_str());
        for (const auto &file : saved)
            write_file_bytes(root + "/" + file.first, file.second);
        ASSERT_EQ(utimensat(AT_FDCWD, index().c_str(), index_time, 0), 0);
    }

    // After a run of the add under test that ended as it did (its standard
    // error stream err): a plain add of another name, then the check, the
    // catalogue, the records, and the name added again. records_before is
    // the number of records before the run.
    void expect_store_whole(const add_case &c, const std::string &err, size_t records_before,
                            const std::string &where)
    {
        SCOPED_TRACE(where);
        const process_result plain = add("after.c", 60);
        EXPECT_EQ(plain.exit_status, 0);
        EXPECT_EQ(plain.err, "");
        const process_result checked = check();
        EXPECT_EQ(checked.exit_status, 0) << checked.out;
        EXPECT_EQ(checked.out.find("key table"), std::string::npos) << checked.out;
        EXPECT_TRUE(violations("m", 1).empty());
        // Whole records: the run's own either there or not.
        const auto stored = records();
        EXPECT_TRUE(stored.size() == records_before + 1 || stored.size() == records_before + 2) << stored.size();
        EXPECT_EQ(stored.back()[0], static_cast<int32_t>(key_of("after.c")));
        // No name lost, none twice; the run's own at most once.
        const std::vector<std::string> listed = catalogue();
        for (const std::string &name : c.before)
            EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << name;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), "after.c"), 1);
        const long own = std::count(listed.begin(), listed.end(), c.name);
        EXPECT_LE(own, 1);
        // The name of a known key added again: a further name not yet
        // catalogued is told of now, once; one catalogued never again. (A
        // new key's name written by a run killed before its record gets a
        // second line when another name came in between: the catalogue's
        // append looks at its last line only.)
        if (std::string(c.what).find("new key") != std::string::npos)
            return;
        const process_result again = add(c.name, 70);
        EXPECT_EQ(again.exit_status, 0);
        const size_t told_before = occurrences(err, further_name_warning(c.name));
        const size_t told_again = occurrences(again.err, further_name_warning(c.name));
        EXPECT_LE(told_before, 1u);
        EXPECT_EQ(told_again, c.further && own == 0 ? 1u : 0u) << again.err;
        EXPECT_EQ(again.err.size(), told_again == 0 ? 0u : again.err.find('\n') + 1) << again.err;
        const std::vector<std::string> after = catalogue();
        EXPECT_EQ(std::count(after.begin(), after.end(), c.name), 1);
        EXPECT_EQ(check().out.find("key table"), std::string::npos);
    }
};

// The calls a run makes on the key table, and on the index and the
// catalogue on its way.
const char *const table_calls[] = {"open@.keys", "pread@.keys", "pwrite@.keys", "close@.keys", "rename@.keys"};
const char *const calls_on_the_way[] = {"pread@.idx",  "fwrite@.idx", "fflush@.idx", "fclose@.idx",
                                        "futimens@.idx", "ftruncate@.idx", "open@.names", "pread@.names",
                                        "close@.names"};

// The add killed right before or right after each of those calls: the next
// add and the check find the store whole, the table agreeing, no name lost,
// and a further name told of at most once more.
TEST_F(KeyTableFaults, AddKilledBeforeOrAfterAnyCallOfTheTableUpdate)
{
    std::vector<std::string> selectors(std::begin(table_calls), std::end(table_calls));
    selectors.insert(selectors.end(), std::begin(calls_on_the_way), std::end(calls_on_the_way));
    for (const add_case &c : add_cases()) {
        SCOPED_TRACE(c.what);
        prepare(c);
        const size_t records_before = c.before.size();
        std::map<std::string, int> kills;  // per selector
        int total = 0;
        for (const std::string &selector : selectors) {
            for (const char *when : {"kill", "kill-after"}) {
                for (int k = 1; k < 200; ++k) {
                    restore();
                    const std::string fault = selector + ":" + std::to_string(k) + ":" + when;
                    env["VLM_FAULT"] = fault;
                    const process_result r = add(c.name, 50, VLM_ADD_FAULTY_PATH);
                    env.erase("VLM_FAULT");
                    if (r.term_signal != SIGKILL) {
                        // The run makes fewer such calls: it ran whole.
                        EXPECT_EQ(r.exit_status, 0) << fault;
                        break;
                    }
                    ++kills[selector];
                    ++total;
                    ASSERT_EQ(unlink(lock().c_str()), 0) << fault;
                    expect_store_whole(c, r.err, records_before, fault);
                }
            }
        }
        // Every run reaches the table.
        EXPECT_GT(kills["open@.keys"], 0);
        EXPECT_GT(kills["pread@.keys"], 0);
        std::cout << c.what << ": runs killed: " << total;
        for (const auto &kv : kills)
            std::cout << ", " << kv.first << " " << kv.second;
        std::cout << "\n";
    }
}

// A table call that fails (EIO, or ENOSPC for a write): the add stores its
// measure as ever, and the table agrees with the index afterwards, or the
// next add rebuilds it.
TEST_F(KeyTableFaults, FailingTableCallsLeaveTheMeasureStored)
{
    const std::string log = root + ".log";
    const char *const failing[] = {"open@.keys", "pread@.keys", "pwrite@.keys", "close@.keys", "rename@.keys",
                                   "futimens@.idx"};
    for (const add_case &c : add_cases()) {
        SCOPED_TRACE(c.what);
        prepare(c);
        int failed_runs = 0;
        for (const char *selector : failing) {
            for (const char *error : {"EIO", "ENOSPC"}) {
                for (int k = 1; k < 200; ++k) {
                    restore();
                    unlink(log.c_str());
                    const std::string fault = std::string(selector) + ":" + std::to_string(k) + ":" + error;
                    env["VLM_FAULT"] = fault;
                    env["VLM_FAULT_LOG"] = log;
                    const process_result r = add(c.name, 50, VLM_ADD_FAULTY_PATH);
                    env.erase("VLM_FAULT");
                    env.erase("VLM_FAULT_LOG");
                    if (!file_exists(log))
                        break;  // no such call left to fail
                    ++failed_runs;
                    SCOPED_TRACE(fault);
                    EXPECT_EQ(r.exit_status, 0);
                    // Nothing but a further name's warning: the table is a cache.
                    EXPECT_EQ(r.err.size(), r.err.empty() ? 0u : r.err.find('\n') + 1) << r.err;
                    if (!r.err.empty()) {
                        EXPECT_TRUE(c.further && occurrences(r.err, further_name_warning(c.name)) == 1) << r.err;
                    }
                    const auto stored = records();
                    ASSERT_EQ(stored.size(), c.before.size() + 1);
                    EXPECT_EQ(stored.back()[0], static_cast<int32_t>(key_of(c.name)));
                    EXPECT_EQ(stored.back()[1], 50);
                    EXPECT_FALSE(file_exists(lock()));
                    expect_store_whole(c, r.err, c.before.size(), fault);
                }
            }
        }
        EXPECT_GT(failed_runs, 0);
        std::cout << c.what << ": runs with a failing call: " << failed_runs << "\n";
    }
    unlink(log.c_str());
}

// A check made while an add stands still in the middle of its table update
// (stopped before each write of the table, and before the rename of a table
// rebuilt for an index the add has just rebuilt) reports no table fault;
// the add then ends as ever.
TEST_F(KeyTableFaults, CheckDuringAnAddsTableUpdateReportsNoTableFault)
{
    struct stop_case {
        const char *what;
        size_t add_case_index;
        const char *call;
        bool damage_index;  // an entry pointed at another key's record: the add rebuilds the index
    };
    const stop_case cases[] = {
        {"writes of a new key", 0, "pwrite@.keys", false},
        {"writes of a further name", 1, "pwrite@.keys", false},
        {"rename of a grown table", 3, "rename@.keys", false},
        {"rename of a table rebuilt with the index", 0, "rename@.keys", true},
    };
    int stops = 0;
    for (const stop_case &sc : cases) {
        SCOPED_TRACE(sc.what);
        const add_case c = add_cases().at(sc.add_case_index);
        prepare(c);
        for (int k = 1; k < 50; ++k) {
            restore();
            if (sc.damage_index) {
                // The first two entries swap their records.
                std::string bytes = read_file_bytes(index());
                ASSERT_GE(bytes.size(), 16u);
                std::swap_ranges(bytes.begin() + 4, bytes.begin() + 8, bytes.begin() + 12);
                write_file_bytes(index(), bytes);
            }
            env["VLM_FAULT"] = std::string(sc.call) + ":" + std::to_string(k) + ":stop";
            std::vector<std::string> args = {VLM_ADD_FAULTY_PATH, "-metric=m", "-file=" + c.name, "50"};
            child_process child = spawn_process(VLM_ADD_FAULTY_PATH, args, env);
            env.erase("VLM_FAULT");
            int status = 0;
            ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
            if (!WIFSTOPPED(status)) {
                finish_process(child);  // already ended: fewer such calls
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                break;
            }
            ++stops;
            const process_result checked = check();
            kill(child.pid, SIGCONT);
            const process_result r = finish_process(child);
            EXPECT_EQ(checked.out.find("key table"), std::string::npos) << "stop " << k << ": " << checked.out;
            EXPECT_EQ(r.exit_status, 0);
            const process_result after = check();
            EXPECT_EQ(after.exit_status, 0) << after.out;
            EXPECT_EQ(after.out.find("key table"), std::string::npos) << after.out;
            EXPECT_EQ(records().back()[0], static_cast<int32_t>(key_of(c.name)));
        }
    }
    EXPECT_GT(stops, 0);
    std::cout << "checks made while an add stood still: " << stops << "\n";
}

}  // namespace
