// The names catalogue line of a new key is written before its record, whole
// or on a line of its own: an add killed between the two leaves a name
// without records, and a catalogue write that fails or is cut short (a file
// size limit standing in for a full disk) is reported, stores the measure
// and never lets the next line name a wrong key.
#include <csignal>
#include <map>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include "store/names_catalogue.h"
#include "tests/app/vlm_add_fixture.h"

namespace {

class CatalogueOrder : public VlmAddTest {
protected:
    std::string names() const { return store_file("m", 1, ".names"); }
    std::string db() const { return store_file("m", 1, ".vlm"); }

    // The catalogue line vlm_add writes for a name without characters to
    // escape.
    static std::string line(const std::string &name)
    {
        char key[16];
        snprintf(key, sizeof key, "0x%08x", key_of(name));
        return std::string(key) + "\t" + name + "\n";
    }

    // The keys of the database's records, oldest first.
    std::vector<uint32_t> record_keys() const
    {
        const std::string bytes = read_file_bytes(db());
        std::vector<uint32_t> keys;
        for (size_t r = 0; r + 16 <= bytes.size(); r += 16)
            keys.push_back(static_cast<uint32_t>(word_at(bytes, r / 4 + 1)));
        return keys;
    }

    // The names the catalogue gives, read as vlm_dump reads it.
    std::map<uint32_t, std::string> catalogue_names() const
    {
        vlm_names table;
        EXPECT_EQ(vlm_names_read_catalogue(&table, names().c_str()), VLM_NAMES_READ_OK);
        std::map<uint32_t, std::string> out;
        for (const uint32_t key : record_keys()) {
            const char *name = vlm_names_find(&table, key);
            if (name != nullptr)
                out[key] = name;
        }
        vlm_names_free(&table);
        return out;
    }
};

// Killed right before the first write of the record (a fresh store: before
// its index entry; an existing store: before the record itself): the
// catalogue holds the key's line, the store holds no record of it, and the
// next add of the key stores it without a second line.
TEST_F(CatalogueOrder, AddKilledBeforeItsRecordLeavesTheNameAlone)
{
    struct kill_case {
        const char *what;
        std::vector<std::string> before;  // files added first
    };
    const kill_case cases[] = {{"fresh store", {}}, {"existing store", {"a.c", "b.c"}}};
    for (const kill_case &c : cases) {
        SCOPED_TRACE(c.what);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        std::string expected;
        for (const std::string &file : c.before) {
            ASSERT_EQ(run({"-metric=m", "-file=" + file, "1"}).exit_status, 0);
            expected += line(file);
        }
        const std::string records_before = read_file_bytes(db());
        env["VLM_FAULT"] = "fwrite:1:kill";
        const process_result killed = run({"-metric=m", "-file=new.c", "7"}, VLM_ADD_FAULTY_PATH);
        env.erase("VLM_FAULT");
        ASSERT_EQ(killed.term_signal, SIGKILL);
        EXPECT_EQ(read_file_bytes(names()), expected + line("new.c"));
        EXPECT_EQ(read_file_bytes(db()), records_before);
        remove(store_file("m", 1, ".lck").c_str());  // the killed run's lock, as a user would

        const process_result again = run({"-metric=m", "-file=new.c", "7"});
        EXPECT_EQ(again.exit_status, 0);
        EXPECT_EQ(read_file_bytes(names()), expected + line("new.c"));
        EXPECT_EQ(violations("m", 1), std::vector<std::string>());
        EXPECT_EQ(record_keys().back(), key_of("new.c"));
        EXPECT_EQ(catalogue_names().at(key_of("new.c")), "new.c");
    }
}

// A file size limit that leaves the catalogue no room, or room for part of
// the line only: the add warns, stores its measure, and the part of a line
// written is ended by the next new key's add with a tab and a line feed, so
// that it stays on a line of its own and names no key.
TEST_F(CatalogueOrder, CatalogueWriteCutShortIsReportedAndNeverGluesLines)
{
    // Long names: the catalogue outgrows the database and the index, so
    // that the limit stops the catalogue's write alone.
    const std::string first = "first/" + std::string(200, 'a'), second = "second/" + std::string(200, 'b'),
                      third = "third/" + std::string(200, 'c');
    struct limit_case {
        const char *what;
        size_t room;  // bytes the catalogue may still grow by
        const char *reason;
    };
    const limit_case cases[] = {
        {"no room", 0, strerror(EFBIG)},
        {"room for the key text", 10, "No space left on device"},
        {"room for all but the line feed", line(second).size() - 1, "No space left on device"},
    };
    for (const limit_case &c : cases) {
        SCOPED_TRACE(c.what);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(run({"-metric=m", "-file=" + first, "1"}).exit_status, 0);
        const rlim_t limit = line(first).size() + c.room;
        const process_result cut = run({"-metric=m", "-file=" + second, "2"}, VLM_ADD_PATH, [limit] {
            const struct rlimit size_limit = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &size_limit);
        });
        EXPECT_EQ(cut.exit_status, 0);
        EXPECT_EQ(cut.err, store_error("File " + second + " was not added to the names catalogue " + names() + " (" +
                                       c.reason + "); the measure is stored"));
        EXPECT_EQ(read_file_bytes(names()), line(first) + line(second).substr(0, c.room));

        const process_result next = run({"-metric=m", "-file=" + third, "3"});
        EXPECT_EQ(next.exit_status, 0);
        EXPECT_EQ(next.err, "");
        EXPECT_EQ(read_file_bytes(names()),
                  line(first) + line(second).substr(0, c.room) + (c.room > 0 ? "\t\n" : "") + line(third));
        EXPECT_EQ(violations("m", 1), std::vector<std::string>());
        EXPECT_EQ(record_keys(), (std::vector<uint32_t>{key_of(first), key_of(second), key_of(third)}));
        const std::map<uint32_t, std::string> named = {{key_of(first), first}, {key_of(third), third}};
        EXPECT_EQ(catalogue_names(), named);
    }
}

