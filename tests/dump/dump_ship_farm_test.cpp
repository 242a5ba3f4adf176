// A build farm shipping to one Prometheus and one InfluxDB at once: three
// hosts, each a store root of its own with the stores of one user, each
// shipped by a loop of `vlm_dump --ship` runs with no store named, killed
// (SIGKILL) at random points and started again, while records are added
// to every store (several of a file in one second, some back in time) and
// one store of each host is replaced by --import. Once every loop is
// stopped and the last runs found nothing new, each engine holds each
// record once: its count and sum per series equal the stores' (for
// Prometheus, less the records back in time that the shipper leaves out).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "dump/ship/ship_cursor.h"
#include "tests/dump/engine_servers.h"
#include "tests/dump/vlm_dump_fixture.h"

namespace {

const int64_t t = engine_test_second;
const char *const metrics[] = {"farm_a", "farm_b"};
const char *const replaced_metric = "farm_b";  // the store of each host replaced by --import

// One build host: its store root and its user.
struct farm_host {
    std::string user;
    std::string root;
    env_map env;
    std::map<std::string, engine_records> stores;  // per metric, every record added
    std::map<std::string, int64_t> clock;          // per metric, the latest second added
    std::atomic<int> replacing{0};                 // odd while a store of the host is being replaced
    std::atomic<int> replacements{0};

    std::string db(const std::string &metric) const { return root + "/" + metric + "." + user + ".1.vlm"; }
};

// What a run that ended on its own ended with, when it is not what a run
// ends with.
struct odd_run {
    std::string host, engine;
    int status;
    std::string err;
};

// The records of a store that the shipper sends to Prometheus: the others
// are stamped before an earlier record of their file, which Prometheus
// refuses (the stamp of a record: its second, and its place among the
// records of its file in that second).
engine_records sent_to_prometheus(const engine_records &records)
{
    std::map<std::pair<int64_t, int64_t>, int64_t> in_second;      // (key, second) -> records so far
    std::map<int64_t, std::pair<int64_t, int64_t>> latest;         // key -> latest stamp sent
    engine_records kept;
    for (const auto &r : records) {
        const std::pair<int64_t, int64_t> stamp(r[0], in_second[{r[1], r[0]}]++);
        const auto found = latest.find(r[1]);
        if (found != latest.end() && stamp < found->second)
            continue;
        latest[r[1]] = stamp;
        kept.push_back(r);
    }
    return kept;
}

void append_records(const std::string &db, const engine_records &records)
{
    std::string bytes;
    for (const auto &r : records)
        bytes += le_words({r[0], r[1], r[2], 0});
    std::ofstream(db, std::ios::binary | std::ios::app) << bytes;
    // --ship reads the database alone; the index only marks the store.
    std::ofstream(db.substr(0, db.size() - 4) + ".idx", std::ios::binary | std::ios::app);
}

class DumpShipFarm : public VlmDumpTest {
protected:
    std::string work;
    void SetUp() override
    {
        VlmDumpTest::SetUp();
        work = make_temp_dir("vlm farm-");
        if (find_program("prometheus").empty() || find_program("influxd").empty())
            GTEST_SKIP() << "prometheus and influxd (Debian packages prometheus and influxdb) are not installed";
    }
    void TearDown() override
    {
        remove_tree(work);
        VlmDumpTest::TearDown();
    }

