// The C interface through the shared library: what is added is read back,
// listed and checked, each failure comes back as its own status with the
// text the store would have printed, and nothing reaches standard error.
#include "velmora/velmora.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/lock_records.h"

namespace {

// Callback for nftw that deletes each entry it is handed. TearDown walks with FTW_DEPTH, so a
// folder's contents come before the folder itself and remove finds it empty. A nonzero return from
// remove stops the walk.
int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

// A fresh root in a 0700 folder whose name holds a space.
class CApi : public ::testing::Test {
protected:
    // mkdtemp replaces the six X's and creates the folder with mode 0700. The stores live one
    // level down in root_, so top_ can hold paths outside any root, such as a root that does not
    // exist or the captured standard error.
    void SetUp() override
    {
        char name[] = "/tmp/velmora capi XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        top_ = name;
        root_ = top_ + "/root";
        ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
    }
    // FTW_PHYS keeps the walk from following symbolic links; 16 is the most descriptors nftw may
    // hold open at once. The result is ignored, so a failed cleanup does not fail the test.
    void TearDown() override { nftw(top_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

    // Store files are named metric.user.count plus an ending, as in file("busy.tester.1.lck").
    std::string file(const std::string &name) const { return root_ + "/" + name; }

    std::string top_;
    std::string root_;
};

// On failure the call records a test failure and the key stays 0, so later comparisons fail
// against real keys instead of the test stopping here.
uint32_t key_of(const char *name)
{
    uint32_t key = 0;
    EXPECT_EQ(velmora_file_key(name, &key), VELMORA_OK);
    return key;
}

// Records come back in the order velmora_next yields them, and the loop must end on VELMORA_END,
// not on an error. Each record's name points into the reader, so it is nulled before the copy
// outlives velmora_close.
std::vector<velmora_record> read_all(const char *root, const char *metric, const char *user, int32_t count)
{
    std::vector<velmora_record> records;
    velmora_reader *reader = nullptr;
    EXPECT_EQ(velmora_open(root, metric, user, count, &reader), VELMORA_OK) << velmora_error_text();
    velmora_record record;
    int32_t status;
    while ((status = velmora_next(reader, &record)) == VELMORA_OK) {
        record.name = nullptr;  // the reader's; gone with it
        records.push_back(record);
    }
    EXPECT_EQ(status, VELMORA_END);
    velmora_close(reader);
    return records;
}

// A total is the sum over keys of each key's latest value. For the first value: at 1000 a brings
// 10; at 1001 b adds 5 for 15; at 1002 a's 7 replaces its 10, giving 15 - 10 + 7 = 12. The second
// value goes 1, 1 + 2 = 3, then 3 - 1 + 3 = 5.
TEST_F(CApi, AddedMeasuresReadBackWithTotalsNamesAndLatest)
{
    const int32_t first[2] = {10, 1}, second[2] = {5, 2}, third[2] = {7, 3};
    ASSERT_EQ(velmora_add(root_.c_str(), "build", "tester", "src/a.c", 1000, 2, first, 0), VELMORA_OK)
        << velmora_error_text();
    ASSERT_EQ(velmora_add(root_.c_str(), "build", "tester", "src/b.c", 1001, 2, second, 0), VELMORA_OK);
    ASSERT_EQ(velmora_add(root_.c_str(), "build", "tester", "src/a.c", 1002, 2, third, 0), VELMORA_OK);
    // A success leaves the error text empty rather than holding an earlier message.
    EXPECT_STREQ(velmora_error_text(), "");

    const uint32_t a = key_of("src/a.c"), b = key_of("src/b.c");
    ASSERT_NE(a, b);
    const std::vector<velmora_record> records = read_all(root_.c_str(), "build", "tester", 2);
    ASSERT_EQ(records.size(), 3u);
    struct expected {
        int64_t time;
        uint32_t key;
        int32_t value0, value1, total0, total1;
    } const cases[] = {{1000, a, 10, 1, 10, 1}, {1001, b, 5, 2, 15, 3}, {1002, a, 7, 3, 12, 5}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].time, cases[i].time);
        EXPECT_EQ(records[i].key, cases[i].key);
        EXPECT_EQ(records[i].count, 2);
        EXPECT_EQ(records[i].values[0], cases[i].value0);
        EXPECT_EQ(records[i].values[1], cases[i].value1);
        EXPECT_EQ(records[i].totals[0], cases[i].total0);
        EXPECT_EQ(records[i].totals[1], cases[i].total1);
    }

