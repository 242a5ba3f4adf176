// vlm_dump --ship as a process against the engines of Debian's packages (a
// prometheus with its remote write receiver, an influxd), each started here
// on 127.0.0.1 on free ports with its own directory: what the engine holds
// after one run or many (counts and sums per file equal the store's), what
// a second run sends, the cursor started over, an engine gone or refusing,
// and runs killed at random points.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "dump/ship/ship_cursor.h"
#include "tests/dump/engine_servers.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

const int64_t t = 1781200000;

// (time, key, value) per record.
using records_list = engine_records;

std::vector<std::string> list_dir(const std::string &path)
{
    std::vector<std::string> names;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent *entry = readdir(dir))
        names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

bool installed(const std::string &engine)
{
    return !find_program(engine == "prometheus" ? "prometheus" : "influxd").empty();
}

class DumpShip : public VlmDumpTest {
public:
    using VlmAddTest::store_file;
    using VlmDumpTest::dump;
    using VlmDumpTest::replace_by_import;
    std::string work;
    void SetUp() override
    {
        VlmDumpTest::SetUp();
        work = make_temp_dir("vlm ship-");
        if (!installed("prometheus") || !installed("influxdb"))
            GTEST_SKIP() << "prometheus and influxd (Debian packages prometheus and influxdb) are not installed";
    }

    // Starts the engine which, its files in a directory of its own under
    // work; a failure carries the engine's log.
    ::testing::AssertionResult start_engine(const char *which, engine_under_test *engine)
    {
        return engine->start_under(work, which);
    }
    void TearDown() override
    {
        remove_tree(work);
        VlmDumpTest::TearDown();
    }

    // Appends records of one value to the store of metric and user (its
    // index made empty when missing: --ship reads the database alone).
    void append(const std::string &metric, const records_list &records, const std::string &user = "tester")
    {
        std::string bytes;
        for (const auto &r : records)
            bytes += le_words({r[0], r[1], r[2], 0});
        std::ofstream(store_file(metric, 1, ".vlm", user), std::ios::binary | std::ios::app) << bytes;
        std::ofstream(store_file(metric, 1, ".idx", user), std::ios::binary | std::ios::app);
    }

    process_result ship(const engine_under_test &engine, const std::string &metric,
                        std::vector<std::string> more = {}, const std::string &user = "tester")
    {
        std::vector<std::string> args = {"-metric=" + metric, "-user=" + user, "--ship=" + engine.url,
                                         "--to=" + engine.name};
        args.insert(args.end(), more.begin(), more.end());
        return dump(args);
    }

    // The one cursor file of the default state directory whose name holds
    // text, or empty.
    std::string cursor_file(const std::string &text)
    {
        std::string found;
        for (const std::string &name : list_dir(root + "/.vlm-ship"))
            if (name.find(text) != std::string::npos && name.size() > 7 &&
                name.compare(name.size() - 7, 7, ".cursor") == 0) {
                EXPECT_EQ(found, "") << "two cursors hold " << text;
                found = root + "/.vlm-ship/" + name;
            }
        return found;
    }

    dump_ship_cursor cursor_of(const std::string &text)
    {
        dump_ship_cursor cursor;
        EXPECT_TRUE(dump_decode_cursor(read_file_bytes(cursor_file(text)), &cursor)) << text;
        return cursor;
    }
};

const char *const engines[] = {"prometheus", "influxdb"};

std::string shipped_line(size_t records, const std::string &metric, const std::string &url, const char *user = "tester")
{
    return "Shipped " + std::to_string(records) + " records (" + std::to_string(records) + " points) of " + metric +
           "." + user + ".1 to " + url;
}

