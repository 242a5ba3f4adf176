// An index out of step with its database: an add never forms its total on a
// wrong record. Damage beyond what a crash leaves (the last record alone
// unindexed) makes the add rebuild the index first, with a notice; the crash's
// own state is brought forward without one. Either way the new record's total
// is the sum of every key's latest value and the store checker finds nothing.
#include <functional>
#include <map>
#include <utility>

#include "store/vlm_store.h"
#include "tests/app/vlm_add_fixture.h"

namespace {

// One measure: file name and value.
typedef std::pair<std::string, int32_t> measure;
// Index entries as (key, record offset).
typedef std::vector<std::pair<uint32_t, uint32_t>> entries;

entries entries_of(const std::string &bytes)
{
    entries out;
    for (size_t e = 0; e + 8 <= bytes.size(); e += 8)
        out.push_back({static_cast<uint32_t>(word_at(bytes, e / 4)), static_cast<uint32_t>(word_at(bytes, e / 4 + 1))});
    return out;
}

std::string bytes_of(const entries &index)
{
    std::string bytes;
    for (const auto &e : index)
        bytes += le_words({e.first, e.second});
    return bytes;
}

// The sum of each file's latest value over the measures, oldest first.
int32_t sum_of_latest(const std::vector<measure> &measures)
{
    std::map<std::string, int32_t> latest;
    for (const measure &m : measures)
        latest[m.first] = m.second;
    int32_t sum = 0;
    for (const auto &l : latest)
        sum += l.second;
    return sum;
}

class IndexStep : public VlmAddTest {
protected:
    std::string db() const { return store_file("m", 1, ".vlm"); }
    std::string idx() const { return store_file("m", 1, ".idx"); }

    process_result add(const measure &m) { return run({"-metric=m", "-file=" + m.first, std::to_string(m.second)}); }