    // A second reader is kept open so that the name pointer stays valid and velmora_latest can run
    // between steps of the iteration.
    velmora_reader *reader = nullptr;
    ASSERT_EQ(velmora_open(root_.c_str(), "build", "tester", 2, &reader), VELMORA_OK);
    velmora_record record;
    ASSERT_EQ(velmora_next(reader, &record), VELMORA_OK);
    ASSERT_NE(record.name, nullptr);
    EXPECT_STREQ(record.name, "src/a.c");
    // The latest of a key is its newest record, and looking it up leaves
    // the iteration where it was.
    ASSERT_EQ(velmora_latest(reader, a, &record), VELMORA_OK);
    EXPECT_EQ(record.time, 1002);
    EXPECT_EQ(record.values[0], 7);
    ASSERT_EQ(velmora_latest(reader, b, &record), VELMORA_OK);
    EXPECT_EQ(record.time, 1001);
    EXPECT_STREQ(record.name, "src/b.c");
    // A key one bit away from a's, with no record, gives VELMORA_END rather than an error.
    EXPECT_EQ(velmora_latest(reader, a ^ 2u, &record), VELMORA_END);
    // After three lookups the iteration still goes on to the second record, at 1001.
    ASSERT_EQ(velmora_next(reader, &record), VELMORA_OK);
    EXPECT_EQ(record.time, 1001);
    velmora_close(reader);

