// The plan of a --ship run, without an engine: what a cursor found in the
// state directory makes of the run (followed, started over, at the end),
// and which records are sent and which left out, on small databases built
// byte by byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dump/ship/ship_plan.h"
#include "tests/support/process.h"
#include "tests/support/store_bytes.h"

namespace {

// The destination of every plan here; the cursor's name is made from it, and a cursor whose url
// differs from it is dropped, as the second test shows.
const char *const url = "http://127.0.0.1:9/api/v1/write";

// One stored record as plan_fixture::write lays it out: its second, its key and the one value it
// carries.
struct record {
    int64_t second;
    uint32_t key;
    int32_t value;
};

// A store of one value per record in a fresh directory; its state
// directory is the default one beside it.
struct plan_fixture {
    // Each fixture has a directory of its own, removed by the destructor, so no case of a loop
    // finds a cursor an earlier case left.
    std::string dir = make_temp_dir("vlm ship plan");
    store_file_names files;
    plan_fixture()
    {
        files.label = "m.u.1";
        files.db_name = dir + "/m.u.1.vlm";
        files.index_name = dir + "/m.u.1.idx";
        files.lock_name = dir + "/m.u.1.lck";
        // One value per record; with the four words written per record below, each record takes
        // the 16 bytes that plan.end is checked against.
        files.count = 1;
    }
    ~plan_fixture() { remove_tree(dir); }
    void write(const std::vector<record> &records) const
    {
        std::string bytes;
        for (const record &r : records)
            bytes += le_words({r.second, r.key, r.value, r.value});
        write_file_bytes(files.db_name, bytes);
    }
    std::string cursor_name(dump_engine engine) const
    {
        // This is the state directory the plan uses when request.state_dir is unset, so a cursor
        // written here is the one the plan reads. The name also depends on the engine and the URL.
        return dump_ship_cursor_name(dir + "/.vlm-ship", files, engine, url);
    }
};

dump_status plan_of(const plan_fixture &store, const dump_ship_request &request, dump_ship_plan *plan)
{
    // The two null arguments are passed as they stand. The database the plan opened is closed at
    // once, and the plan's other fields stay for the checks.
    const dump_status status = dump_plan_ship(request, url, store.files, nullptr, nullptr, plan);
    vlm_close_records(&plan->db);
    return status;
}

// The seconds of the records the plan sends.
std::vector<int64_t> sent_seconds(const dump_ship_plan &plan)
{
    std::vector<int64_t> seconds;
    for (const dump_engine_record &r : plan.sending.records)
        seconds.push_back(r.second);
    return seconds;
}

TEST(ShipPlan, WhichRecordsAreSentAndWhichAreLeftOut)
{
    struct plan_case {
        const char *what;
        dump_engine engine;
        bool has_since;
        int64_t since;
        std::vector<record> records;
        std::vector<int64_t> sent;
        int64_t out_of_order, before_since;
    };
    // Key 1 goes back from 200 to 150 and key 2 starts at 150. Prometheus sends three of these and
    // counts one out of order, while InfluxDB sends all four.
    const std::vector<record> back_in_time = {{100, 1, 1}, {200, 1, 2}, {150, 1, 3}, {150, 2, 4}};
    // With --since 150 only the record at 100 is counted before --since, so a record at the
    // --since second itself is still sent.
    const plan_case cases[] = {
        {"all, in store order", DUMP_ENGINE_PROMETHEUS, false, 0, {{100, 1, 1}, {100, 2, 2}, {101, 1, 3}},
         {100, 100, 101}, 0, 0},
        {"Prometheus: older than its file's earlier record", DUMP_ENGINE_PROMETHEUS, false, 0, back_in_time,
         {100, 200, 150}, 1, 0},
        {"InfluxDB takes them", DUMP_ENGINE_INFLUXDB, false, 0, back_in_time, {100, 200, 150, 150}, 0, 0},
        {"--since on a first run", DUMP_ENGINE_INFLUXDB, true, 150, back_in_time, {200, 150, 150}, 0, 1},
    };
    for (const plan_case &c : cases) {
        plan_fixture store;
        store.write(c.records);
        dump_ship_request request;
        request.engine = c.engine;
        request.has_since = c.has_since;
        request.since = c.since;
        dump_ship_plan plan;
        // An ASSERT here ends the whole test at the first case whose plan fails, and names that
        // case.
        ASSERT_EQ(plan_of(store, request, &plan), DUMP_OK) << c.what;
        EXPECT_EQ(sent_seconds(plan), c.sent) << c.what;
        EXPECT_EQ(plan.out_of_order.count, c.out_of_order) << c.what;
        EXPECT_EQ(plan.before_since, c.before_since) << c.what;
        // The fresh directory holds no cursor, so none is read.
        EXPECT_EQ(plan.read, DUMP_CURSOR_MISSING) << c.what;
        // Without a cursor, every record may be held already.
        EXPECT_EQ(plan.start, 0u) << c.what;
        // With no cursor, the pending mark covers the whole file.
        EXPECT_EQ(plan.start_pending, plan.end) << c.what;
        // The database is 16 bytes per record: three records end at 48.
        EXPECT_EQ(plan.end, 16 * c.records.size()) << c.what;
        // Each record sent keeps its value and its place among the new ones.
        for (size_t i = 0; i < plan.fresh_index.size(); ++i)
            EXPECT_EQ(plan.sending.values[i], c.records[plan.fresh_index[i]].value) << c.what;
    }
}

TEST(ShipPlan, ACursorIsFollowedOnlyForItsDestinationAndDatabase)
{
    plan_fixture store;
    const std::vector<record> records = {{100, 1, 1}, {101, 1, 2}, {102, 1, 3}};
    store.write(records);
    dump_ship_request request;
    request.has_since = true;
    // --since 500 lies after all three records, so a plan without a cursor counts all three before
    // --since.
    request.since = 500;
    dump_ship_plan first;
    ASSERT_EQ(plan_of(store, request, &first), DUMP_OK);
    ASSERT_EQ(first.before_since, 3);

    // A cursor this destination wrote after the first two records.
    dump_ship_cursor cursor = first.cursor;
    // 32 is the end of the second 16-byte record and 101 is that record's second, so only the
    // record at 102 is left to send.
    cursor.position = cursor.pending = 32;
    cursor.last_second = 101;
    // The request leaves the engine at its default and the plan reads this file, so the Prometheus
    // name is the one it looks for.
    ASSERT_EQ(dump_write_cursor(store.cursor_name(DUMP_ENGINE_PROMETHEUS), cursor), 0);
    dump_ship_plan followed;
    ASSERT_EQ(plan_of(store, request, &followed), DUMP_OK);
    EXPECT_EQ(followed.read, DUMP_CURSOR_READ);
    EXPECT_EQ(followed.dropped.source, nullptr);
    EXPECT_EQ(followed.start, 32u);
    EXPECT_EQ(followed.start_pending, 32u);
    // A followed cursor sets --since aside: nothing is counted before it, and 102 is sent though
    // it lies before 500.
    EXPECT_TRUE(followed.since_ignored);
    EXPECT_EQ(followed.before_since, 0);
    EXPECT_EQ(sent_seconds(followed), std::vector<int64_t>({102}));

    // The same cursor naming another URL, then one past the database's end.
    struct dropped_case {
        const char *why;
        dump_ship_cursor cursor;
    };
    dump_ship_cursor elsewhere = cursor, beyond = cursor;
    elsewhere.url = "http://127.0.0.1:10/api/v1/write";
    // 64 lies past the database's end at 48.
    beyond.position = beyond.pending = 64;
    for (const dropped_case &c : {dropped_case{"it belongs to another destination", elsewhere},
                                  dropped_case{"the database is shorter than the cursor's position", beyond}}) {
        ASSERT_EQ(dump_write_cursor(store.cursor_name(DUMP_ENGINE_PROMETHEUS), c.cursor), 0);
        dump_ship_plan over;
        ASSERT_EQ(plan_of(store, request, &over), DUMP_OK) << c.why;
        ASSERT_NE(over.dropped.source, nullptr) << c.why;
        EXPECT_STREQ(over.dropped.source, c.why);
        // A dropped cursor makes the plan start over: from 0, pending up to the end at 48, with
        // --since applying again and counting all three records.
        EXPECT_TRUE(over.started_over) << c.why;
        EXPECT_EQ(over.start, 0u) << c.why;
        EXPECT_EQ(over.start_pending, 48u) << c.why;
        EXPECT_FALSE(over.since_ignored) << c.why;
        EXPECT_EQ(over.before_since, 3) << c.why;
    }
}

TEST(ShipPlan, NothingNewAtTheEndAndAStateDirectoryThatCannotBeMade)
{
    plan_fixture store;
    store.write({{100, 1, 1}});
    dump_ship_request request;
    dump_ship_plan first;
    ASSERT_EQ(plan_of(store, request, &first), DUMP_OK);
    dump_ship_cursor cursor = first.cursor;
    // A cursor at the end (16 for the one record) leaves nothing new to send.
    cursor.position = cursor.pending = first.end;
    cursor.last_second = 100;
    ASSERT_EQ(dump_write_cursor(first.cursor_name, cursor), 0);
    dump_ship_plan again;
    EXPECT_EQ(plan_of(store, request, &again), DUMP_NOTHING_NEW);
    // Nothing new is not a failure: the plan's failure stays OK and nothing is queued.
    EXPECT_EQ(again.failure, DUMP_SHIP_PLAN_OK);
    EXPECT_TRUE(again.sending.records.empty());

    // The parent of this directory does not exist, so making it fails with ENOENT, and the plan
    // keeps both that name and that errno.
    const std::string state = store.dir + "/no such directory/state";
    // state outlives every use of the pointer taken here.
    request.state_dir = state.c_str();
    dump_ship_plan failed;
    EXPECT_EQ(plan_of(store, request, &failed), DUMP_FAILURE);
    EXPECT_EQ(failed.failure, DUMP_SHIP_PLAN_CANNOT_MAKE_STATE);
    EXPECT_EQ(failed.failure_name, state);
    EXPECT_EQ(failed.failure_errno, ENOENT);
}

}  // namespace