TEST_F(DumpShip, SecondRunSendsOnlyTheNewRecordsAndTheEngineHoldsTheStoreOnce)
{
    const int64_t a = key_of("a.c"), b = key_of("b.c");
    // Several records of a file in one second, on both sides of the first
    // run's end: the second run must stamp its records of second t + 2
    // after those already shipped, or they land on their points.
    const records_list first = {{t, a, 1}, {t, a, 2}, {t, b, 5}, {t, 0, 7}, {t + 1, a, 3}, {t + 2, a, 4},
                                {t + 2, a, 6}, {t + 2, 0, 8}};
    const records_list second = {{t + 2, a, 10}, {t + 2, 0, 20}, {t + 2, b, 30}, {t + 3, a, 40}, {t + 3, a, 50}};
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        engine_under_test engine;
        ASSERT_TRUE(start_engine(which, &engine));
        const std::string metric = std::string("twice_") + which;
        append(metric, first);
        process_result r = ship(engine, metric, {"--batch=3"});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Batches of 3 points: ceil(8 / 3) requests.
        EXPECT_EQ(r.out, shipped_line(first.size(), metric, engine.url + (which[0] == 'i' ? "&precision=ms" : "")) +
                             " in 3 requests\n");
        const dump_ship_cursor after_first = cursor_of(metric);
        EXPECT_EQ(after_first.position, 16 * first.size());
        EXPECT_EQ(after_first.pending, after_first.position);
        EXPECT_EQ(after_first.last_second, t + 2);

        r = ship(engine, metric);
        EXPECT_EQ(r.exit_status, 3) << r.err;
        EXPECT_NE(r.out.find("Nothing new to ship from " + metric + ".tester.1"), std::string::npos) << r.out;
        r = ship(engine, metric, {"--quiet"});
        EXPECT_EQ(r.exit_status, 3);
        EXPECT_EQ(r.out + r.err, "");

        append(metric, second);
        r = ship(engine, metric, {"--quiet"});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(cursor_of(metric).position, 16 * (first.size() + second.size()));
        records_list all = first;
        all.insert(all.end(), second.begin(), second.end());
        EXPECT_EQ(engine.held(metric, "tester"), count_and_sum(all));
        // A third record batch after the quiet run is counted as its own.
        append(metric, {{t + 4, b, 100}});
        r = ship(engine, metric);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_NE(r.out.find("Shipped 1 records (1 points)"), std::string::npos) << r.out;
        all.push_back({t + 4, b, 100});
        EXPECT_EQ(engine.held(metric, "tester"), count_and_sum(all));
    }
}

TEST_F(DumpShip, RecordsBackInTimeGoToInfluxDBAndAreCountedOutForPrometheus)
{
    const int64_t a = key_of("a.c"), b = key_of("b.c");
    const records_list first = {{t + 50, a, 1}, {t + 10, b, 2}, {t + 60, a, 3}};
    // a at t + 55 is older than a's t + 60; b at t + 20 is not older than b's t + 10.
    const records_list second = {{t + 55, a, 100}, {t + 20, b, 4}, {t + 60, a, 5}, {t + 40, a, 200}};
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        engine_under_test engine;
        ASSERT_TRUE(start_engine(which, &engine));
        const std::string metric = std::string("back_") + which;
        append(metric, first);
        process_result r = ship(engine, metric);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");  // b's first record goes back in time, not within b
        append(metric, second);
        r = ship(engine, metric);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        records_list all = first;
        all.insert(all.end(), second.begin(), second.end());
        if (which[0] == 'p') {
            EXPECT_EQ(r.err, "Warning: records not shipped to Prometheus: 2 (the first at 2026-06-11T17:47:35Z), "
                             "each older than an earlier record of its file, which Prometheus refuses as out of "
                             "order\n");
            EXPECT_NE(r.out.find("Shipped 2 records"), std::string::npos) << r.out;
            all.erase(all.begin() + 6);  // a at t + 40
            all.erase(all.begin() + 3);  // a at t + 55
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_NE(r.out.find("Shipped 4 records"), std::string::npos) << r.out;
        }
        EXPECT_EQ(engine.held(metric, "tester"), count_and_sum(all));
        EXPECT_EQ(cursor_of(metric).flags & DUMP_CURSOR_ORDERED, 0u);
    }
}