    // Preset to 99, so the check against zero proves that velmora_check wrote the count.
    uint64_t faults = 99;
    ASSERT_EQ(velmora_check(root_.c_str(), "build", "tester", 2, &faults), VELMORA_OK);
    EXPECT_EQ(faults, 0u);
}

// A time of 0 stands for the current time, bracketed here between two time() readings. A null name
// gives key 0, and a negative value is stored as it is.
TEST_F(CApi, MeasureWithoutTimeStampOrNameGetsNowAndKeyZero)
{
    const int32_t value = -3;
    const int64_t before = time(nullptr);
    ASSERT_EQ(velmora_add(root_.c_str(), "m", "tester", nullptr, 0, 1, &value, 0), VELMORA_OK);
    const int64_t after = time(nullptr);
    const std::vector<velmora_record> records = read_all(root_.c_str(), "m", "tester", 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_GE(records[0].time, before);
    EXPECT_LE(records[0].time, after);
    EXPECT_EQ(records[0].key, 0u);
    EXPECT_EQ(records[0].values[0], -3);
}

// Context handed through velmora_list to collect_store.
struct listed {
    std::vector<std::string> stores;
    size_t stop_after = 0;  // 0: never
};

// Appends "metric|user|count" and returns 1, which ends the listing, once the list reaches
// stop_after. With stop_after 0 the size, at least 1 after the push, never matches, so every store
// is visited.
int32_t collect_store(void *context, const char *metric, const char *user, int32_t count)
{
    listed *out = static_cast<listed *>(context);
    out->stores.push_back(std::string(metric) + "|" + user + "|" + std::to_string(count));
    return out->stores.size() == out->stop_after ? 1 : 0;
}

TEST_F(CApi, ListNamesEachStoreOnceInNameOrder)
{
    const int32_t values[3] = {1, 2, 3};
    ASSERT_EQ(velmora_add(root_.c_str(), "size", "ann", "x", 1, 3, values, 0), VELMORA_OK);
    ASSERT_EQ(velmora_add(root_.c_str(), "build.time", "bob", "x", 1, 1, values, 0), VELMORA_OK);
    std::ofstream(file("notes.txt")) << "not a store\n";
    std::ofstream(file("only.index.2.idx"));  // a store with an index alone is listed too

    listed all;
    ASSERT_EQ(velmora_list(root_.c_str(), collect_store, &all), VELMORA_OK);
    EXPECT_EQ(all.stores, (std::vector<std::string>{"build.time|bob|1", "only|index|2", "size|ann|3"}) );

    // Stopping early through the callback's 1 still returns VELMORA_OK, with only the first store
    // seen.
    listed first;
    first.stop_after = 1;
    ASSERT_EQ(velmora_list(root_.c_str(), collect_store, &first), VELMORA_OK);
    EXPECT_EQ(first.stores.size(), 1u);
}

// Standard error sent to a file for a test's duration.
class stderr_to_file {
public:
    // Flushing first sends anything still buffered to the old standard error. dup keeps a copy of
    // descriptor 2 for the restore, and fd is closed once dup2 has made descriptor 2 refer to the
    // file.
    explicit stderr_to_file(const std::string &name)
    {
        fflush(stderr);
        saved_ = dup(2);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    // Flushes what was printed into the file before putting the saved descriptor back on 2 and
    // closing the copy.
    ~stderr_to_file()
    {
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

private:
    // Copy of the original descriptor 2.
    int saved_;
};

// Every failing call runs with standard error sent to a file under top_, and that file must be
// empty at the end; each status and its text are checked right after the call.
TEST_F(CApi, FailuresComeBackAsTheirStatusWithTheTextUnprinted)
{
    const int32_t value = 1;
    // Lies under top_ but is never created, so it is no root.
    const std::string missing = top_ + "/no such root";
    // A FIFO at the .vlm name of metric piped, user tester, count 1: a store file that is not a
    // regular file.
    ASSERT_EQ(mkfifo(file("piped.tester.1.vlm").c_str(), 0600), 0);
    const std::string errors = top_ + "/stderr";
    {
        stderr_to_file quiet(errors);
        EXPECT_EQ(velmora_add(missing.c_str(), "m", "tester", nullptr, 0, 1, &value, 0), VELMORA_E_NO_ROOT);
        EXPECT_NE(std::string(velmora_error_text()).find("Kestal - Velmora: "), std::string::npos);
        EXPECT_NE(std::string(velmora_error_text()).find(missing), std::string::npos) << velmora_error_text();

        // The reader starts non-null, pointing at itself, so the check that follows shows that a
        // failing velmora_open sets it to nullptr.
        velmora_reader *reader = reinterpret_cast<velmora_reader *>(&reader);
        EXPECT_EQ(velmora_open(missing.c_str(), "m", "tester", 1, &reader), VELMORA_E_NO_ROOT);
        EXPECT_EQ(reader, nullptr);
        // A root that exists but lacks the store gives VELMORA_E_NOT_FOUND, and the text names the
        // missing file.
        EXPECT_EQ(velmora_open(root_.c_str(), "absent", "tester", 1, &reader), VELMORA_E_NOT_FOUND);
        EXPECT_NE(std::string(velmora_error_text()).find("absent.tester.1.vlm"), std::string::npos);
        listed none;
        EXPECT_EQ(velmora_list(missing.c_str(), collect_store, &none), VELMORA_E_NO_ROOT);
        uint64_t faults = 0;
        EXPECT_EQ(velmora_check(root_.c_str(), "absent", "tester", 1, &faults), VELMORA_E_NOT_FOUND);

        EXPECT_EQ(velmora_add(root_.c_str(), "piped", "tester", nullptr, 0, 1, &value, 0), VELMORA_E_NOT_REGULAR)
            << velmora_error_text();
        EXPECT_NE(std::string(velmora_error_text()), "");  // the store's own words, as vlm_add prints them
        EXPECT_EQ(velmora_open(root_.c_str(), "piped", "tester", 1, &reader), VELMORA_E_NOT_REGULAR);

        // Eleven zeros serve the cases below; counts 0 and 11 both fall outside the allowed range.
        const int32_t eleven[11] = {};
        EXPECT_EQ(velmora_add(root_.c_str(), "m", "tester", nullptr, 0, 0, eleven, 0), VELMORA_E_ARGUMENT);
        EXPECT_EQ(velmora_add(root_.c_str(), "m", "tester", nullptr, 0, 11, eleven, 0), VELMORA_E_ARGUMENT);
        // A time of 2^31, one past the largest 32-bit signed value, is refused.
        EXPECT_EQ(velmora_add(root_.c_str(), "m", "tester", nullptr, int64_t(1) << 31, 1, eleven, 0),
                  VELMORA_E_ARGUMENT);
        EXPECT_EQ(velmora_add(root_.c_str(), nullptr, "tester", nullptr, 0, 1, eleven, 0), VELMORA_E_ARGUMENT);
        // A refused argument is named in the text, framed as the store's are.
        EXPECT_STREQ(velmora_error_text(), "Kestal - Velmora: velmora_add: metric or values is null\n");
        // velmora_open refuses count 11 as velmora_add does.
        EXPECT_EQ(velmora_open(root_.c_str(), "m", "tester", 11, &reader), VELMORA_E_ARGUMENT);
        EXPECT_STREQ(velmora_error_text(),
                     "Kestal - Velmora: velmora_open: count is outside 1..VELMORA_MAX_VALUES\n");
        EXPECT_EQ(reader, nullptr);
    }
    // The redirection ended with the block, so the file holds whatever the calls wrote to standard
    // error, which must be nothing.
    std::ifstream in(errors);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, "");
}

TEST_F(CApi, BusyStoreGivesUpAfterTheBoundedWaitAndStoresNothing)
{
    // A live holder: this very process, with the lock's flock held on a
    // descriptor of its own, as a run in the middle of its add.
    const std::string lock = file("busy.tester.1.lck");
    // The lock record carries this process's id, host, boot id and the current time, so the holder
    // looks alive. A flock on a separate open descriptor makes the add's own lock attempt
    // conflict.
    std::ofstream(lock, std::ios::binary) << lock_record(static_cast<uint32_t>(getpid()), this_host(),
                                                         this_boot_id(), time(nullptr));
    const int held = open(lock.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    const int32_t value = 4;
    const auto start = std::chrono::steady_clock::now();
    // The last argument bounds the wait. Giving up only after at least 0.3 s shows that it counts
    // milliseconds.
    const int32_t status = velmora_add(root_.c_str(), "busy", "tester", nullptr, 0, 1, &value, 300);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status, VELMORA_E_BUSY) << velmora_error_text();
    EXPECT_GE(waited, 0.3);
    EXPECT_NE(std::string(velmora_error_text()).find("busy.tester.1.lck"), std::string::npos);
    // The holder's lock file is left in place, and no record file was made.
    EXPECT_NE(access(file("busy.tester.1.lck").c_str(), F_OK), -1);
    EXPECT_EQ(access(file("busy.tester.1.vlm").c_str(), F_OK), -1);

    // Once the holder is gone the same add goes through.
    close(held);
    remove(lock.c_str());
    EXPECT_EQ(velmora_add(root_.c_str(), "busy", "tester", nullptr, 0, 1, &value, 300), VELMORA_OK)
        << velmora_error_text();
}

TEST_F(CApi, CheckCountsTheFaultsOfADamagedStore)
{
    const int32_t values[2] = {3, 4};
    // Two records for keys a and b, at times 5 and 6.
    ASSERT_EQ(velmora_add(root_.c_str(), "d", "tester", "a", 5, 1, values, 0), VELMORA_OK);
    ASSERT_EQ(velmora_add(root_.c_str(), "d", "tester", "b", 6, 1, values + 1, 0), VELMORA_OK);
    // A half record at the end of the records.
    std::ofstream(file("d.tester.1.vlm"), std::ios::binary | std::ios::app) << "abc";
    // The reader still yields the two whole records and then ends with VELMORA_END.
    EXPECT_EQ(read_all(root_.c_str(), "d", "tester", 1).size(), 2u);
    uint64_t faults = 0;
    // velmora_check returns VELMORA_OK for a store it could read and reports the damage as one
    // fault, with the error text set.
    ASSERT_EQ(velmora_check(root_.c_str(), "d", "tester", 1, &faults), VELMORA_OK);
    EXPECT_EQ(faults, 1u);
    EXPECT_NE(std::string(velmora_error_text()), "");
}

// The stores of a root as vlm_dump --list finds them: a FIFO, or a
// directory, at a store's name is no store (opening a FIFO could wait for
// ever), and the counts of one metric and user come in numeric order.
TEST_F(CApi, ListLeavesOutFilesThatHoldNoRecordsAndOrdersCountsAsNumbers)
{
    // Ten zeros cover the largest count used. The counts are added as 10, 2, 9; by text "10" would
    // sort before "2", so the expected 2, 9, 10 shows a numeric order.
    const int32_t values[10] = {};
    for (const int32_t count : {10, 2, 9})
        ASSERT_EQ(velmora_add(root_.c_str(), "m", "ann", "x", 1, count, values, 0), VELMORA_OK)
            << velmora_error_text();
    ASSERT_EQ(mkfifo(file("fifo.ann.1.vlm").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(file("fifo.ann.1.idx").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(file("dir.ann.1.idx").c_str(), 0700), 0);

    listed all;
    ASSERT_EQ(velmora_list(root_.c_str(), collect_store, &all), VELMORA_OK) << velmora_error_text();
    EXPECT_EQ(all.stores, (std::vector<std::string>{"m|ann|2", "m|ann|9", "m|ann|10"}));
}

// The latest record of a key is the store's answer at the call, as vlm_dump
// --latest gives it: a record added after the reader was opened is the
// latest, while velmora_next keeps to the records there were at the open.
TEST_F(CApi, LatestAnswersForTheStoreAsItIsNow)
{
    const int32_t first = 1, second = 2;
    ASSERT_EQ(velmora_add(root_.c_str(), "n", "tester", "a", 100, 1, &first, 0), VELMORA_OK);
    velmora_reader *reader = nullptr;
    // The reader is opened between the two adds.
    ASSERT_EQ(velmora_open(root_.c_str(), "n", "tester", 1, &reader), VELMORA_OK);
    ASSERT_EQ(velmora_add(root_.c_str(), "n", "tester", "a", 200, 1, &second, 0), VELMORA_OK);

    velmora_record record;
    ASSERT_EQ(velmora_latest(reader, key_of("a"), &record), VELMORA_OK) << velmora_error_text();
    EXPECT_EQ(record.time, 200);
    EXPECT_EQ(record.values[0], 2);
    // With a single key the total equals that key's latest value, 2, not 1 + 2.
    EXPECT_EQ(record.totals[0], 2);
    // Iteration sees only the record at 100, the one that existed when the reader was opened.
    ASSERT_EQ(velmora_next(reader, &record), VELMORA_OK);
    EXPECT_EQ(record.time, 100);
    EXPECT_EQ(velmora_next(reader, &record), VELMORA_END);
    velmora_close(reader);
}

// Eight bytes, key then offset, each least significant byte first: offset 16 becomes the bytes 10
// 00 00 00 in hex. Used to write index entries by hand.
std::string le_entry(uint32_t key, uint32_t offset)
{
    std::string bytes;
    for (const uint32_t word : {key, offset})
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((word >> (8 * i)) & 0xff);
    return bytes;
}

// An index out of step with the records is a fault of the store, as
// vlm_dump --latest exits 1 on it: VELMORA_E_STORE with its text, the
// record left as it was; a key whose own entry is sound is answered.
TEST_F(CApi, LatestFailsOnAnIndexOutOfStepForTheKeyAsked)
{
    // In the sound index b's record sits at offset 16, just after a's at 0.
    const int32_t values[2] = {5, 6};
    const uint32_t a = key_of("a"), b = key_of("b"), c = key_of("c");
    struct damage_case {
        const char *what;
        std::string index;  // the index written over the store's; "-" removes it
        uint32_t key;
        int32_t status;
        const char *text;  // in velmora_error_text()
    } const cases[] = {
        {"sound index", le_entry(a, 0) + le_entry(b, 16), b, VELMORA_OK, ""},
        {"entry of the key missing", le_entry(a, 0), b, VELMORA_E_STORE, "out of step"},
        {"another key's entry missing", le_entry(a, 0), a, VELMORA_OK, ""},
        {"entry at another record", le_entry(a, 0) + le_entry(b, 0), b, VELMORA_E_STORE, "out of step"},
        {"entry of a key without records", le_entry(a, 0) + le_entry(b, 16) + le_entry(c, 16), c, VELMORA_E_STORE,
         "points to no record"},
        {"index missing", "-", a, VELMORA_E_STORE, "is missing"},
    };
    // Each case builds a fresh store with one record for a and one for b, opens the reader, and
    // only then overwrites or removes the index, so velmora_latest meets the damage through a
    // reader that is already open.
    for (const damage_case &d : cases) {
        SCOPED_TRACE(d.what);
        ASSERT_EQ(velmora_add(root_.c_str(), "o", "tester", "a", 10, 1, values, 0), VELMORA_OK);
        ASSERT_EQ(velmora_add(root_.c_str(), "o", "tester", "b", 11, 1, values + 1, 0), VELMORA_OK);
        velmora_reader *reader = nullptr;
        ASSERT_EQ(velmora_open(root_.c_str(), "o", "tester", 1, &reader), VELMORA_OK);
        const std::string index = file("o.tester.1.idx");
        if (d.index == "-")
            ASSERT_EQ(remove(index.c_str()), 0);
        else
            std::ofstream(index, std::ios::binary | std::ios::trunc) << d.index;

        velmora_record record;
        // -7 marks the record untouched, so a failure can be shown to leave it as it was.
        record.time = -7;
        EXPECT_EQ(velmora_latest(reader, d.key, &record), d.status) << velmora_error_text();
        EXPECT_NE(std::string(velmora_error_text()).find(d.text), std::string::npos) << velmora_error_text();
        // On success a's record has time 10 and b's has time 11.
        if (d.status == VELMORA_OK)
            EXPECT_EQ(record.time, d.key == a ? 10 : 11);
        else
            EXPECT_EQ(record.time, -7);
        velmora_close(reader);
        // Clears every file the store may have made, ignoring those that do not exist, so the next
        // case starts from nothing.
        for (const char *ending : {".idx", ".vlm", ".names", ".keys", ".lck"})
            remove(file(std::string("o.tester.1") + ending).c_str());
    }
}

// Keys from velmora_file_key have the low bit clear. Names are not normalized, so "./src/a.c" keys
// differently from "src/a.c", and a 40000-character name and a null name are both refused.
TEST(CApiKeys, FileKeyIsTheKeyTheStoreKeeps)
{
    uint32_t key = 0;
    ASSERT_EQ(velmora_file_key("src/a.c", &key), VELMORA_OK);
    EXPECT_EQ(key & 1u, 0u);
    uint32_t other = 0;
    ASSERT_EQ(velmora_file_key("./src/a.c", &other), VELMORA_OK);
    EXPECT_NE(key, other);
    const std::string too_long(40000, 'x');
    EXPECT_EQ(velmora_file_key(too_long.c_str(), &key), VELMORA_E_ARGUMENT);
    EXPECT_EQ(velmora_file_key(nullptr, &key), VELMORA_E_ARGUMENT);
}

}  // namespace
