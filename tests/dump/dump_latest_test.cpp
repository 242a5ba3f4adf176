// --latest answers from the records: on stores whose index was left behind
// the database or otherwise out of step (built by real adds, then the index
// cut back, emptied, an entry removed or moved, or copied back from an
// earlier state), it shows the latest record of every key as the records
// give it, and says that the index is out of step.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <map>
#include <random>
#include <set>

#include "tests/dump/vlm_dump_fixture.h"

namespace {

class Latest : public VlmDumpTest {
protected:
    std::string db() const { return store_file("m", 1, ".vlm"); }
    std::string idx() const { return store_file("m", 1, ".idx"); }

    // Adds value to file with vlm_add; returns the index as it is afterwards.
    std::string add_one(const std::string &file, int value)
    {
        const process_result r = add({"-metric=m", "-file=" + file, std::to_string(value)});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        return read_file_bytes(idx());
    }

    // "key,value,total" of the latest record of each key, from the records.
    std::set<std::string> latest_from_records() const
    {
        const std::string bytes = read_file_bytes(db());
        std::map<uint32_t, std::string> latest;
        for (size_t r = 0; r + 16 <= bytes.size(); r += 16) {
            char row[64];
            const uint32_t key = static_cast<uint32_t>(word_at(bytes, r / 4 + 1));
            snprintf(row, sizeof row, "0x%08x,%d,%d", key, word_at(bytes, r / 4 + 2), word_at(bytes, r / 4 + 3));
            latest[key] = row;
        }
        std::set<std::string> rows;
        for (const auto &kv : latest)
            rows.insert(kv.second);
        return rows;
    }

    // Whether each key of the records has one index entry, at its latest
    // record, and the index holds no other entry.
    bool index_in_step() const
    {
        const std::string bytes = read_file_bytes(db()), entries = read_file_bytes(idx());
        std::map<uint32_t, uint32_t> latest;
        for (size_t r = 0; r + 16 <= bytes.size(); r += 16)
            latest[static_cast<uint32_t>(word_at(bytes, r / 4 + 1))] = static_cast<uint32_t>(r);
        std::map<uint32_t, uint32_t> indexed;
        for (size_t e = 0; e + 8 <= entries.size(); e += 8) {
            if (!indexed.emplace(word_at(entries, e / 4), word_at(entries, e / 4 + 1)).second)
                return false;
        }
        return indexed == latest;
    }

    // --latest --csv as "key,value,total" rows (time and name left out),
    // with its status and standard error text.
    struct latest_answer {
        std::multiset<std::string> rows;
        int status;
        std::string err;
    };
    latest_answer latest(const std::vector<std::string> &more = {})
    {
        std::vector<std::string> args = {"-metric=m", "--latest", "--csv"};
        args.insert(args.end(), more.begin(), more.end());
        const process_result r = dump(args);
        latest_answer answer{{}, r.exit_status, r.err};
        size_t start = r.out.find('\n') + 1;
        for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string row = r.out.substr(start, end - start);
            const size_t key_at = row.find(',') + 1, name_at = row.find(',', key_at) + 1;
            const size_t values_at = row.find(',', name_at) + 1;
            answer.rows.insert(row.substr(key_at, name_at - key_at) + row.substr(values_at));
        }
        return answer;
    }

    // --latest agrees with the records, and says so exactly when the index
    // is out of step.
    void expect_latest_from_records(const std::string &where)
    {
        const std::set<std::string> expected = latest_from_records();
        const latest_answer answer = latest();
        EXPECT_EQ(answer.rows, std::multiset<std::string>(expected.begin(), expected.end())) << where;
        if (index_in_step()) {
            EXPECT_EQ(answer.status, 0) << where;
            EXPECT_EQ(answer.err, "") << where;
        } else {
            EXPECT_EQ(answer.status, 1) << where;
            EXPECT_NE(answer.err.find("The index file " + idx() + " is out of step with the DataBase file"),
                      std::string::npos)
                << where << answer.err;
            EXPECT_NE(violations("m", 1), std::vector<std::string>()) << where;
        }
    }
};

std::string key_text_of(const std::string &name)
{
    char text[16];
    snprintf(text, sizeof text, "0x%08x", key_of(name));
    return text;
}

std::string without_entry(const std::string &index, size_t entry)
{
    return index.substr(0, 8 * entry) + index.substr(8 * entry + 8);
}