TEST_F(DumpShip, ACursorThatCannotBeFollowedStartsOverAndTheEngineHoldsEachRecordOnce)
{
    const int64_t a = key_of("a.c"), b = key_of("b.c");
    const records_list records = {{t, a, 1}, {t, a, 2}, {t + 1, b, 3}, {t + 2, a, 4}};
    struct start_over_case {
        const char *what;
        const char *reason;
        // Spoils what the first run left: the store, the cursor of url.
        std::function<void(DumpShip *, const std::string &metric, const std::string &cursor)> spoil;
        records_list after;  // the store's records once spoilt
    };
    const std::vector<start_over_case> cases = {
        {"a byte of the cursor changed", "it is damaged",
         [](DumpShip *, const std::string &, const std::string &cursor) {
             std::string bytes = read_file_bytes(cursor);
             bytes[44] ^= 1;
             write_file_bytes(cursor, bytes);
         },
         records},
        {"a cursor cut short", "it is damaged",
         [](DumpShip *, const std::string &, const std::string &cursor) {
             write_file_bytes(cursor, read_file_bytes(cursor).substr(0, 50));
         },
         records},
        {"a cursor of another URL", "it belongs to another destination",
         [](DumpShip *, const std::string &, const std::string &cursor) {
             dump_ship_cursor c;
             ASSERT_TRUE(dump_decode_cursor(read_file_bytes(cursor), &c));
             c.url = "http://127.0.0.1:1/elsewhere";
             write_file_bytes(cursor, dump_encode_cursor(c));
         },
         records},
        {"the store replaced by --import", "the database",
         [](DumpShip *test, const std::string &metric, const std::string &) { test->replace_by_import(metric, test->work); },
         records},
        {"the store cut below the cursor and written again", "the database",
         [a](DumpShip *test, const std::string &metric, const std::string &) {
             const std::string db = test->store_file(metric, 1, ".vlm");
             write_file_bytes(db, read_file_bytes(db).substr(0, 32));
             test->append(metric, {{t + 5, a, 9}});
         },
         {{t, a, 1}, {t, a, 2}, {t + 5, a, 9}}},
    };
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        engine_under_test engine;
        ASSERT_TRUE(start_engine(which, &engine));
        int n = 0;
        for (const start_over_case &c : cases) {
            SCOPED_TRACE(c.what);
            const std::string metric = std::string("over_") + which + std::to_string(n++);
            append(metric, records);
            process_result r = ship(engine, metric);
            ASSERT_EQ(r.exit_status, 0) << r.err;
            c.spoil(this, metric, cursor_file(metric));
            r = ship(engine, metric);
            EXPECT_EQ(r.exit_status, 0) << r.err;
            EXPECT_NE(r.err.find("Notice: the cursor " + cursor_file(metric) + " is not followed: " + c.reason),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("starts over from the first record"), std::string::npos) << r.err;
            EXPECT_NE(r.out.find("Shipped " + std::to_string(c.after.size()) + " records"), std::string::npos)
                << r.out;
            // Cut and written again: the points of the records cut stay in
            // the engine, which is what a store cut cannot take back.
            records_list held = c.after;
            if (c.after.size() != records.size())
                held.insert(held.end(), records.begin() + 2, records.end());
            EXPECT_EQ(engine.held(metric, "tester"), count_and_sum(held));
            EXPECT_EQ(ship(engine, metric).exit_status, 3);
        }
    }
}

TEST_F(DumpShip, AnEngineGoneOrRefusingLeavesTheCursorWhereItWas)
{
    const int64_t a = key_of("a.c");
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        const std::string dir = work + "/" + which;
        mkdir(dir.c_str(), 0700);
        const std::string metric = std::string("gone_") + which;
        {
            // Refused, and not for good: no receiver at that path for
            // Prometheus, no such database for InfluxDB (samples the
            // engine refuses for good are passed over: see
            // dump_ship_refusals_test.cpp).
            engine_under_test engine;
            std::string log;
            ASSERT_TRUE(engine.start(which, dir, &log)) << log;
            const std::string refused = std::string("refused_") + which;
            append(refused, {{t, a, 1}, {t + 1, a, 2}});
            engine_under_test elsewhere;
            elsewhere.name = engine.name;
            elsewhere.url = "http://127.0.0.1:" + std::to_string(engine.port) +
                            (which[0] == 'p' ? "/api/v1/nowhere" : "/write?db=none");
            const process_result r = ship(elsewhere, refused);
            EXPECT_EQ(r.exit_status, 4) << r.out << r.err;
            EXPECT_NE(r.err.find("refused 2 points (HTTP 404)"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("0 records shipped in this run, the rest is left for the next one"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(r.out, "");
            const dump_ship_cursor c = cursor_of(refused);
            EXPECT_EQ(c.position, 0u);
            // A first run cannot know what the engine holds of the store
            // (its cursor may have been removed): all of it stays marked.
            EXPECT_EQ(c.pending, 32u);

            // Unreachable: shipped once, then the engine is gone.
            const int64_t late = t + 5 * 3600;
            append(metric, {{late, a, 1}});
            ASSERT_EQ(ship(engine, metric).exit_status, 0);
            kill(engine.server.pid, SIGKILL);
            append(metric, {{late + 1, a, 2}});
            const auto began = std::chrono::steady_clock::now();
            const process_result gone = ship(engine, metric);
            EXPECT_EQ(gone.exit_status, 5) << gone.err;
            EXPECT_NE(gone.err.find("could not be reached at each of 3 tries"), std::string::npos) << gone.err;
            EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60));
            const dump_ship_cursor kept = cursor_of(metric);
            EXPECT_EQ(kept.position, 16u);
            EXPECT_EQ(kept.pending, 32u);  // the batch sent may have been stored
        }
    }
}

}  // namespace