    // Starts the engine which, its files in a directory of its own under
    // work; a failure carries the engine's log.
    ::testing::AssertionResult start_engine(const char *which, engine_under_test *engine)
    {
        return engine->start_under(work, which);
    }
};

TEST_F(DumpShipFarm, ThreeHostsShippingAtOnceKilledAtRandomLeaveEachRecordOnceInEachEngine)
{
    engine_under_test engines[2];
    ASSERT_TRUE(start_engine("prometheus", &engines[0]));
    ASSERT_TRUE(start_engine("influxdb", &engines[1]));

    farm_host hosts[3];
    const char *const users[] = {"ann", "bob", "cy"};
    const std::vector<int64_t> keys = {key_of("a.c"), key_of("b.c"), 0};
    for (int h = 0; h < 3; ++h) {
        hosts[h].user = users[h];
        hosts[h].root = work + "/host " + std::to_string(h);
        mkdir(hosts[h].root.c_str(), 0700);
        hosts[h].env = env;
        hosts[h].env["OBRAN_VLM_ROOT"] = hosts[h].root;
        hosts[h].env["OBRAN_VLM_USER"] = users[h];
    }

    // The kills fall within twice the time of a whole run that ships a few
    // records, as this build and machine take it (a sanitizer's build
    // starts vlm_dump and vlm_ship several times slower, and a fixed
    // window can end before any batch is sent), measured on a store of
    // its own, not one of the hosts'.
    env_map warm_env = env;
    warm_env["OBRAN_VLM_ROOT"] = work + "/warm";
    warm_env["OBRAN_VLM_USER"] = "warm";
    mkdir((work + "/warm").c_str(), 0700);
    append_records(work + "/warm/farm_warm.warm.1.vlm",
                   {{t, keys[0], 1}, {t, keys[0], 2}, {t + 1, keys[1], 3}, {t + 2, keys[0], 4}});
    const auto warm_began = std::chrono::steady_clock::now();
    const process_result warm =
        run_process(VLM_DUMP_PATH, {VLM_DUMP_PATH, "--ship=" + engines[0].url, "--to=" + engines[0].name, "--batch=3"},
                    warm_env);
    ASSERT_EQ(warm.exit_status, 0) << warm.err;
    const int64_t whole_run =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - warm_began).count();
    const auto kill_within = static_cast<unsigned>(std::max<int64_t>(2 * whole_run, 60000));