TEST_F(Latest, IndexOutOfStepIsSaidAndTheRecordsAnswer)
{
    // a.c 1, b.c 2, a.c 3, c.c 4, b.c 5, d.c 6: entries a, b, c, d.
    const std::vector<std::pair<std::string, int>> adds = {{"a.c", 1}, {"b.c", 2}, {"a.c", 3},
                                                           {"c.c", 4}, {"b.c", 5}, {"d.c", 6}};
    std::vector<std::string> index_after;  // the index after each add
    for (const auto &a : adds)
        index_after.push_back(add_one(a.first, a.second));
    const std::string sound_db = read_file_bytes(db()), sound_index = index_after.back();
    char a_at_first[8];  // the entry of a.c moved back to its first record
    memcpy(a_at_first, sound_index.data(), 4);
    memset(a_at_first + 4, 0, 4);
    struct state {
        const char *what;
        std::string index;
    };
    const state states[] = {
        {"sound", sound_index},
        {"emptied", ""},
        {"cut back by the last entry", sound_index.substr(0, sound_index.size() - 8)},
        {"cut short by half an entry", sound_index.substr(0, sound_index.size() - 4)},
        {"an entry removed from the middle", without_entry(sound_index, 1)},
        {"the first entry removed", without_entry(sound_index, 0)},
        {"copied back from before the last add (its new key unindexed)", index_after[4]},
        {"copied back from before the last two adds", index_after[3]},
        {"an entry at an older record of its key", std::string(a_at_first, 8) + sound_index.substr(8)},
        {"an entry twice", sound_index + sound_index.substr(8, 8)},
    };
    for (const state &s : states) {
        write_file_bytes(db(), sound_db);
        write_file_bytes(idx(), s.index);
        expect_latest_from_records(s.what);
        // One key alone: its latest record, from the records too.
        const latest_answer b = latest({"--file=b.c"});
        EXPECT_EQ(b.rows, std::multiset<std::string>{key_text_of("b.c") + ",5,12"}) << s.what;
    }
    // An add brings the index into step: --latest is quiet again.
    write_file_bytes(idx(), index_after[4]);
    add_one("e.c", 7);
    EXPECT_TRUE(index_in_step());
    expect_latest_from_records("after the next add");
}

// A database grown past 4 GiB (by another program: an add refuses to
// write a record there) holds records that the store's 32-bit offsets
// cannot address: --latest says so, status 1, and reads none of the
// database first (a faulty build whose every read of the database fails
// meets no fault). Sparse files: no data is written.
TEST_F(Latest, DatabasePastTheOffsetsIsSaidBeforeReadingIt)
{
    add_one("a.c", 1);
    add_one("b.c", 2);
    const uint64_t four_gib = uint64_t(1) << 32;
    // The smallest database with a whole record starting past 4 GiB - 1,
    // and one far past it ending in part of a record.
    for (const uint64_t size : {four_gib + 16, four_gib + 4096 + 5}) {
        ASSERT_EQ(truncate(db().c_str(), static_cast<off_t>(size)), 0) << strerror(errno);
        const std::string said =
            store_error("The DataBase file " + db() + " has grown past 4 GiB (" + std::to_string(size) +
                        " bytes): its records beyond 4 GiB cannot be addressed by the store's 32-bit offsets, so "
                        "--latest cannot be answered; run vlm_dump --check");
        const std::string fault_log = root + "/fault.log";
        env["VLM_FAULT"] = "fread@.vlm:1+:EIO";
        env["VLM_FAULT_LOG"] = fault_log;
        for (const std::vector<std::string> &more :
             {std::vector<std::string>{"--csv"}, std::vector<std::string>{"--openmetrics"},
              std::vector<std::string>{"--file=a.c"}}) {
            std::vector<std::string> args = {"-metric=m", "--latest"};
            args.insert(args.end(), more.begin(), more.end());
            for (const char *program : {VLM_DUMP_PATH, VLM_DUMP_FAULTY_PATH}) {
                const process_result r = run(args, program);
                EXPECT_EQ(r.exit_status, 1) << size << " " << more[0];
                EXPECT_EQ(r.err, said) << size << " " << more[0];
                EXPECT_EQ(r.out, "") << size << " " << more[0];
            }
            EXPECT_FALSE(file_exists(fault_log)) << read_file_bytes(fault_log);
        }
        env.erase("VLM_FAULT");
        env.erase("VLM_FAULT_LOG");
    }
    // Cut back to its records, the store answers again.
    ASSERT_EQ(truncate(db().c_str(), 32), 0);
    expect_latest_from_records("cut back to its records");
}

// Many stores built by random adds, each damaged at random: --latest always
// gives the records' latest value per key.
TEST_F(Latest, RandomStoresAndDamage)
{
    std::mt19937 random(20261213);
    int out_of_step = 0;
    for (int store = 0; store < 30; ++store) {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        std::vector<std::string> index_after;
        const int count = 3 + static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i)
            index_after.push_back(add_one("k" + std::to_string(random() % 4), static_cast<int>(random() % 100)));
        const std::string sound_index = index_after.back();
        const size_t entries = sound_index.size() / 8;
        std::string damaged;
        switch (random() % 3) {
        case 0:  // cut back to a whole number of entries
            damaged = sound_index.substr(0, 8 * (random() % entries));
            break;
        case 1:  // one entry removed
            damaged = without_entry(sound_index, random() % entries);
            break;
        default:  // copied back from an earlier state
            damaged = index_after[random() % index_after.size()];
            break;
        }
        write_file_bytes(idx(), damaged);
        out_of_step += index_in_step() ? 0 : 1;
        expect_latest_from_records("store " + std::to_string(store));
    }
    EXPECT_GT(out_of_step, 15);
}

}  // namespace