namespace {

TEST_F(DumpShip, RunsKilledAtRandomPointsLeaveEachRecordStoredOnceOnceRunToTheEnd)
{
    // Three stores of one metric, of three users, growing between runs;
    // each run killed after a random delay, up to its end. Bounded: at most
    // 400 runs or 120 s per engine.
    const std::vector<std::string> users = {"ann", "bob", "cy"};
    const std::vector<int64_t> keys = {key_of("a.c"), key_of("b.c"), 0};
    std::mt19937 random(20261213);
    int kills_in_all = 0;
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        engine_under_test engine;
        ASSERT_TRUE(start_engine(which, &engine));
        const std::string metric = std::string("killed_") + which;
        std::map<std::string, records_list> stores;
        std::map<std::string, int64_t> clock;
        // The kills fall within twice the time of a whole run of a few
        // records, as this build and machine take it (a sanitizer's build
        // starts several times slower); the runs go on until enough of them
        // were killed with a batch in flight.
        append(metric, {{t, keys[0], 1}, {t, keys[0], 2}, {t + 1, keys[1], 3}}, "warm");
        const auto warm_began = std::chrono::steady_clock::now();
        ASSERT_EQ(ship(engine, metric, {"--batch=2"}, "warm").exit_status, 0);
        const int64_t whole_run =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - warm_began)
                .count();
        const auto kill_within = static_cast<unsigned>(std::max<int64_t>(2 * whole_run, 20000));
        int kills = 0, runs = 0, in_flight = 0;
        const auto began = std::chrono::steady_clock::now();
        while ((kills < 60 || in_flight < 10) && runs < 400 &&
               std::chrono::steady_clock::now() - began < std::chrono::seconds(120)) {
            const std::string &user = users[random() % users.size()];
            records_list added;
            for (int n = static_cast<int>(random() % 6); n > 0; --n) {
                if (random() % 2 == 0)
                    ++clock[user];  // else another record of the same second
                added.push_back({t + clock[user], keys[random() % keys.size()], static_cast<int64_t>(random() % 1000)});
            }
            append(metric, added, user);
            stores[user].insert(stores[user].end(), added.begin(), added.end());
            child_process child = spawn_process(VLM_DUMP_PATH,
                                                {VLM_DUMP_PATH, "-metric=" + metric, "-user=" + user,
                                                 "--ship=" + engine.url, "--to=" + engine.name, "--batch=2"},
                                                env);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % kill_within));
            kill(child.pid, SIGKILL);
            const process_result r = finish_process(child);
            ++runs;
            if (r.term_signal == SIGKILL) {
                ++kills;
                // Killed between a batch sent and its answer's mark: a mark
                // of one batch (2 records) past the position, not a whole
                // store marked by a first run.
                dump_ship_cursor c;
                const std::string name = cursor_file(metric + "." + user + ".");
                if (!name.empty() && dump_decode_cursor(read_file_bytes(name), &c) && c.pending > c.position &&
                    c.pending - c.position <= 2 * 16)
                    ++in_flight;
                continue;
            }
            // A run that ended before its kill ended well.
            EXPECT_TRUE(r.exit_status == 0 || r.exit_status == 3) << r.exit_status << r.err;
        }
        EXPECT_GE(kills, 60) << runs << " runs";
        // The kills must reach the runs' hard part, not only their start.
        EXPECT_GE(in_flight, 10) << kills << " kills within " << kill_within << " us";
        kills_in_all += kills;
        for (const std::string &user : users) {
            SCOPED_TRACE(user);
            process_result r;
            for (int run = 0; run < 5 && (r = ship(engine, metric, {}, user)).exit_status == 0;)
                ++run;
            EXPECT_EQ(r.exit_status, 3) << r.err;
            EXPECT_EQ(engine.held(metric, user), count_and_sum(stores[user]));
        }
    }
    if (kills_in_all > 0) {
        EXPECT_GE(kills_in_all, 100);
    }
}

}  // namespace