    // The writer: a few records at a time into a store of a host, one
    // second on or the same second, now and then back in time; each host's
    // replaced store exported and imported again at its point of the run.
    const auto phase = std::chrono::seconds(40);
    const auto began = std::chrono::steady_clock::now();
    std::atomic<bool> stop{false};
    std::vector<std::string> writer_failures;
    std::thread writer([&] {
        std::mt19937 random(20261214);
        int next_replacement = 0;
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10 + random() % 30));
            const auto elapsed = std::chrono::steady_clock::now() - began;
            if (next_replacement < 3 && elapsed > phase * (next_replacement + 1) / 4) {
                farm_host &host = hosts[next_replacement++];
                ++host.replacing;
                const std::string db = host.db(replaced_metric), csv_name = host.root + ".csv";
                const process_result csv = run_process(
                    VLM_DUMP_PATH, {VLM_DUMP_PATH, std::string("-metric=") + replaced_metric, "--csv"}, host.env);
                write_file_bytes(csv_name, csv.out);
                const std::string base = db.substr(0, db.size() - 4);
                for (const char *ending : {".idx", ".vlm", ".names"})
                    unlink((base + ending).c_str());
                const process_result imported = run_process(
                    VLM_DUMP_PATH,
                    {VLM_DUMP_PATH, std::string("-metric=") + replaced_metric, "--import=" + csv_name}, host.env);
                if (csv.exit_status != 0 || imported.exit_status != 0)
                    writer_failures.push_back(host.user + ": " + csv.err + imported.err);
                ++host.replacements;
                ++host.replacing;
                continue;
            }
            farm_host &host = hosts[random() % 3];
            const std::string metric = metrics[random() % 2];
            int64_t &clock = host.clock[metric];
            engine_records added;
            for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
                if (random() % 2 == 0)
                    ++clock;
                const int64_t second = random() % 20 == 0 ? clock - 1 - static_cast<int64_t>(random() % 20) : clock;
                added.push_back({t + std::max<int64_t>(second, 0), keys[random() % keys.size()],
                                 static_cast<int64_t>(random() % 1000)});
            }
            append_records(host.db(metric), added);
            host.stores[metric].insert(host.stores[metric].end(), added.begin(), added.end());
        }
    });

    // The shippers: one loop per host, each run to one of the engines with
    // no store named, killed after a random delay (one run in six left to
    // end on its own).
    std::atomic<int> kills{0}, in_flight{0}, runs{0}, started_over{0};
    std::mutex odd_mutex;
    std::vector<odd_run> odd_runs;
    std::vector<std::thread> shippers;
    for (int h = 0; h < 3; ++h) {
        shippers.emplace_back([&, h] {
            farm_host &host = hosts[h];
            std::mt19937 random(20261215 + h);
            while (std::chrono::steady_clock::now() - began < phase) {
                const engine_under_test &engine = engines[random() % 2];
                const int replacing_before = host.replacing;
                child_process child = spawn_process(
                    VLM_DUMP_PATH, {VLM_DUMP_PATH, "--ship=" + engine.url, "--to=" + engine.name, "--batch=3"},
                    host.env);
                if (random() % 6 != 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(random() % kill_within));
                    kill(child.pid, SIGKILL);
                }
                const process_result r = finish_process(child);
                ++runs;
                if (r.err.find("starts over from the first record") != std::string::npos)
                    ++started_over;
                if (r.term_signal == SIGKILL) {
                    ++kills;
                    // Killed between a batch sent and its answer's mark: a
                    // mark of one batch (3 records of 16 bytes) past the
                    // position, not a whole store marked by a first run.
                    for (const char *metric : metrics) {
                        const std::string name = host.root + "/.vlm-ship/" + metric + "." + host.user + ".1." +
                                                 engine.name + "-";
                        for (const std::string &entry : directory_entries(host.root + "/.vlm-ship")) {
                            dump_ship_cursor c;
                            const std::string path = host.root + "/.vlm-ship/" + entry;
                            if (path.compare(0, name.size(), name) == 0 && entry.size() > 7 &&
                                entry.compare(entry.size() - 7, 7, ".cursor") == 0 &&
                                dump_decode_cursor(read_file_bytes(path), &c) && c.pending > c.position &&
                                c.pending - c.position <= 3 * 16)
                                ++in_flight;
                        }
                    }
                    continue;
                }
                // A run that ended ended well; a store being replaced may
                // be found without its database.
                const bool replaced_meanwhile = replacing_before % 2 != 0 || host.replacing != replacing_before;
                if (r.exit_status == 0 || r.exit_status == 3 || (r.exit_status == 1 && replaced_meanwhile))
                    continue;
                std::lock_guard<std::mutex> lock(odd_mutex);
                odd_runs.push_back({host.user, engine.name, r.exit_status, r.err});
            }
        });
    }
    for (std::thread &shipper : shippers)
        shipper.join();
    stop = true;
    writer.join();
    const double kill_phase_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    EXPECT_EQ(writer_failures, std::vector<std::string>());
    for (const odd_run &odd : odd_runs)
        ADD_FAILURE() << odd.host << " to " << odd.engine << ": status " << odd.status << "\n" << odd.err;
    EXPECT_GE(kills, 100) << runs << " runs";
    // The kills must reach the runs' hard part, not only their start.
    EXPECT_GE(in_flight, 10) << kills << " kills within " << kill_within << " us";
    for (const farm_host &host : hosts)
        EXPECT_EQ(host.replacements, 1) << host.user;

    // The last runs, each to its end, until nothing is new; then every
    // series of every store, in each engine.
    for (engine_under_test &engine : engines) {
        SCOPED_TRACE(engine.name);
        for (farm_host &host : hosts) {
            SCOPED_TRACE(host.user);
            process_result r;
            for (int run = 0; run < 5; ++run) {
                r = run_process(VLM_DUMP_PATH,
                                {VLM_DUMP_PATH, "--ship=" + engine.url, "--to=" + engine.name, "--quiet"},
                                host.env);
                if (r.err.find("starts over from the first record") != std::string::npos)
                    ++started_over;
                if (r.exit_status != 0)
                    break;
            }
            EXPECT_EQ(r.exit_status, 3) << r.err;
            for (const char *metric : metrics) {
                SCOPED_TRACE(metric);
                const engine_records &records = host.stores[metric];
                ASSERT_FALSE(records.empty());
                EXPECT_EQ(engine.held(metric, host.user),
                          count_and_sum(engine.name == "prometheus" ? sent_to_prometheus(records) : records));
            }
        }
    }
    // Each replaced store was started over at least once per engine.
    EXPECT_GE(started_over, 6);
    const double total_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    printf("farm: %d runs, %d kills (%d with a batch in flight), %d start-overs; kill phase %.1f s, in all %.1f s\n",
           runs.load(), kills.load(), in_flight.load(), started_over.load(), kill_phase_s, total_s);
}

}  // namespace