// The empty file name (-file=) has its catalogue line once, however other
// keys' lines come between its adds: the key table knows that name from its
// line. A line cut short after another key's text stays no name (the
// CatalogueWriteCutShort test above).
TEST_F(CatalogueOrder, TheEmptyNamesLineIsWrittenOnce)
{
    const std::vector<std::vector<std::string>> adds = {
        {"-file=", "1"}, {"-file=a.c", "2"}, {"3"}, {"-file=", "4"}, {"-file=b.c", "5"}, {"-file=", "6"}};
    for (std::vector<std::string> args : adds) {
        args.insert(args.begin(), "-metric=m");
        const process_result r = run(args);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "") << args[1];
    }
    EXPECT_EQ(read_file_bytes(names()), line("") + line("a.c") + line("b.c"));
    EXPECT_EQ(violations("m", 1), std::vector<std::string>());
}

}  // namespace

namespace {

// Two real paths that share a file key.
const std::string nb = "locale/nb/LC_MESSAGES/shadow.mo", nn = "locale/nn/LC_MESSAGES/shadow.mo";

std::string merged_warning()
{
    char key[16];
    snprintf(key, sizeof key, "0x%08x", key_of(nb));
    return store_error("Warning: file " + nn + " has the same file key " + key + " as " + nb +
                       " in this store: their measures are merged, and the running totals count only the latest "
                       "value of either");
}

// A second name reaching a key is told of once, and catalogued; the key
// table beside the store remembers it whatever becomes of the table: taken
// away, cut short, filled with other bytes, or left behind by adds that did
// not keep it (an index extended by hand).
TEST_F(CatalogueOrder, ASharedKeyIsToldOfOnceWhateverBecomesOfTheKeyTable)
{
    ASSERT_EQ(key_of(nb), key_of(nn));
    const std::string keys = store_file("m", 1, ".keys");
    struct damage_case {
        const char *what;
        void (*apply)(const std::string &keys_file, const std::string &index_file);
    };
    const damage_case cases[] = {
        {"kept", [](const std::string &, const std::string &) {}},
        {"deleted", [](const std::string &k, const std::string &) { unlink(k.c_str()); }},
        {"truncated", [](const std::string &k, const std::string &) { write_file_bytes(k, read_file_bytes(k).substr(0, 70)); }},
        {"random bytes",
         [](const std::string &k, const std::string &) {
             std::string b = read_file_bytes(k);
             for (size_t i = 0; i < b.size(); i += 7)
                 b[i] = static_cast<char>(b[i] ^ 0x5a);
             write_file_bytes(k, b);
         }},
        // Put back as it was before an add of another key, as if that add
        // had been made by a program that keeps no table.
        {"stale copy", nullptr},
    };
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.what);
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        EXPECT_EQ(run({"-metric=m", "-file=" + nb, "10"}).err, "");
        EXPECT_EQ(run({"-metric=m", "-file=" + nb, "11"}).err, "");
        EXPECT_EQ(run({"-metric=m", "-file=" + nn, "20"}).err, merged_warning());
        if (c.apply != nullptr) {
            c.apply(keys, store_file("m", 1, ".idx"));
        } else {
            const std::string copy = read_file_bytes(keys);
            EXPECT_EQ(run({"-metric=m", "-file=other.c", "5"}).err, "");
            write_file_bytes(keys, copy);
        }
        EXPECT_EQ(run({"-metric=m", "-file=" + nn, "21"}).err, "");
        EXPECT_EQ(run({"-metric=m", "-file=" + nb, "12"}).err, "");
        EXPECT_EQ(read_file_bytes(names()), line(nb) + line(nn) + (c.apply == nullptr ? line("other.c") : ""));
        EXPECT_TRUE(violations("m", 1).empty());
        // One key: the running total holds its latest value only.
        const std::string bytes = read_file_bytes(db());
        EXPECT_EQ(word_at(bytes, bytes.size() / 4 - 1), c.apply == nullptr ? 17 : 12);
    }
}

}  // namespace