namespace {

// Killed by the fault injector right before or right after each rename of
// the cursor over the old one, and once with no cursor at all (removed):
// the next runs go on from what the cursor says, and Prometheus ends up
// holding each record once.
TEST_F(DumpShip, KilledAtEachCursorReplacementOrWithoutItsCursorTheEngineHoldsEachRecordOnce)
{
    const int64_t a = key_of("a.c"), b = key_of("b.c");
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        engine_under_test engine;
        ASSERT_TRUE(start_engine(which, &engine));
        const std::string metric = std::string("faults_") + which;
        records_list store;
        int killed = 0;
        for (int k = 1; k <= 6; ++k) {
            for (const char *action : {"kill", "kill-after"}) {
                SCOPED_TRACE(std::to_string(k) + action);
                const int64_t s = t + 10 * static_cast<int64_t>(store.size());
                const records_list added = {{s, a, k}, {s, a, 2 * k}, {s, b, 3 * k}, {s + 1, a, 4 * k},
                                            {s + 1, 0, 5 * k}};
                append(metric, added);
                store.insert(store.end(), added.begin(), added.end());
                env["VLM_FAULT"] = "rename@.cursor:" + std::to_string(k) + ":" + action;
                const process_result r =
                    run({"-metric=" + metric, "--ship=" + engine.url, "--to=" + engine.name, "--batch=2"},
                        VLM_DUMP_FAULTY_PATH);
                env.erase("VLM_FAULT");
                if (r.term_signal == SIGKILL)
                    ++killed;
                else
                    EXPECT_EQ(r.exit_status, 0) << r.err;
            }
        }
        EXPECT_GE(killed, 10);
        // A run to the end, then the cursor removed: every record is sent
        // again, and each lands on its point. (Records not yet shipped when
        // a cursor is removed may be passed over with the ones Prometheus
        // holds: ship_store.h, step 6.)
        EXPECT_EQ(ship(engine, metric).exit_status, 0);
        unlink(cursor_file(metric).c_str());
        process_result r = ship(engine, metric);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_NE(r.out.find("Shipped " + std::to_string(store.size()) + " records"), std::string::npos) << r.out;
        r = ship(engine, metric);
        EXPECT_EQ(r.exit_status, 3) << r.err;
        EXPECT_EQ(engine.held(metric, "tester"), count_and_sum(store));
    }
}

// The cursor removed by hand, and the run that sends everything again
// killed after its first batch: the next runs still know that any record
// may be held, and take Prometheus' refusals of them for what they are.
TEST_F(DumpShip, ARunKilledAfterItsCursorWasRemovedLeavesNoRefusalBehind)
{
    const int64_t a = key_of("a.c"), b = key_of("b.c");
    records_list store;
    for (int n = 0; n < 10; ++n)
        store.push_back({t + n, n % 2 == 0 ? a : b, n});
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        engine_under_test engine;
        ASSERT_TRUE(start_engine(which, &engine));
        const std::string metric = std::string("removed_") + which;
        append(metric, store);
        ASSERT_EQ(ship(engine, metric, {"--batch=2"}).exit_status, 0);
        unlink(cursor_file(metric).c_str());
        env["VLM_FAULT"] = "rename@.cursor:3:kill";
        const process_result killed =
            run({"-metric=" + metric, "--ship=" + engine.url, "--to=" + engine.name, "--batch=2"},
                VLM_DUMP_FAULTY_PATH);
        env.erase("VLM_FAULT");
        ASSERT_EQ(killed.term_signal, SIGKILL) << killed.err;
        const process_result r = ship(engine, metric, {"--batch=2"});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(ship(engine, metric).exit_status, 3);
        EXPECT_EQ(engine.held(metric, "tester"), count_and_sum(store));
    }
}

}  // namespace