    // The next add lands: no other message than notice, one record more,
    // whose total is the sum of the latest values, and a sound store.
    void expect_add_lands(const std::vector<measure> &history, const measure &next, const std::string &notice,
                          const std::string &what)
    {
        const size_t records_before = read_file_bytes(db()).size() / 16;
        const process_result r = add(next);
        EXPECT_EQ(r.exit_status, 0) << what;
        EXPECT_EQ(r.err, notice) << what;
        const std::string bytes = read_file_bytes(db());
        ASSERT_EQ(bytes.size(), (records_before + 1) * 16) << what;
        EXPECT_EQ(word_at(bytes, bytes.size() / 4 - 3), static_cast<int32_t>(key_of(next.first))) << what;
        std::vector<measure> all = history;
        all.push_back(next);
        EXPECT_EQ(word_at(bytes, bytes.size() / 4 - 1), sum_of_latest(all)) << what;
        EXPECT_EQ(violations("m", 1), std::vector<std::string>()) << what;
    }
};

// Each store is made by vlm_add runs; its index is then damaged (or set to a
// state a crash leaves) and one more add follows.
TEST_F(IndexStep, AddRebuildsAnIndexOutOfStepBeforeItsTotal)
{
    const uint32_t a = key_of("a.c");
    struct step_case {
        const char *what;
        std::vector<measure> history;
        size_t snapshot_after;  // adds after which the index is copied (0: never)
        std::function<void(entries *index, const entries &snapshot)> damage;
        measure next;
        bool rebuilt;  // else brought forward without a notice
    };
    const step_case cases[] = {
        {"index emptied", {{"a.c", 1}, {"b.c", 10}}, 0, [](entries *index, const entries &) { index->clear(); },
         {"a.c", 5}, true},
        {"index copied back from three adds before the last",
         {{"a.c", 1}, {"b.c", 10}, {"a.c", 5}, {"b.c", 3}, {"c.c", 7}}, 2,
         [](entries *index, const entries &snapshot) { *index = snapshot; }, {"a.c", 2}, true},
        {"index copied back from two adds before the last",
         {{"a.c", 1}, {"b.c", 10}, {"a.c", 5}, {"b.c", 3}, {"c.c", 7}}, 3,
         [](entries *index, const entries &snapshot) { *index = snapshot; }, {"b.c", 4}, true},
        {"index copied back while the last two records share a key",
         {{"a.c", 1}, {"b.c", 10}, {"c.c", 7}, {"b.c", 3}, {"a.c", 5}, {"a.c", 6}}, 3,
         [](entries *index, const entries &snapshot) { *index = snapshot; }, {"b.c", 4}, true},
        {"index cut short by its last entry", {{"a.c", 1}, {"b.c", 10}, {"c.c", 7}, {"a.c", 5}}, 0,
         [](entries *index, const entries &) { index->pop_back(); }, {"c.c", 2}, true},
        {"record before the last not indexed where it stands", {{"a.c", 1}, {"b.c", 10}, {"a.c", 5}, {"c.c", 7}}, 0,
         [a](entries *index, const entries &) { index->at(0) = {a, 0}; }, {"a.c", 2}, true},
        {"entry at an older record of the measure's key",
         {{"a.c", 1}, {"b.c", 10}, {"a.c", 5}, {"c.c", 7}, {"b.c", 3}}, 0,
         [a](entries *index, const entries &) { index->at(0) = {a, 0}; }, {"a.c", 2}, true},
        {"entry of the measure's key lost",
         {{"a.c", 1}, {"b.c", 10}, {"c.c", 7}, {"d.c", 4}, {"e.c", 1}}, 0,
         [](entries *index, const entries &) { index->erase(index->begin() + 2); }, {"c.c", 2}, true},
        // What a crash leaves: the last record alone unindexed.
        {"index copied back from the add before the last",
         {{"a.c", 1}, {"b.c", 10}, {"a.c", 5}, {"b.c", 3}}, 3,
         [](entries *index, const entries &snapshot) { *index = snapshot; }, {"a.c", 2}, false},
        {"last record of a new key unindexed", {{"a.c", 1}, {"b.c", 10}, {"c.c", 7}}, 2,
         [](entries *index, const entries &snapshot) { *index = snapshot; }, {"a.c", 2}, false},
        {"last record of a key after another record of it unindexed", {{"a.c", 1}, {"b.c", 10}, {"a.c", 5}, {"a.c", 6}}, 3,
         [](entries *index, const entries &snapshot) { *index = snapshot; }, {"b.c", 4}, false},
    };
    for (const step_case &s : cases) {
        remove_tree(root);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        entries snapshot;
        for (size_t i = 0; i < s.history.size(); ++i) {
            ASSERT_EQ(add(s.history[i]).err, "") << s.what;
            if (i + 1 == s.snapshot_after)
                snapshot = entries_of(read_file_bytes(idx()));
        }
        ASSERT_EQ(violations("m", 1), std::vector<std::string>()) << s.what;
        entries index = entries_of(read_file_bytes(idx()));
        s.damage(&index, snapshot);
        write_file_bytes(idx(), bytes_of(index));
        ASSERT_NE(violations("m", 1), std::vector<std::string>()) << s.what << ": the damage shows";
        expect_add_lands(s.history, s.next, s.rebuilt ? rebuilt_notice : "", s.what);
    }
}

// Beyond the records read at the end of the database: an entry at an older
// record of its key is still found when the key's next record follows it.
TEST_F(IndexStep, EntrySupersededByTheNextRecordBeforeTheTail)
{
    std::vector<measure> history = {{"a.c", 1}, {"a.c", 5}};
    for (int i = 0; i < 600; ++i)
        history.push_back({"z" + std::to_string(i % 3) + ".c", i});
    // The store written as vlm_add writes it: records with their running
    // totals, one entry per key at its latest record, in order of entry.
    std::string records;
    entries index;
    std::vector<measure> so_far;
    for (size_t r = 0; r < history.size(); ++r) {
        so_far.push_back(history[r]);
        const uint32_t key = key_of(history[r].first);
        records += le_words({1000 + static_cast<int64_t>(r), key, history[r].second, sum_of_latest(so_far)});
        bool known = false;
        for (auto &e : index)
            if (e.first == key) {
                e.second = static_cast<uint32_t>(16 * r);
                known = true;
            }
        if (!known)
            index.push_back({key, static_cast<uint32_t>(16 * r)});
    }
    write_file_bytes(db(), records);
    write_file_bytes(idx(), bytes_of(index));
    ASSERT_EQ(violations("m", 1), std::vector<std::string>());

    index.at(0) = {key_of("a.c"), 0};
    write_file_bytes(idx(), bytes_of(index));
    ASSERT_NE(violations("m", 1), std::vector<std::string>());
    expect_add_lands(history, {"a.c", 2}, rebuilt_notice, "entry at the key's first of two records");
}

}  // namespace