namespace {

// A record being written at the end (its first bytes only) is left for the
// next run, which ships it once whole.
TEST_F(DumpShip, ARecordPartlyWrittenIsLeftForTheNextRun)
{
    const int64_t a = key_of("a.c");
    for (const char *which : engines) {
        SCOPED_TRACE(which);
        engine_under_test engine;
        ASSERT_TRUE(start_engine(which, &engine));
        const std::string metric = std::string("torn_") + which;
        append(metric, {{t, a, 1}, {t, a, 2}});
        const std::string db = store_file(metric, 1, ".vlm");
        const std::string last = le_words({t, a, 3, 0});
        std::ofstream(db, std::ios::binary | std::ios::app) << last.substr(0, 9);
        process_result r = ship(engine, metric);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_NE(r.out.find("Shipped 2 records"), std::string::npos) << r.out;
        EXPECT_EQ(cursor_of(metric).position, 32u);
        EXPECT_EQ(ship(engine, metric).exit_status, 3);
        std::ofstream(db, std::ios::binary | std::ios::app) << last.substr(9);
        r = ship(engine, metric);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_NE(r.out.find("Shipped 1 records"), std::string::npos) << r.out;
        EXPECT_EQ(engine.held(metric, "tester"), count_and_sum({{t, a, 1}, {t, a, 2}, {t, a, 3}}));
    }
}

}  // namespace

namespace {

// A run after the first reads the new records and the last second before
// them, not the store: with every read of the database from the 30th on
// failing, it still ships the new records of a store of 50,000. Once the
// store went back in time, a run reads it whole, and the same fault stops
// it. Checked by counting reads, not by timing.
TEST_F(DumpShip, ALaterRunReadsTheNewRecordsAndTheirSecondNotTheWholeStore)
{
    engine_under_test engine;
    std::string log;
    ASSERT_TRUE(engine.start("influxdb", work, &log)) << log;
    const std::vector<int64_t> keys = {key_of("a.c"), key_of("b.c"), 0};
    records_list store;
    for (int64_t r = 0; r < 50000; ++r)
        store.push_back({t + r / 10, keys[static_cast<size_t>(r) % 3], r % 97});
    append("big", store);
    ASSERT_EQ(ship(engine, "big").exit_status, 0);

    const auto faulty_ship = [&] {
        env["VLM_FAULT"] = "fread@.vlm:30+:EIO";
        const process_result r =
            run({"-metric=big", "--ship=" + engine.url, "--to=influxdb"}, VLM_DUMP_FAULTY_PATH);
        env.erase("VLM_FAULT");
        return r;
    };
    // Three more records in the last second, which the run must count
    // after the store's.
    const int64_t last = store.back()[0];
    const records_list more = {{last, keys[0], 1000}, {last, keys[1], 2000}, {last + 1, keys[2], 3000}};
    append("big", more);
    store.insert(store.end(), more.begin(), more.end());
    process_result r = faulty_ship();
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("Shipped 3 records"), std::string::npos) << r.out;
    EXPECT_EQ(engine.held("big", "tester"), count_and_sum(store));

    const records_list back = {{t, keys[0], 5}};
    append("big", back);
    store.insert(store.end(), back.begin(), back.end());
    r = faulty_ship();
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Error: cannot read"), std::string::npos) << r.err;
    r = ship(engine, "big");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("Shipped 1 records"), std::string::npos) << r.out;
    EXPECT_EQ(engine.held("big", "tester"), count_and_sum(store));
}

}  // namespace

namespace {

// --ship with no store named: every store of the root in one run, each
// with its cursor. Steps in order, on one root per engine: a store shipped
// alone is continued, not started over; nothing new anywhere; a store whose
// database cannot be read among good ones; a store the engine refuses; the
// engine gone, where the run stops at the first store.
TEST_F(DumpShip, EveryStoreOfTheRootInOneRunEachWithItsCursor)
{
    const int64_t a = key_of("a.c"), b = key_of("b.c");
    const std::vector<std::string> users = {"ann", "bob", "cy"};
    const std::string fixture_root = root;
    struct root_back {
        std::string &root;
        env_map &env;
        std::string fixture_root;
        ~root_back()
        {
            root = fixture_root;
            env["OBRAN_VLM_ROOT"] = fixture_root;
        }
    } back{root, env, fixture_root};
    const int64_t early = t - 5 * 3600;  // older than Prometheus takes once it holds t

    for (const char *which : engines) {
        SCOPED_TRACE(which);
        root = work + "/" + which + " root";
        env["OBRAN_VLM_ROOT"] = root;
        mkdir(root.c_str(), 0700);
        engine_under_test engine;
        ASSERT_TRUE(start_engine(which, &engine));
        const std::string url = engine.url + (which[0] == 'i' ? "&precision=ms" : "");
        std::map<std::string, records_list> stores = {
            {"ann", {{t, a, 1}, {t, a, 2}, {t + 1, b, 3}}},
            {"bob", {{t, a, 10}, {t + 2, b, 20}}},
            {"cy", {{t + 1, a, 100}, {t + 1, a, 200}, {t + 1, 0, 300}}},
        };
        for (const auto &s : stores)
            append("m", s.second, s.first);
        const auto add = [&](const std::string &user, const records_list &records) {
            append("m", records, user);
            stores[user].insert(stores[user].end(), records.begin(), records.end());
        };
        const std::string cy_db = store_file("m", 1, ".vlm", "cy");

        struct step {
            const char *what;
            std::function<void()> before;
            std::vector<std::string> more;
            int status;
            std::vector<std::string> out;  // each in the standard output
            std::vector<std::string> err;  // each in the error output; none: it is empty
            std::vector<std::string> held; // the users whose stores the engine must hold whole
        };
        const step steps[] = {
            {"one store shipped alone, then every store",
             [&] { ASSERT_EQ(ship(engine, "m", {}, "ann").exit_status, 0); },
             {},
             0,
             {"Nothing new to ship from m.ann.1 to " + url + "\n", shipped_line(2, "m", url, "bob"),
              shipped_line(3, "m", url, "cy")},
             {},
             users},
            {"nothing new anywhere", [] {}, {"--quiet"}, 3, {}, {}, users},
            {"a database that cannot be read among good stores",
             [&] {
                 add("ann", {{t + 3, a, 4}});
                 add("bob", {{t + 3, b, 30}});
                 ASSERT_EQ(rename(cy_db.c_str(), (cy_db + ".kept").c_str()), 0);
                 ASSERT_EQ(mkdir(cy_db.c_str(), 0700), 0);
             },
             {},
             1,
             {shipped_line(1, "m", url, "ann"), shipped_line(1, "m", url, "bob")},
             {cy_db},
             {"ann", "bob"}},
            {"a store with a record the engine refuses for good, after good ones",
             [&] {
                 ASSERT_EQ(rmdir(cy_db.c_str()), 0);
                 ASSERT_EQ(rename((cy_db + ".kept").c_str(), cy_db.c_str()), 0);
                 add("cy", {{t + 4, a, 5}});
                 append("old", {{early, a, 1}}, "zed");
                 if (which[0] == 'i') {
                     ASSERT_NE(http(engine.port, "POST", "/write?db=t",
                                    "old,file=a.c,user=zed value1=\"text\" " + std::to_string(early - 100) +
                                        "000000000"),
                               "");
                 }
             },
             {"--quiet"},
             6,
             {},
             {"Warning: 1 records of old.zed.1 not shipped, the earliest at ", "refused them for good as "},
             users},
            {"the engine gone: the run stops at the first store",
             [&] {
                 kill(engine.server.pid, SIGKILL);
                 append("m", {{t + 5, a, 6}}, "ann");
                 append("m", {{t + 5, a, 7}}, "bob");
             },
             {"--quiet"},
             5,
             {},
             {"could not be reached at each of 3 tries",
              "Error: " + url + " could not be reached; the 3 stores after m.ann.1 are left for the next run\n"},
             {}},
        };
        for (const step &s : steps) {
            SCOPED_TRACE(s.what);
            s.before();
            if (HasFatalFailure())
                return;
            std::vector<std::string> args = {"--ship=" + engine.url, "--to=" + engine.name};
            args.insert(args.end(), s.more.begin(), s.more.end());
            const process_result r = dump(args);
            EXPECT_EQ(r.exit_status, s.status) << r.out << r.err;
            if (s.out.empty()) {
                EXPECT_EQ(r.out, "");
            }
            for (const std::string &piece : s.out)
                EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
            if (s.err.empty()) {
                EXPECT_EQ(r.err, "");
            }
            for (const std::string &piece : s.err)
                EXPECT_NE(r.err.find(piece), std::string::npos) << piece << "\n" << r.err;
            for (const std::string &user : s.held)
                EXPECT_EQ(engine.held("m", user), count_and_sum(stores[user])) << user;
        }
        // The engine gone left bob's cursor before its new record, with no
        // batch in flight: bob was not tried.
        const dump_ship_cursor bob = cursor_of("m.bob.");
        EXPECT_EQ(bob.position, 16 * stores["bob"].size());
        EXPECT_EQ(bob.pending, bob.position);
    }
}

}  // namespace
